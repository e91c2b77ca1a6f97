#!/usr/bin/env bash
# Builds the Debian package from a clean build. Usage: scripts/package.sh [DIR] (default
# build-package/). Prints the path of the .deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-package}
rm -rf "$dir"
# Debian's compiler and linker flags, every hardening feature included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DWENDRIX_PACKAGE=ON -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF >/dev/null
cmake --build "$dir" >/dev/null
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/wendrix_*.deb
