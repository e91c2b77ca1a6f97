#!/usr/bin/env bash
# Writes a 16 KiB firmware of 128 distinct blocks N times into the virtual board through the real
# serial layer while the line changes random bytes in both directions (RATE bytes in a million,
# default 100), and counts the outcomes: finished with the flash equal to the file, failed with a
# message, and finished with a flash that differs (the protocol did not see the damage; each such
# run is listed), the last also per million bytes changed.
# With --write-phase after FIRST-SEED only the write phase's bytes are changed.
# Usage: scripts/noisy-flash.sh N [RATE] [FIRST-SEED] [--write-phase]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-test" -DWENDRIX_WERROR=ON -DWENDRIX_BENCH=ON >/dev/null
exec "$root/build-test/bin/noisy_flash" "$@"
