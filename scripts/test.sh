#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: formatting check, then the unit, gui and
# e2e tests in a plain build (warnings as errors), a short run of the fuzz targets, an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build.
set -eEuo pipefail
# A failing step names itself, in the stages' subshells as well.
trap 'echo "scripts/test.sh: line $LINENO: exit $?" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

echo "== formatting"
files=$(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror $files; then
  echo "clang-format: the files above need formatting (clang-format -i)" >&2
  exit 1
fi

echo "== layering"
# The window model, the link, the codecs, the graph and the platform know nothing of the Qt views
# and the start-up in terminal/app/.
if grep -rn --include='*.cpp' --include='*.h' '#include "terminal/app/' \
    platform look sim writer terminal | grep -v '^terminal/app/'; then
  echo "the files above include terminal/app/, which only the views and the start-up may" >&2
  exit 1
fi
# The serial link serves any host through LinkHost, so it knows nothing of the window model.
if grep -rn --include='*.cpp' --include='*.h' '#include "terminal/window/' terminal/link; then
  echo "the files above include terminal/window/; the link reaches its host through LinkHost" >&2
  exit 1
fi

# The telemetry library builds without Qt (the command line's log uses it on every platform) and
# knows nothing of the live view above it.
if grep -rn --include='*.cpp' --include='*.h' -e '#include <Q' -e '#include "terminal/liveview/' \
    -e '#include "terminal/app/' terminal/telemetry; then
  echo "the files above in terminal/telemetry/ include Qt, the live view or the views" >&2
  exit 1
fi
# Operations reach their windows through interfaces: the live view includes no view.
if grep -rn --include='*.cpp' --include='*.h' -e '#include "terminal/liveview/GraphWindow.h"' \
    terminal/liveview/LiveView.h terminal/liveview/LiveView.cpp; then
  echo "the live view includes its window; it reaches it through GraphView" >&2
  exit 1
fi

# wendrix is built for systems without Qt as well: its commands use the operations, never the
# window model, the views or Qt itself.
if grep -rn --include='*.cpp' --include='*.h' -e '#include "terminal/window/' \
    -e '#include "terminal/app/' -e '#include "terminal/liveview/' -e '#include <Q' cli; then
  echo "the files above in cli/ include the window model, the live view, the views or Qt" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
run_tree() {
  local dir=$1
  shift
  echo "== build $dir"
  "$root/scripts/build.sh" "$dir" -DWENDRIX_WERROR=ON -DWENDRIX_BENCH=OFF "$@"
  echo "== tests $dir"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j2
}

# The e2e tests of a built tree again, as a user without privileges. Root opens devices that
# refuse everybody else (a pseudo-terminal left in exclusive mode, for one), so a run as root
# alone hides such faults. That user may not read the tree, so it runs a copy of the programs
# and test lists, with the paths in the lists moved to the copy.
run_e2e_unprivileged() (
  local dir=$1
  local copy
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  mkdir -p "$copy/build" "$copy/src/tests" "$copy/home" "$copy/tmp"
  cp -a "$dir/bin" "$copy/build/"
  # The test lists: ctest's files and the lists of test cases they include.
  local lists=(-name CTestTestfile.cmake -o -name '*_include.cmake' -o -name '*_tests.cmake')
  (cd "$dir" && find . \( "${lists[@]}" \) -exec cp --parents {} "$copy/build/" \;)
  cp "$root"/tests/*.supp "$copy/src/tests/"
  find "$copy/build" \( "${lists[@]}" \) \
    -exec sed -i -e "s|$dir|$copy/build|g" -e "s|$root|$copy/src|g" {} +
  chown -R nobody:nogroup "$copy"
  echo "== e2e tests $dir as nobody"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$copy/home" TMPDIR="$copy/tmp" \
    ctest --test-dir "$copy/build" -L e2e --output-on-failure --no-tests=error -j2
)

# The Debian package, built from a clean tree: each program answers --version from the extracted
# package without a display, and lintian lists what it finds (an error fails the run).
check_package() (
  local deb extracted version
  deb=$("$root/scripts/package.sh" "$root/build-package")
  extracted=$(mktemp -d)
  trap 'rm -rf "$extracted"' EXIT
  dpkg-deb -x "$deb" "$extracted"
  for program in Kolvasko romburn wendrix-sim wendrix; do
    version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$extracted/usr/bin/$program" --version)
    echo "$version"
    [[ $version == "$program "[0-9]* ]] || { echo "$program --version: '$version'" >&2; exit 1; }
  done
  lintian --fail-on error --tag-display-limit 0 "$deb"
)

run_tree "$root/build-test" -DWENDRIX_BENCH=ON  # the benchmarks are built, not run
echo "== package"
check_package
# A normal user's run already is unprivileged.
if [ "$(id -u)" -eq 0 ]; then
  run_e2e_unprivileged "$root/build-test"
fi
if [ "${WENDRIX_SKIP_SANITIZERS:-0}" != "1" ]; then
  # A short run of every fuzz target from its seeds; scripts/fuzz.sh SECONDS runs them longer.
  echo "== fuzz smoke"
  "$root/scripts/fuzz.sh" "${WENDRIX_FUZZ_SECONDS:-10}"
  run_tree "$root/build-asan" -DWENDRIX_SANITIZE=address
  run_tree "$root/build-tsan" -DWENDRIX_SANITIZE=thread
fi

# The Windows build: its unit tests under Wine, then wendrix.exe against the virtual board (the
# plain tree's e2e_wendrix_windows), then, when the Qt for Windows is in its cache (CI does not
# build it: about 40 minutes), Kolvasko.exe and romburn.exe on a display (e2e_windows_gui). The
# Wine prefix is made once (about a minute) and kept in the Windows tree.
if [ "${WENDRIX_SKIP_WINDOWS:-0}" != "1" ]; then
  echo "== build build-windows"
  wine=/usr/lib/wine/wine64
  "$root/scripts/build-windows.sh" "$root/build-windows" -DWENDRIX_WERROR=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"
  (
    export WINEPREFIX="$root/build-windows/wine" WINEDEBUG=-all
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i
      /usr/lib/wine/wineserver -w
    fi
    /usr/lib/wine/wineserver -p >/dev/null 2>&1
    # The window tests' display run ends the server itself, so there may be none left to end.
    trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    # Wine's own services start with the first program and outlive it; started here, they hold
    # none of the pipes ctest reads the tests' output from.
    "$wine" wineboot </dev/null >/dev/null 2>&1
    echo "== tests build-windows (Wine)"
    ctest --test-dir "$root/build-windows" --output-on-failure --no-tests=error -j2
    echo "== wendrix.exe against the virtual board (Wine)"
    WENDRIX_WINE="$wine" WENDRIX_WINDOWS_EXE="$root/build-windows/bin/wendrix.exe" \
      ctest --test-dir "$root/build-test" -R '^e2e_wendrix_windows\.' --output-on-failure \
      --no-tests=error -j2
    qt=$("$root/scripts/build-qt-windows.sh" --prefix)
    if [ -f "$qt/.complete" ]; then
      # The window programs need a display, and so does Wine's desktop process, which serves
      # every program of the prefix: the Wine server starts again inside the display's run.
      echo "== Kolvasko.exe and romburn.exe on a display against the virtual board (Wine)"
      /usr/lib/wine/wineserver -k
      /usr/lib/wine/wineserver -w
      WENDRIX_WINE="$wine" WENDRIX_WINDOWS_GUI_DIR="$root/build-windows/bin" \
        xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
          /usr/lib/wine/wineserver -p >/dev/null 2>&1
          "$WENDRIX_WINE" wineboot </dev/null >/dev/null 2>&1
          ctest --test-dir "$1" -R "^e2e_windows_gui\." --output-on-failure --no-tests=error
          status=$?
          /usr/lib/wine/wineserver -k
          exit $status' bash "$root/build-test"
    else
      echo "== Windows window tests skipped: no Qt for Windows in $qt;" \
        "scripts/build-qt-windows.sh builds it (about 40 minutes)"
    fi
  )
fi
