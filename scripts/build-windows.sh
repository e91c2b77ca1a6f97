#!/usr/bin/env bash
# Cross-builds the programs for 64-bit Windows with MinGW-w64 and packs them.
# Usage: scripts/build-windows.sh [DIR] [cmake options...]   (DIR defaults to build-windows)
# Leaves DIR/bin/wendrix.exe, the unit tests of the libraries it links (run them with
# scripts/test.sh's Windows stage, under Wine) and DIR/wendrix-windows-x86_64.zip. With the Qt
# for Windows of scripts/build-qt-windows.sh in its cache folder, it also builds Kolvasko.exe and
# romburn.exe (statically linked, in the tree DIR/gui) into DIR/bin and packs all three.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-windows}
shift || true
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DWENDRIX_QT=OFF -DWENDRIX_BENCH=OFF "$@" >/dev/null
cmake --build "$dir"

out=$(cd "$dir" && pwd)
programs=(wendrix.exe)
qt=$("$root/scripts/build-qt-windows.sh" --prefix)
if [ -f "$qt/.complete" ]; then
  # Qt's toolchain file chains the project's own (the compilers, the Windows version, static
  # links); the window programs' tests run on Linux against them, so the tree has none.
  "$qt/bin/qt-cmake" -S "$root" -B "$dir/gui" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir/gui" --target Kolvasko romburn
  cp "$dir/gui/bin/Kolvasko.exe" "$dir/gui/bin/romburn.exe" "$dir/bin/"
  programs+=(Kolvasko.exe romburn.exe)
else
  echo "build-windows.sh: Kolvasko.exe and romburn.exe skipped: no Qt for Windows in $qt;" \
    "scripts/build-qt-windows.sh builds it (about 40 minutes)"
fi

package=$(mktemp -d)
trap 'rm -rf "$package"' EXIT
mkdir "$package/wendrix"
for program in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$package/wendrix/$program" "$dir/bin/$program"
done
if [ ${#programs[@]} -gt 1 ]; then
  # Qt's own texts in Japanese (buttons of boxes and file dialogs); the programs' English texts
  # are built into them.
  mkdir "$package/wendrix/translations"
  cp /usr/share/qt6/translations/qtbase_ja.qm "$package/wendrix/translations/"
fi
cp "$root/docs/windows/README.txt" "$package/wendrix/README.txt"
rm -f "$out/wendrix-windows-x86_64.zip"
(cd "$package" && zip -qr -X "$out/wendrix-windows-x86_64.zip" wendrix)
echo "$out/wendrix-windows-x86_64.zip"
