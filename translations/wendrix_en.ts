<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Kolvasko</name>
    <message>
        <source>COMポート</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>モード</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>本体角度（積分）</source>
        <translation>Body angle (I)</translation>
    </message>
    <message>
        <source>本体角速度（比例）</source>
        <translation>Body rate (P)</translation>
    </message>
    <message>
        <source>本体角加速度（微分）</source>
        <translation>Body accel. (D)</translation>
    </message>
    <message>
        <source>位置（積分）</source>
        <translation>Position (I)</translation>
    </message>
    <message>
        <source>速度（比例）</source>
        <translation>Speed (P)</translation>
    </message>
    <message>
        <source>ゲームパッドでの速度</source>
        <translation>Game pad speed</translation>
    </message>
    <message>
        <source>ライントレースでの速度</source>
        <translation>Line trace speed</translation>
    </message>
    <message>
        <source>比例（P)</source>
        <translation>Prop. (P)</translation>
    </message>
    <message>
        <source>微分（D）</source>
        <translation>Deriv. (D)</translation>
    </message>
    <message>
        <source>ライントレースセンサ感度</source>
        <translation>Line trace sensor gains</translation>
    </message>
    <message>
        <source>内側</source>
        <translation>Inner</translation>
    </message>
    <message>
        <source>外側</source>
        <translation>Outer</translation>
    </message>
    <message>
        <source>ジャイロゲイン</source>
        <translation>Gyro gains</translation>
    </message>
    <message>
        <source>エンコーダゲイン</source>
        <translation>Encoder gains</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>グラフ設定</source>
        <translation>Graph settings</translation>
    </message>
    <message>
        <source>読み込み</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>書込み</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>初期値</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>グラフ表示</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Find...</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>角加速度</source>
        <translation>Accel.</translation>
    </message>
    <message>
        <source>右車輪位置</source>
        <translation>R position</translation>
    </message>
    <message>
        <source>左車輪位置</source>
        <translation>L position</translation>
    </message>
    <message>
        <source>右車輪速度</source>
        <translation>R speed</translation>
    </message>
    <message>
        <source>左車輪速度</source>
        <translation>L speed</translation>
    </message>
    <message>
        <source>右出力</source>
        <translation>R output</translation>
    </message>
    <message>
        <source>左出力</source>
        <translation>L output</translation>
    </message>
    <message>
        <source>Wendrixプログラマ</source>
        <translation>Wendrix Programmer</translation>
    </message>
    <message>
        <source>通常</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>ライントレース</source>
        <translation>Line trace</translation>
    </message>
    <message>
        <source>赤外線</source>
        <translation>IR</translation>
    </message>
    <message>
        <source>ファイル出力</source>
        <translation>Log file</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>ファイルを開く</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>ファイルへ保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>上書保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ROMから読込み</source>
        <translation>Read from ROM</translation>
    </message>
    <message>
        <source>ROMへ書込み</source>
        <translation>Write to ROM</translation>
    </message>
    <message>
        <source>初期値へ戻す</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>ファームウェアの書き換え</source>
        <translation>Update Firmware</translation>
    </message>
    <message>
        <source>角速度 </source>
        <translation>Rate </translation>
    </message>
    <message>
        <source>左車輪出力</source>
        <translation>L output</translation>
    </message>
    <message>
        <source>右車輪出力</source>
        <translation>R output</translation>
    </message>
    <message>
        <source>グラフ</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>横軸</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>バージョン情報 Kolvasko(&amp;A)...</source>
        <translation>&amp;About Kolvasko...</translation>
    </message>
    <message>
        <source>数値が範囲外です</source>
        <translation>A value is out of range</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>通信できません_A</source>
        <translation>Cannot communicate_A</translation>
    </message>
    <message>
        <source>通信できません_B</source>
        <translation>Cannot communicate_B</translation>
    </message>
    <message>
        <source>通信できません</source>
        <translation>Cannot communicate</translation>
    </message>
    <message>
        <source>COMポートを選択してください。</source>
        <translation>Please select a COM port.</translation>
    </message>
    <message>
        <source>CPUボードと通信できません。</source>
        <translation>Cannot communicate with the CPU board.</translation>
    </message>
    <message>
        <source>COMポートが開けません。</source>
        <translation>Cannot open the COM port.</translation>
    </message>
    <message>
        <source>設定変更後、書き込みが行われていませんが、実行しますか？</source>
        <translation>The settings were changed and not written. Continue?</translation>
    </message>
    <message>
        <source>ログの保存先を指定してください</source>
        <translation>Please choose where to save the log</translation>
    </message>
    <message>
        <source>通信できません_D</source>
        <translation>Cannot communicate_D</translation>
    </message>
    <message>
        <source>ファイルが開けません。</source>
        <translation>Cannot open the file.</translation>
    </message>
    <message>
        <source>Wendrixプログラマ  </source>
        <translation>Wendrix Programmer  </translation>
    </message>
    <message>
        <source>起動できませんでした</source>
        <translation>Could not start the firmware writer</translation>
    </message>
    <message>
        <source>ERROR:データが受信できません</source>
        <translation>ERROR:No data received</translation>
    </message>
    <message>
        <source>ERROR:ポートが開けません</source>
        <translation>ERROR:Cannot open the port</translation>
    </message>
    <message>
        <source>通信できません_F</source>
        <translation>Cannot communicate_F</translation>
    </message>
    <message>
        <source>ログファイルに書き込めません</source>
        <translation>Cannot write to the log file</translation>
    </message>
    <message>
        <source>%1 を開く権限がありません。
このユーザーを %2 グループに追加し、ログインし直してください。</source>
        <translation>You have no permission to open %1.
Add this user to the group %2 and log in again.</translation>
    </message>
    <message>
        <source>%1 は既に存在します。
置き換えますか?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <source>ログの行数が上限に達しました</source>
        <translation>The log has reached its row limit</translation>
    </message>
    <message>
        <source>Kolvasko のバージョン情報</source>
        <translation>About Kolvasko</translation>
    </message>
    <message>
        <source>ライブ調整</source>
        <translation>Live tuning</translation>
    </message>
    <message>
        <source>書込み完了</source>
        <translation>Write done</translation>
    </message>
    <message>
        <source>書込み失敗</source>
        <translation>Write failed</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>再開</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>画像を保存...</source>
        <translation>Save image...</translation>
    </message>
    <message>
        <source>一時停止中</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>書込み中</source>
        <translation>Writing</translation>
    </message>
    <message>
        <source>ゲインファイルに書き込めません</source>
        <translation>Cannot write to the gains file</translation>
    </message>
    <message>
        <source>ゲインの行を記録できませんでした</source>
        <translation>Gains rows were not logged</translation>
    </message>
    <message>
        <source>ゲインを保ってファームウェアを書き換え...</source>
        <translation>Update firmware keeping the gains...</translation>
    </message>
    <message>
        <source>ゲインを保ってファームウェアを書き換え</source>
        <translation>Update firmware keeping the gains</translation>
    </message>
    <message>
        <source>ロボットからゲインを読み込めませんでした。ファームウェアの書き換えは行いません。</source>
        <translation>The gains could not be read from the robot. The firmware will not be updated.</translation>
    </message>
    <message>
        <source>ゲインのバックアップを保存できませんでした。ファームウェアの書き換えは行いません。</source>
        <translation>The backup of the gains could not be saved. The firmware will not be updated.</translation>
    </message>
    <message>
        <source>ロボットのゲインを次のファイルに保存しました。OKを押すとファームウェアの書き換えを始めます。</source>
        <translation>The robot&apos;s gains were saved in the file below. Press OK to start the firmware update.</translation>
    </message>
    <message>
        <source>ファームウェアの書き換えが完了しなかったため、ゲインは書き戻しません。</source>
        <translation>The firmware update did not complete, so the gains are not written back.</translation>
    </message>
    <message>
        <source>ロボットを通常どおり起動し直してから「はい」を押してください。保存したゲインを書き戻します。
「いいえ」を押すと書き戻しません。</source>
        <translation>Restart the robot normally, then press Yes to write the saved gains back.
Press No to leave them unwritten.</translation>
    </message>
    <message>
        <source>ゲインを書き戻せませんでした。</source>
        <translation>The gains could not be written back.</translation>
    </message>
    <message>
        <source>書き戻したゲインと読み出したゲインが違います（書込み値 → 読出し値）:</source>
        <translation>The gains read back differ from those written (written → read):</translation>
    </message>
    <message>
        <source>ゲインを復元しました</source>
        <translation>The gains were restored</translation>
    </message>
    <message>
        <source>バックアップ: </source>
        <translation>Backup: </translation>
    </message>
    <message>
        <source>書込み履歴...</source>
        <translation>Gain history...</translation>
    </message>
    <message>
        <source>書込み履歴</source>
        <translation>Gain history</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>読込み</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>ライブ調整で書込み</source>
        <translation>Written in live tuning</translation>
    </message>
    <message>
        <source>この起動のあいだにロボットから読み込んだゲインも書き込んだゲインもまだありません。</source>
        <translation>No gains have been read from or written to the robot since the start.</translation>
    </message>
    <message>
        <source>解析...</source>
        <translation>Analysis...</translation>
    </message>
    <message>
        <source>解析</source>
        <translation>Analysis</translation>
    </message>
    <message>
        <source>区間|開始 s|長さ s|欠測|角度 平均|角度 RMS|角度 p-p|揺れ Hz|揺れ 振幅|出力 RMS|ドリフト L|ドリフト R|判定|変更</source>
        <translation>Segment|Start s|Length s|No data|Angle mean|Angle RMS|Angle p-p|Rocking Hz|Rocking amp.|Effort RMS|Drift L|Drift R|Verdict|Changes</translation>
    </message>
    <message>
        <source>%1 より良い</source>
        <translation>better than %1</translation>
    </message>
    <message>
        <source>%1 より悪い</source>
        <translation>worse than %1</translation>
    </message>
    <message>
        <source>%1 と同じ</source>
        <translation>same as %1</translation>
    </message>
    <message>
        <source>短すぎる</source>
        <translation>too short</translation>
    </message>
    <message>
        <source>最初の書込み</source>
        <translation>first write</translation>
    </message>
    <message>
        <source>変更なし</source>
        <translation>no change</translation>
    </message>
    <message>
        <source>ログを開く...</source>
        <translation>Open Log...</translation>
    </message>
    <message>
        <source>カーソルを消す</source>
        <translation>Clear Cursors</translation>
    </message>
    <message>
        <source>比較する...</source>
        <translation>Compare...</translation>
    </message>
    <message>
        <source>%1: %2 行 (%3 s)、書込み %4 回</source>
        <translation>%1: %2 rows (%3 s), %4 writes</translation>
    </message>
    <message>
        <source>比較: %1 (薄い線)、揃えた位置: %2 / %3</source>
        <translation>Compared: %1 (light lines), aligned at %2 / %3</translation>
    </message>
    <message>
        <source>違うゲイン: %1</source>
        <translation>Gains that differ: %1</translation>
    </message>
    <message>
        <source>ゲインはすべて同じ</source>
        <translation>All gains the same</translation>
    </message>
    <message>
        <source>揃えた位置のゲインが記録にありません</source>
        <translation>The gains at the aligned point are not in the logs</translation>
    </message>
    <message>
        <source>始まり</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>書込み %1 (%2 s)</source>
        <translation>Write %1 (%2 s)</translation>
    </message>
    <message>
        <source>この記録で揃える位置:</source>
        <translation>Align this run at:</translation>
    </message>
    <message>
        <source>比べる記録で揃える位置:</source>
        <translation>Align the compared run at:</translation>
    </message>
    <message>
        <source>ログを開けません。</source>
        <translation>Cannot open the log.</translation>
    </message>
    <message>
        <source>%1 行目: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>比較: %1 (薄い線)</source>
        <translation>Compared: %1 (light lines)</translation>
    </message>
    <message>
        <source>通信 %1 回
応答なし %2
最長の途切れ %3 ms
平均応答 %4</source>
        <translation>Ticks %1
Replies missing %2
Longest gap %3 ms
Mean reply %4</translation>
    </message>
</context>
<context>
    <name>romburn</name>
    <message>
        <source>ファームウェアの書き込みが中断されました。<byte value="xd"/>
CPUボードに正しいプログラムが書き込まれていない状態になるため、改めてファームウェアを書き直してください。</source>
        <translation>The firmware write was aborted.<byte value="xd"/>
The CPU board holds no correct program now: please write the firmware again.</translation>
    </message>
    <message>
        <source>ロボットがPCにつながれていないか、USBシリアルのドライバーがインストールされていません。
また、PCがロボットを認識するまでに少し時間がかかる場合がありますので、しばらく待ってからもう一度通信してみてください。</source>
        <translation>The robot is not connected to the PC, or the USB serial driver is not installed.
The PC may also need a moment to recognise the robot: please wait a little and try again.</translation>
    </message>
    <message>
        <source>指定のファイルを展開できませんでした</source>
        <translation>Could not load the chosen file</translation>
    </message>
    <message>
        <source>書き換えプログラムのバイナリ化</source>
        <translation>Preparing the transfer program</translation>
    </message>
    <message>
        <source>書き換えプログラムのバイナリ送信中...</source>
        <translation>Sending the transfer program...</translation>
    </message>
    <message>
        <source>データの転送に失敗しました</source>
        <translation>The data transfer failed</translation>
    </message>
    <message>
        <source>CPUボードからの反応がありません</source>
        <translation>No response from the CPU board</translation>
    </message>
    <message>
        <source>CPUボードからの応答が異常です</source>
        <translation>Wrong answer from the CPU board</translation>
    </message>
    <message>
        <source>書き換えプログラムの転送準備開始</source>
        <translation>Transfer program: starting</translation>
    </message>
    <message>
        <source>書き換えプログラムの転送準備完了</source>
        <translation>Transfer program: ready</translation>
    </message>
    <message>
        <source>書き換えプログラムの転送準備失敗</source>
        <translation>Transfer program: failed</translation>
    </message>
    <message>
        <source>書き換えるファームウェアのファイル読み込み</source>
        <translation>Open the firmware file to write</translation>
    </message>
    <message>
        <source>書き換え用バイナリの読み込みに失敗しました</source>
        <translation>Could not load the transfer program</translation>
    </message>
    <message>
        <source>一旦CPUボードの電源をOFFにして通信ケーブルを取り外し、<byte value="xd"/>
ロボット本体のボタンを押しながら再びCPUボードに通信ケーブルを接続してください。<byte value="xd"/>
ケーブルを接続したらファームウェアのアップデートが終わるまでボタンから手を離さないでください。</source>
        <translation>Switch the CPU board off and unplug the cable.<byte value="xd"/>
Then, holding the button on the robot down, plug the cable into the CPU board again.<byte value="xd"/>
Keep the button pressed until the firmware update has finished.</translation>
    </message>
    <message>
        <source>ファームウェアのアップデートが完了しました。<byte value="xd"/>
CPUボードの電源をOFFにして通信ケーブルを抜き、<byte value="xd"/>
リセットしてください</source>
        <translation>The firmware update is complete.<byte value="xd"/>
Switch the CPU board off, unplug the cable<byte value="xd"/>
and reset the board.</translation>
    </message>
    <message>
        <source>ファームウェアの書き換え</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>プログラムデータの書き込み中...</source>
        <translation>Writing the program data...</translation>
    </message>
    <message>
        <source>書き込み用プログラムの転送に失敗しました。</source>
        <translation>Could not transfer the write program.</translation>
    </message>
    <message>
        <source>ファームウェアの書き換えに失敗しました。<byte value="xd"/>
%sエラー Addr:0x%06x step:%d %s</source>
        <translation>The firmware update failed.<byte value="xd"/>
%s error Addr:0x%06x step:%d %s</translation>
    </message>
    <message>
        <source>受信</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>送信</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>ベリファイ</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>シリアルポート </source>
        <translation>Reading from serial port </translation>
    </message>
    <message>
        <source> からの読み込みに失敗しました。<byte value="xd"/>
CPUボードをもう一度ブートモードにしてから、ファームウェアを書き直してください。</source>
        <translation> failed.<byte value="xd"/>
Put the CPU board into boot mode again, then write the firmware again.</translation>
    </message>
    <message>
        <source>COMポート番号を選択してください。</source>
        <translation>Please choose a COM port number.</translation>
    </message>
    <message>
        <source>CPUボードにプログラムデータの書き込み中...</source>
        <translation>Writing the program to the CPU board...</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>実機用の書き換えプログラム write.mot は同梱されていません。CPUボードに合う書き換えプログラムを romburn と同じフォルダに write.mot として置くか、--transfer-program FILE で指定してください。</source>
        <translation>No transfer program write.mot ships for real boards. Put the one for your CPU board beside romburn as write.mot, or name it with --transfer-program FILE.</translation>
    </message>
    <message>
        <source>CPUボードには書きかけのファームウェアが残っています。もう一度ブートモードにしてから、ファームウェアを書き直してください。</source>
        <translation>The CPU board now holds part of a firmware. Put it into boot mode again and write the firmware again.</translation>
    </message>
    <message>
        <source>CPUボードはブートモードになっていません（ロボットのファームウェアが応答しました）。電源をOFFにして通信ケーブルを取り外し、ロボット本体のボタンを押しながら再び接続してください。</source>
        <translation>The CPU board is not in boot mode (the robot&apos;s firmware answered). Power it off, unplug the cable, and plug it in again while holding the robot&apos;s button.</translation>
    </message>
    <message>
        <source>S5/S6 レコードが数えるデータレコードは %1 件ですが、ファイルのデータレコードは %2 件です。レコードが欠けているか重複しています。</source>
        <translation>The S5/S6 record counts %1 data records, but the file holds %2: a record is missing or doubled.</translation>
    </message>
</context>
</TS>
