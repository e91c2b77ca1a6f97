#!/usr/bin/env bash
# A live view of all nine channels against the virtual board for MINUTES (default 60), the
# adapter pulled out and plugged in again every REPLUG minutes (default 5). Reports resident
# memory, open descriptors and threads at the start and the end, frames per second and the gaps
# in the CSV log's Count; fails when memory grew by 1 MB or more, descriptors or threads grew, or
# the Count has a gap. Usage: scripts/soak.sh [MINUTES] [REPLUG]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-test" -DWENDRIX_WERROR=ON -DWENDRIX_BENCH=ON >/dev/null
QT_QPA_PLATFORM=offscreen exec "$root/build-test/bin/soak_live_view" "${1:-60}" --replug-every "${2:-5}"
