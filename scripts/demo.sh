#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kolvasko on a virtual Wendrix board.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF
exec "$root/build/bin/Kolvasko" --sim "$@"
