#include "writer/WriterStrings.h"

#include <cstdio>
#include <map>

namespace romburn {

const std::string& LoadResString(int id) {
  static const std::map<int, std::string> table = {
      {kStrCaption, "Flashmoth"},
      {kStrWriteAborted,
       "ファームウェアの書き込みが中断されました。\r\nCPUボードに正しいプログラムが書き込まれてい"
       "ない状態になるため、改めてファームウェアを書き直してください。"},
      {kStrPortOpenFailed,
       "ロボットがPCにつながれていないか、USBシリアルのドライバーがインストールされていません。"
       "\nまた、PCがロボットを認識するまでに少し時間がかかる場合がありますので、しばらく待ってから"
       "もう一度通信してみてください。"},
      {kStrFirmwareLoadFailed, "指定のファイルを展開できませんでした"},
      {kStrStatusPreparing, "書き換えプログラムのバイナリ化"},
      {kStrStatusSendingProgram, "書き換えプログラムのバイナリ送信中..."},
      {kStrStatusBurstFailed, "データの転送に失敗しました"},
      {kStrStatusNoAnswer, "CPUボードからの反応がありません"},
      {kStrStatusWrongAnswer, "CPUボードからの応答が異常です"},
      {kStrStatusHandshakeDone, "書き換えプログラムの転送準備開始"},
      {kStrStatusProgramRunning, "書き換えプログラムの転送準備完了"},
      {kStrStatusProgramFailed, "書き換えプログラムの転送準備失敗"},
      {kStrOpenFileTitle, "書き換えるファームウェアのファイル読み込み"},
      {kStrTransferProgramLoadFailed, "書き換え用バイナリの読み込みに失敗しました"},
      {kStrEnterBootMode,
       "一旦CPUボードの電源をOFFにして通信ケーブルを取り外し、\r\nロボット本体のボタンを押しなが"
       "ら再びCPUボードに通信ケーブルを接続してください。\r\nケーブルを接続したらファームウェアの"
       "アップデートが終わるまでボタンから手を離さないでください。"},
      {kStrWriteFinished,
       "ファームウェアのアップデートが完了しました。\r\nCPUボードの電源をOFFにして通信ケーブルを抜"
       "き、\r\nリセットしてください"},
      {kStrDialogTitle, "ファームウェアの書き換え"},
      {kStrStatusWriting, "プログラムデータの書き込み中..."},
      {kStrTransferFailed, "書き込み用プログラムの転送に失敗しました。"},
      {kStrStepErrorFormat,
       "ファームウェアの書き換えに失敗しました。\r\n%sエラー Addr:0x%06x step:%d %s"},
      {kStrKindReceive, "受信"},
      {kStrKindSend, "送信"},
      {kStrKindVerify, "ベリファイ"},
  };
  static const std::string none;
  const auto it = table.find(id);
  return it == table.end() ? none : it->second;
}

std::string ReadFailedText(const std::string& portName) {
  return "シリアルポート " + portName +
         " からの読み込みに失敗しました。\r\nCPUボードをもう一度ブートモードにしてから、"
         "ファームウェアを書き直してください。";
}

std::string StepErrorText(int kindId, unsigned address, int step, int expected, int received) {
  char extra[16] = "";
  if (kindId == kStrKindVerify)
    std::snprintf(extra, sizeof extra, "(%02x:%02x)", expected, received);
  char text[512];
  std::snprintf(text, sizeof text, LoadResString(kStrStepErrorFormat).c_str(),
                LoadResString(kindId).c_str(), address, step, extra);
  return text;
}

}  // namespace romburn
