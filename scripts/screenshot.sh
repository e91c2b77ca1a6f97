#!/usr/bin/env bash
# Starts the demo (Kolvasko on a virtual board) under Xvfb and saves a picture of its window.
# Usage: scripts/screenshot.sh OUT.png [roundtrip|livetune|analysis|en|en-graph|en-writer]
#   roundtrip: first reads the board's values, types 12.3456 into "本体角速度（比例）", writes,
#              types 0 over it and reads again, so the picture shows the values read back.
#   en:        the English interface (--lang en), the board's values read.
#   en-graph:  the English graph window of a live view of the board.
#   en-writer: romburn in English, asking for the board's boot mode before a write.
#   livetune:  opens the live view, checks "ライブ調整", writes 2.0 into "本体角速度（比例）"
#              and two seconds later 10.0, and saves the graph window with the two markers.
#   analysis:  as livetune, with 2.0 for six seconds and 10.0 for four, then opens "解析..." from
#              the plot's menu, selects the second segment and saves the whole screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
scenario=${2:-}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$root" "$out" "$scenario" <<'INNER'
set -euo pipefail
root=$1 out=$2 scenario=$3
lang=()
case $scenario in en*) lang=(--lang en) ;; esac
"$root/build/bin/Kolvasko" --sim "${lang[@]}" > "$out.log" & pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out.log"' EXIT
for _ in $(seq 50); do
  win=$(xdotool search --name 'Wendrix' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y, WIDTH, HEIGHT
menu=$((HEIGHT - 423))  # the menu bar sits above the 497 x 423 client area
# Centre of a control given in dialog units (1.5 pixels each).
click() { xdotool mousemove $((X + ($1 * 3) / 2)) $((Y + menu + ($2 * 3) / 2)) click --repeat "${3:-1}" 1; sleep 1; }
if [ "$scenario" = livetune ] || [ "$scenario" = analysis ]; then
  rocking=2 settling=1.5
  if [ "$scenario" = analysis ]; then rocking=6 settling=4; fi
  xdotool windowmove "$win" 0 0; X=0; Y=0; sleep 0.5
  click 160 54                               # グラフ表示 (check box)
  click 34 242                               # グラフ表示 (button)
  xdotool key Return; sleep 1                # Yes to "unwritten changes"
  graph=$(xdotool search --name 'グラフ$' | head -1)
  xdotool windowmove "$graph" 424 150        # beside the main window, as a user would
  xdotool mousemove 66 $((menu / 2)) click 1; sleep 0.5   # 設定
  xdotool key Up Up Return; sleep 0.5        # ライブ調整, above 書込み履歴...
  click 128 111 3; xdotool type 2.0          # 本体角速度（比例）
  click 245 14; sleep "$rocking"             # 書込み: the robot rocks
  click 128 111 3; xdotool type 10.0
  click 245 14; sleep "$settling"            # 書込み: it settles
  if [ "$scenario" = analysis ]; then
    xdotool mousemove 724 300 click 3; sleep 0.5     # the plot's menu
    xdotool key Down Down Down Return; sleep 2        # 解析..., below 一時停止 and 画像を保存...
    analysis=$(xdotool search --onlyvisible --name '^解析$' | head -1)
    xdotool windowmove "$analysis" 0 520; sleep 1.5
    xdotool mousemove 40 594 click 1; sleep 1.5      # the second segment, shaded on the plot
    graph=root
  fi
  /usr/bin/import -window "$graph" "$out"
  exit 0
fi
if [ "$scenario" = roundtrip ]; then
  click 193 14                               # 読み込み
  click 128 111 3; xdotool type 12.3456      # 本体角速度（比例）
  click 245 14                               # 書込み
  click 128 111 3; xdotool type 0
  click 193 14                               # 読み込み again
fi
case $scenario in
  en) click 193 14 ;;                        # Read
  en-graph)
    click 169 54                             # the graph display check box
    click 34 242                             # Graph: asks about the unwritten change
    xdotool key Return; sleep 3
    win=$(xdotool search --name '^Graph$' | head -1) ;;
  en-writer)
    # romburn as the menu starts it, for a virtual board at line rate (so the write takes a
    # moment), with that board's demo firmware; the main window leaves the screen.
    xdotool windowunmap "$win"
    demo=$(mktemp -d)
    { "$root/build/bin/wendrix-sim" --line-rate --demo-files "$demo" > "$demo/paths" & } 2>/dev/null
    board=$!
    sleep 1
    "$root/build/bin/romburn" -com "$(sed -n 1p "$demo/paths")" --lang en \
      --file "$(sed -n 3p "$demo/paths")" --transfer-program "$(sed -n 2p "$demo/paths")" & writer=$!
    sleep 3
    # A picture of one window, by its title.
    shoot() {
      eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name "$1" | head -1)")"
      /usr/bin/import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$2"
    }
    # The box that asks for the boot mode, then, after its OK, the dialog writing.
    shoot '^Flashmoth$' "$out.box.png"
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Flashmoth$' | head -1)" key Return
    sleep 2
    shoot '^Firmware Update$' "$out.dialog.png"
    /usr/bin/convert "$out.box.png" "$out.dialog.png" -background white -gravity center -append "$out"
    rm -rf "$out.box.png" "$out.dialog.png" "$demo"
    kill "$writer" "$board"
    exit 0 ;;
esac
/usr/bin/import -window "$win" "$out"
INNER
echo "saved $out"
