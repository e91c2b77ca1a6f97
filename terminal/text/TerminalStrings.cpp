#include "terminal/text/TerminalStrings.h"

#include <map>

namespace kolvasko {

const std::string& Text(int id) {
  static const std::map<int, std::string> table = {
      {kStrAbout, "バージョン情報 Kolvasko(&A)..."},
      {kStrOutOfRange, "数値が範囲外です"},
      {kStrErrorCaption, "エラー"},
      {kStrNoCommA, "通信できません_A"},
      {kStrNoCommB, "通信できません_B"},
      {kStrNoComm, "通信できません"},
      {kStrSelectPort, "COMポートを選択してください。"},
      {kStrNoBoard, "CPUボードと通信できません。"},
      {kStrPortOpenFailed, "COMポートが開けません。"},
      {kStrUnwrittenQuestion, "設定変更後、書き込みが行われていませんが、実行しますか？"},
      {kStrGraphCaption, "グラフ表示"},
      {kStrChooseLogFile, "ログの保存先を指定してください"},
      {kStrNoCommD, "通信できません_D"},
      {kStrFileOpenFailed, "ファイルが開けません。"},
      {kStrTitle, "Wendrixプログラマ  "},
      {kStrLaunchFailed, "起動できませんでした"},
      {kStrNoData, "ERROR:データが受信できません"},
      {kStrPortClosed, "ERROR:ポートが開けません"},
      {kStrNoCommF, "通信できません_F"},
      {kStrLogWriteFailed, "ログファイルに書き込めません"},
      // %1: device path, %2: the group owning it.
      {kStrPortPermissionHint,
       "%1 を開く権限がありません。\nこのユーザーを %2 "
       "グループに追加し、ログインし直してください。"},
      // %1: file name.
      {kStrReplaceQuestion, "%1 は既に存在します。\n置き換えますか?"},
      {kStrLogRowLimit, "ログの行数が上限に達しました"},
      // The 設定 menu's item for writing the gains while the live view runs.
      {kStrLiveTuning, "ライブ調整"},
      // After the plot's status for a few seconds once a write during the live view ended.
      {kStrLiveWriteDone, "書込み完了"},
      {kStrLiveWriteFailed, "書込み失敗"},
  };
  static const std::string empty;
  const auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

}  // namespace kolvasko
