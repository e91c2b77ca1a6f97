#!/usr/bin/env bash
# Starts the demo (Kolvasko on a virtual board) under Xvfb and saves a picture of the screen.
# Usage: scripts/screenshot.sh OUT.png [seconds to wait, default 3] [Kolvasko options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
wait=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0/build/bin/Kolvasko" --sim "${@:3}" & pid=$!
  sleep "$2"
  /usr/bin/import -window root "$1"
  kill $pid' "$root" "$out" "$wait" "$@"
echo "saved $out"
