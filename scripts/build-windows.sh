#!/usr/bin/env bash
# Cross-builds wendrix.exe for 64-bit Windows with MinGW-w64 and packs it.
# Usage: scripts/build-windows.sh [DIR] [cmake options...]   (DIR defaults to build-windows)
# Leaves DIR/bin/wendrix.exe, the unit tests of the libraries it links (run them with
# scripts/test.sh's Windows stage, under Wine) and DIR/wendrix-windows-x86_64.zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-windows}
shift || true
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DWENDRIX_QT=OFF -DWENDRIX_BENCH=OFF "$@" >/dev/null
cmake --build "$dir"

out=$(cd "$dir" && pwd)
package=$(mktemp -d)
trap 'rm -rf "$package"' EXIT
mkdir "$package/wendrix"
x86_64-w64-mingw32-strip -o "$package/wendrix/wendrix.exe" "$dir/bin/wendrix.exe"
cp "$root/docs/windows/README.txt" "$package/wendrix/README.txt"
rm -f "$out/wendrix-windows-x86_64.zip"
(cd "$package" && zip -qr -X "$out/wendrix-windows-x86_64.zip" wendrix)
echo "$out/wendrix-windows-x86_64.zip"
