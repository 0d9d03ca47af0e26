#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while each:
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
# A target's corpus lives in BUILD_DIR/corpus/<target>, started from its seeds;
# inputs kept in fuzz/regressions/<target> are read too, and fuzz/options/<target>
# adds flags of its own. A finding stops that
# target, its input saved as BUILD_DIR/findings/<target>-crash-...; the others
# still run, and the script fails at the end. Leaks are not
# looked for, as in the sanitizer test run (the libraries keep caches to the end).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:-20}
shift 2 || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")"); done
fi
failed=()
mkdir -p "$build/findings"
# Targets write their files under the temporary folder: a memory-backed one
# runs them many times faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Nor at exit: the font libraries keep their caches to the end.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  # fuzz/options/<target>: libFuzzer flags of its own, one a line, and
  # "fresh-corpus" for a run that starts from the seeds alone.
  opts=()
  if [ -f "fuzz/options/$t" ]; then
    while IFS= read -r line; do
      case "$line" in
        '' | '#'*) ;;
        fresh-corpus) rm -rf "$corpus" ;;
        *) opts+=("$line") ;;
      esac
    done <"fuzz/options/$t"
  fi
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    KIDSAPP_FUZZ_WRITE_SEEDS="$corpus" "$build/fuzz/$t"
  fi
  extra=()
  [ -d "fuzz/regressions/$t" ] && extra+=("fuzz/regressions/$t")
  # JSON tokens for every target but those of binary formats.
  case "$t" in fuzz_picture | fuzz_zip) dict=() ;; *) dict=(-dict=fuzz/json.dict) ;; esac
  echo "== $t for ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "${dict[@]}" ${opts[@]+"${opts[@]}"} \
    "$corpus" "${extra[@]}"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/findings)"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each, nothing found"
