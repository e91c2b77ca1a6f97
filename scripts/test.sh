#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: formatting check, then the unit, gui and
# e2e tests in a plain build (warnings as errors), an AddressSanitizer + UndefinedBehaviorSanitizer
# build and a ThreadSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

echo "== formatting"
files=$(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror $files; then
  echo "clang-format: the files above need formatting (clang-format -i)" >&2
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

run_tree "$root/build-test" -DWENDRIX_BENCH=ON  # the benchmarks are built, not run
if [ "${WENDRIX_SKIP_SANITIZERS:-0}" != "1" ]; then
  run_tree "$root/build-asan" -DWENDRIX_SANITIZE=address
  run_tree "$root/build-tsan" -DWENDRIX_SANITIZE=thread
fi
