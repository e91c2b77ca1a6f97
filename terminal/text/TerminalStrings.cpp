#include "terminal/text/TerminalStrings.h"

#include <map>

#include "platform/Translation.h"

namespace kolvasko {

const std::string& Text(int id) {
  static const std::map<int, std::string> table = {
      {kStrAbout, WENDRIX_TEXT("Kolvasko", "バージョン情報 Kolvasko(&A)...")},
      {kStrOutOfRange, WENDRIX_TEXT("Kolvasko", "数値が範囲外です")},
      {kStrErrorCaption, WENDRIX_TEXT("Kolvasko", "エラー")},
      {kStrNoCommA, WENDRIX_TEXT("Kolvasko", "通信できません_A")},
      {kStrNoCommB, WENDRIX_TEXT("Kolvasko", "通信できません_B")},
      {kStrNoComm, WENDRIX_TEXT("Kolvasko", "通信できません")},
      {kStrSelectPort, WENDRIX_TEXT("Kolvasko", "COMポートを選択してください。")},
      {kStrNoBoard, WENDRIX_TEXT("Kolvasko", "CPUボードと通信できません。")},
      {kStrPortOpenFailed, WENDRIX_TEXT("Kolvasko", "COMポートが開けません。")},
      {kStrUnwrittenQuestion,
       WENDRIX_TEXT("Kolvasko", "設定変更後、書き込みが行われていませんが、実行しますか？")},
      {kStrGraphCaption, WENDRIX_TEXT("Kolvasko", "グラフ表示")},
      {kStrChooseLogFile, WENDRIX_TEXT("Kolvasko", "ログの保存先を指定してください")},
      {kStrNoCommD, WENDRIX_TEXT("Kolvasko", "通信できません_D")},
      {kStrFileOpenFailed, WENDRIX_TEXT("Kolvasko", "ファイルが開けません。")},
      {kStrTitle, WENDRIX_TEXT("Kolvasko", "Wendrixプログラマ  ")},
      {kStrLaunchFailed, WENDRIX_TEXT("Kolvasko", "起動できませんでした")},
      {kStrNoData, WENDRIX_TEXT("Kolvasko", "ERROR:データが受信できません")},
      {kStrPortClosed, WENDRIX_TEXT("Kolvasko", "ERROR:ポートが開けません")},
      {kStrNoCommF, WENDRIX_TEXT("Kolvasko", "通信できません_F")},
      {kStrLogWriteFailed, WENDRIX_TEXT("Kolvasko", "ログファイルに書き込めません")},
      // %1: device path, %2: the group owning it.
      {kStrPortPermissionHint, WENDRIX_TEXT("Kolvasko",
                                            "%1 を開く権限がありません。\nこのユーザーを %2 "
                                            "グループに追加し、ログインし直してください。")},
      // %1: file name.
      {kStrReplaceQuestion, WENDRIX_TEXT("Kolvasko", "%1 は既に存在します。\n置き換えますか?")},
      {kStrLogRowLimit, WENDRIX_TEXT("Kolvasko", "ログの行数が上限に達しました")},
      {kStrAboutCaption, WENDRIX_TEXT("Kolvasko", "Kolvasko のバージョン情報")},
      // The 設定 menu's item for writing the gains while the live view runs.
      {kStrLiveTuning, WENDRIX_TEXT("Kolvasko", "ライブ調整")},
      // After the plot's status for a few seconds once a write during the live view ended.
      {kStrLiveWriteDone, WENDRIX_TEXT("Kolvasko", "書込み完了")},
      {kStrLiveWriteFailed, WENDRIX_TEXT("Kolvasko", "書込み失敗")},
      // The plot's right-click menu, and the notice after the status while the plot is paused.
      {kStrPause, WENDRIX_TEXT("Kolvasko", "一時停止")},
      {kStrResume, WENDRIX_TEXT("Kolvasko", "再開")},
      {kStrSaveImage, WENDRIX_TEXT("Kolvasko", "画像を保存...")},
      {kStrPlotPaused, WENDRIX_TEXT("Kolvasko", "一時停止中")},
      // The plot's status while a write during the live view runs.
      {kStrLiveWriteRunning, WENDRIX_TEXT("Kolvasko", "書込み中")},
      // After the plot's status until the window closes: the gains file beside the log could not
      // be made or written, or gains rows were left out because the log had no row for them.
      {kStrGainsLogFailed, WENDRIX_TEXT("Kolvasko", "ゲインファイルに書き込めません")},
      {kStrGainsRowsDropped, WENDRIX_TEXT("Kolvasko", "ゲインの行を記録できませんでした")},
      // The ヘルプ menu's update that reads the gains first, keeps them in a file and writes them
      // back after the writer has ended well; its boxes carry kStrKeepGainsCaption.
      {kStrFirmwareKeepGains,
       WENDRIX_TEXT("Kolvasko", "ゲインを保ってファームウェアを書き換え...")},
      {kStrKeepGainsCaption, WENDRIX_TEXT("Kolvasko", "ゲインを保ってファームウェアを書き換え")},
      {kStrKeepGainsReadFailed,
       WENDRIX_TEXT(
           "Kolvasko",
           "ロボットからゲインを読み込めませんでした。ファームウェアの書き換えは行いません。")},
      {kStrBackupFailed,
       WENDRIX_TEXT(
           "Kolvasko",
           "ゲインのバックアップを保存できませんでした。ファームウェアの書き換えは行いません。")},
      {kStrBackupSaved, WENDRIX_TEXT("Kolvasko",
                                     "ロボットのゲインを次のファイルに保存しました。OKを押すとファ"
                                     "ームウェアの書き換えを始めます。")},
      {kStrWriterNotFinished,
       WENDRIX_TEXT("Kolvasko",
                    "ファームウェアの書き換えが完了しなかったため、ゲインは書き戻しません。")},
      {kStrRestartRobot, WENDRIX_TEXT("Kolvasko",
                                      "ロボットを通常どおり起動し直してから「はい」を押してください"
                                      "。保存したゲインを書き戻します。\n"
                                      "「いいえ」を押すと書き戻しません。")},
      {kStrRestoreFailed, WENDRIX_TEXT("Kolvasko", "ゲインを書き戻せませんでした。")},
      {kStrRestoreDiffers,
       WENDRIX_TEXT("Kolvasko",
                    "書き戻したゲインと読み出したゲインが違います（書込み値 → 読出し値）:")},
      {kStrRestored, WENDRIX_TEXT("Kolvasko", "ゲインを復元しました")},
      // Before the backup file's path, in every box of the update after it was saved.
      {kStrBackupAt, WENDRIX_TEXT("Kolvasko", "バックアップ: ")},
      // The 設定 menu's list of the gain sets read and written since the start.
      {kStrHistory, WENDRIX_TEXT("Kolvasko", "書込み履歴...")},
      {kStrHistoryTitle, WENDRIX_TEXT("Kolvasko", "書込み履歴")},
      {kStrHistoryTime, WENDRIX_TEXT("Kolvasko", "時刻")},
      {kStrHistoryKind, WENDRIX_TEXT("Kolvasko", "種類")},
      {kStrHistoryRead, WENDRIX_TEXT("Kolvasko", "読込み")},
      {kStrHistoryWritten, WENDRIX_TEXT("Kolvasko", "書込み")},
      {kStrHistoryLiveWritten, WENDRIX_TEXT("Kolvasko", "ライブ調整で書込み")},
      {kStrHistoryEmpty,
       WENDRIX_TEXT(
           "Kolvasko",
           "この起動のあいだにロボットから読み込んだゲインも書き込んだゲインもまだありません。")},
      {kStrAnalysis, WENDRIX_TEXT("Kolvasko", "解析...")},
      {kStrAnalysisCaption, WENDRIX_TEXT("Kolvasko", "解析")},
      // The analysis table's column titles, "|" between them.
      {kStrAnalysisColumns,
       WENDRIX_TEXT(
           "Kolvasko",
           "区間|開始 s|長さ s|欠測|角度 平均|角度 RMS|角度 p-p|揺れ Hz|揺れ 振幅|出力 RMS|"
           "ドリフト L|ドリフト R|判定|変更")},
      {kStrVerdictBetter, WENDRIX_TEXT("Kolvasko", "%1 より良い")},
      {kStrVerdictWorse, WENDRIX_TEXT("Kolvasko", "%1 より悪い")},
      {kStrVerdictSame, WENDRIX_TEXT("Kolvasko", "%1 と同じ")},
      {kStrSegmentTooShort, WENDRIX_TEXT("Kolvasko", "短すぎる")},
      {kStrFirstWrite, WENDRIX_TEXT("Kolvasko", "最初の書込み")},
      {kStrNoChange, WENDRIX_TEXT("Kolvasko", "変更なし")},
  };
  static const std::string empty;
  const auto it = table.find(id);
  return it == table.end() ? empty : wendrix::Translated("Kolvasko", it->second);
}

}  // namespace kolvasko
