#!/usr/bin/env bash
# Cross-builds Qt 6 (Core, Gui, Widgets) for 64-bit Windows with MinGW-w64, statically, from
# Debian's own qt6-base source of the host's Qt version, into a cache folder outside the tree:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/wendrix/qt-VERSION-mingw-static
# Does nothing when that folder is already complete. Takes about 40 minutes on 2 idle cores.
# Usage: scripts/build-qt-windows.sh          (prints the prefix on its last line)
#        scripts/build-qt-windows.sh --prefix (prints the prefix only, builds nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[+-].*//')
[ -n "$version" ] || { "$root/scripts/setup.sh" >/dev/null; version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+-].*//'); }
prefix=${XDG_CACHE_HOME:-$HOME/.cache}/wendrix/qt-$version-mingw-static
if [ "${1:-}" = "--prefix" ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
need=()
for p in g++-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build qt6-base-dev qt6-base-dev-tools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_if_needed apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/wendrix-qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source comes through apt: a deb-src entry made from the machine's own binary entry.
sources=/etc/apt/sources.list.d/debian.sources
srcfile=/etc/apt/sources.list.d/wendrix-deb-src.sources
if ! grep -qs '^Types:.*deb-src' "$sources" "$srcfile"; then
  awk 'BEGIN{RS=""; ORS="\n\n"} /Types: deb/ {sub(/Types: deb/, "Types: deb-src"); print}' "$sources" \
    >"$work/deb-src.sources"
  sudo_if_needed cp "$work/deb-src.sources" "$srcfile"
  sudo_if_needed apt-get update >/dev/null
fi
(cd "$work" && apt-get source --download-only "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)" >/dev/null)
(cd "$work" && dpkg-source -x --skip-patches ./*.dsc src >/dev/null)

# Qt gets a toolchain of its own: the project's defines WIN32_LEAN_AND_MEAN for every compile,
# which takes winsock names away from Qt's sources.
mkdir -p "$prefix"
cat >"$prefix/mingw-toolchain.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Tablet events off: Debian's source leaves out the wintab header the platform plugin needs.
mkdir "$work/build"
(cd "$work/build" && "$work/src/configure" -prefix "$prefix" -static -release -opensource \
  -confirm-license -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
  -no-feature-sql -no-feature-testlib -no-feature-printsupport -no-feature-concurrent \
  -no-feature-xml -- -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_tabletevent=OFF >"$work/configure.log" 2>&1) \
  || { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || { tail -60 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
echo "$prefix"
