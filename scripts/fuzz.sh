#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs each for SECONDS (default 60) from its
# committed seed corpus (tests/fuzz/corpus/TARGET). Inputs the fuzzer finds are kept in
# build-fuzz/corpus/TARGET, not among the seeds. An input that makes a target fail is saved in
# build-fuzz/crashes/TARGET/; once the fault is mended it is committed under
# tests/fuzz/crashes/TARGET/, where unit_fuzz_replay runs it with every build.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$root/scripts/setup.sh"
build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DWENDRIX_FUZZ=ON -DWENDRIX_TESTS=OFF -DWENDRIX_BENCH=OFF >/dev/null
cmake --build "$build" --target wendrix_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/bin/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary=()
for name in "${targets[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/crashes/$name"
  log=$build/fuzz-$name.log
  echo "== fuzz $name for ${seconds}s"
  result=ok
  if ! "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name/" \
      "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1; then
    result=FAILED
    failed+=("$name")
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-18s %12s executions  %s' "$name" "${runs:-?}" "$result")")
done

echo "== fuzz summary (${seconds}s each)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failing inputs are in $build/crashes/: ${failed[*]}" >&2
  exit 1
fi
