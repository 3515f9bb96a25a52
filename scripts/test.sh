#!/usr/bin/env bash
# Installs everything, checks the house style, builds, and runs the whole test suite: the normal
# build, then the Debian package (built, checked, installed, tested, removed), then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# Tests that start the program make a network namespace for each run and need root; without
# root they are skipped and say why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

echo "== house style (clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build and tests"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Debian package"
bash scripts/paquet.sh

echo "== build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# The benchmarks are timed in the normal build; here only what the tests run is built.
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DBAVARDIN_SANITIZE=ON -DBAVARDIN_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz targets, ${FUZZ_SECONDS:=20} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBAVARDIN_FUZZ=ON \
  -DBAVARDIN_SANITIZE=ON -DBAVARDIN_TESTS=OFF -DBAVARDIN_BENCH=OFF >/dev/null
cibles=$(for f in fuzz/corpus/*/; do echo "fuzz_$(basename "$f")"; done)
# shellcheck disable=SC2086
cmake --build build-fuzz --target $cibles
for f in fuzz/corpus/*/; do
  cible=$(basename "$f")
  travail=$(mktemp -d)
  cp "$f"* "$travail"/
  # On a failure, show the report and the input that caused it, not only the last lines.
  if ! (cd "$travail" && "$OLDPWD/build-fuzz/bin/fuzz_$cible" -max_total_time="$FUZZ_SECONDS" -max_len=8192 \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$travail" >"$travail.log" 2>&1); then
    echo "fuzz_$cible failed:"
    grep -v -E '^#[0-9]+ ' "$travail.log" | tail -n 60
    exit 1
  fi
  echo "fuzz_$cible: $(grep -E '^stat::number_of_executed_units' "$travail.log" | awk '{print $2}') runs"
  rm -rf "$travail" "$travail.log"
done
echo "fuzz: $(echo $cibles | wc -w) passed, 0 failed"
