/*
 * Supplies the writer's texts, found by id or by their Japanese source, in the language shown.
 * LoadResString and Text both end in wendrix::Translated with the "romburn" context, so the source
 * text itself is the lookup key, and rewording one here calls for the same change in its
 * translations. ReadFailedText, FailureHint and StepErrorText build on these two and put in the
 * port name, record counts or step details only after translation.
 */
#include "writer/WriterStrings.h"

#include <cstdio>
#include <map>
#include <utility>

#include "platform/Translation.h"
#include "writer/WriteWorker.h"

namespace romburn {

const std::string& LoadResString(int id) {
  // Built on the first call, the table holds untranslated sources; the translation is looked up
  // anew on each call.
  static const std::map<int, std::string> table = {
      {kStrCaption, "Flashmoth"},
      {kStrWriteAborted,
       WENDRIX_TEXT("romburn",
                    "ファームウェアの書き込みが中断されました。\r\n"
                    "CPUボードに正しいプログラムが書き込まれていない状態になるため、"
                    "改めてファームウェアを書き直してください。")},
      {kStrPortOpenFailed,
       WENDRIX_TEXT("romburn",
                    "ロボットがPCにつながれていないか、"
                    "USBシリアルのドライバーがインストールされていません。\n"
                    "また、PCがロボットを認識するまでに少し時間がかかる場合がありますので、"
                    "しばらく待ってからもう一度通信してみてください。")},
      {kStrFirmwareLoadFailed, WENDRIX_TEXT("romburn", "指定のファイルを展開できませんでした")},
      {kStrStatusPreparing, WENDRIX_TEXT("romburn", "書き換えプログラムのバイナリ化")},
      {kStrStatusSendingProgram, WENDRIX_TEXT("romburn", "書き換えプログラムのバイナリ送信中...")},
      {kStrStatusBurstFailed, WENDRIX_TEXT("romburn", "データの転送に失敗しました")},
      {kStrStatusNoAnswer, WENDRIX_TEXT("romburn", "CPUボードからの反応がありません")},
      {kStrStatusWrongAnswer, WENDRIX_TEXT("romburn", "CPUボードからの応答が異常です")},
      {kStrStatusHandshakeDone, WENDRIX_TEXT("romburn", "書き換えプログラムの転送準備開始")},
      {kStrStatusProgramRunning, WENDRIX_TEXT("romburn", "書き換えプログラムの転送準備完了")},
      {kStrStatusProgramFailed, WENDRIX_TEXT("romburn", "書き換えプログラムの転送準備失敗")},
      {kStrOpenFileTitle, WENDRIX_TEXT("romburn", "書き換えるファームウェアのファイル読み込み")},
      {kStrTransferProgramLoadFailed,
       WENDRIX_TEXT("romburn", "書き換え用バイナリの読み込みに失敗しました")},
      {kStrEnterBootMode,
       WENDRIX_TEXT(
           "romburn",
           "一旦CPUボードの電源をOFFにして通信ケーブルを取り外し、\r\n"
           "ロボット本体のボタンを押しながら再びCPUボードに通信ケーブルを接続してください。"
           "\r\n"
           "ケーブルを接続したらファームウェアのアップデートが終わるまで"
           "ボタンから手を離さないでください。")},
      {kStrWriteFinished, WENDRIX_TEXT("romburn",
                                       "ファームウェアのアップデートが完了しました。\r\n"
                                       "CPUボードの電源をOFFにして通信ケーブルを抜き、\r\n"
                                       "リセットしてください")},
      {kStrDialogTitle, WENDRIX_TEXT("romburn", "ファームウェアの書き換え")},
      {kStrStatusWriting, WENDRIX_TEXT("romburn", "プログラムデータの書き込み中...")},
      {kStrTransferFailed, WENDRIX_TEXT("romburn", "書き込み用プログラムの転送に失敗しました。")},
      {kStrStepErrorFormat,
       WENDRIX_TEXT("romburn",
                    "ファームウェアの書き換えに失敗しました。\r\n%sエラー Addr:0x%06x step:%d %s")},
      {kStrKindReceive, WENDRIX_TEXT("romburn", "受信")},
      {kStrKindSend, WENDRIX_TEXT("romburn", "送信")},
      {kStrKindVerify, WENDRIX_TEXT("romburn", "ベリファイ")},
      {kStrHintNoTransferProgram,
       WENDRIX_TEXT("romburn",
                    "実機用の書き換えプログラム write.mot は同梱されていません。"
                    "CPUボードに合う書き換えプログラムを romburn と同じフォルダに write.mot "
                    "として置くか、--transfer-program FILE で指定してください。")},
      {kStrHintRewriteInBootMode,
       WENDRIX_TEXT("romburn",
                    "CPUボードには書きかけのファームウェアが残っています。"
                    "もう一度ブートモードにしてから、ファームウェアを書き直してください。")},
      {kStrHintNotInBootMode,
       WENDRIX_TEXT("romburn",
                    "CPUボードはブートモードになっていません（ロボットのファームウェアが応答"
                    "しました）。電源をOFFにして通信ケーブルを取り外し、ロボット本体のボタンを"
                    "押しながら再び接続してください。")},
      {kStrHintRecordCount, WENDRIX_TEXT("romburn",
                                         "S5/S6 レコードが数えるデータレコードは %1 件ですが、"
                                         "ファイルのデータレコードは %2 件です。"
                                         "レコードが欠けているか重複しています。")},
  };
  // Static because the function returns a reference, which must not refer to a local that ends
  // with the call.
  static const std::string none;
  const auto it = table.find(id);
  return it == table.end() ? none : wendrix::Translated("romburn", it->second);
}

const std::string& Text(const char* japanese) { return wendrix::Translated("romburn", japanese); }

// The sentence is translated in two pieces around the port name, so a translation has to read
// correctly with the name between them.
std::string ReadFailedText(const std::string& portName) {
  return Text(WENDRIX_TEXT("romburn", "シリアルポート ")) + portName +
         Text(WENDRIX_TEXT(
             "romburn",
             " からの読み込みに失敗しました。\r\nCPUボードをもう一度ブートモードにしてから、"
             "ファームウェアを書き直してください。"));
}

// The first matching test wins: a failure with boardChanged set gets the rewrite hint even if it
// also carries firmwareAnswered or a file error.
std::string FailureHint(const WriteFailure& failure) {
  if (failure.boardChanged) return LoadResString(kStrHintRewriteInBootMode);
  if (failure.firmwareAnswered) return LoadResString(kStrHintNotInBootMode);
  // Both conditions are needed: a firmware file that cannot be opened has the same fileError but
  // another kind, and falls through to the empty hint.
  if (failure.kind == WriteFailure::Kind::TransferProgramFile &&
      failure.fileError == MotError::CannotOpen) {
    return LoadResString(kStrHintNoTransferProgram);
  }
  if (failure.fileError == MotError::CountMismatch) {
    // A copy, since the markers are replaced in place and LoadResString returns a reference to
    // shared text.
    std::string text = LoadResString(kStrHintRecordCount);
    // With statedRecords 12 and dataRecords 11, "%1" becomes "12" and "%2" becomes "11". Each
    // marker is searched from the start, so a translation may put them in either order, and the
    // inserted digits cannot form a new marker.
    for (const auto& [marker, value] :
         {std::pair{"%1", failure.statedRecords}, std::pair{"%2", failure.dataRecords}}) {
      // A translation without the marker is left as it stands; a repeated marker is replaced only
      // at its first place.
      if (const auto at = text.find(marker); at != std::string::npos) {
        text.replace(at, 2, std::to_string(value));
      }
    }
    return text;
  }
  return {};
}

// For kStrKindVerify, address 0x1a00, step 3, expected 0x3f and received 0xff, the message ends in
// "Addr:0x001a00 step:3 (3f:ff)". For other kinds `extra` stays empty and the two byte values are
// ignored.
std::string StepErrorText(int kindId, unsigned address, int step, int expected, int received) {
  char extra[16] = "";
  if (kindId == kStrKindVerify)
    std::snprintf(extra, sizeof extra, "(%02x:%02x)", expected, received);
  char text[512];
  // The format is itself a translated text, so each translation must keep %s, %06x, %d and %s in
  // this order to match the arguments. Output beyond 511 bytes is cut.
  std::snprintf(text, sizeof text, LoadResString(kStrStepErrorFormat).c_str(),
                LoadResString(kindId).c_str(), address, step, extra);
  return text;
}

}  // namespace romburn
