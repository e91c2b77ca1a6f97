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
      {kStrPause, "一時停止"},
      {kStrResume, "再開"},
      {kStrSaveImage, "画像を保存..."},
      {kStrPlotPaused, "一時停止中"},
  };
  static const std::string empty;
  const auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

}  // namespace kolvasko
