#!/usr/bin/env bash
# Runs every fuzz target for a given time on a corpus that starts from the seeds the project's own
# writers make. Usage: fuzz/run.sh <fuzz build folder> <seconds per target>
# A target that finds a crash, a leak, a hang or a broken property fails the run; its input is kept
# in <build>/fuzz-artifacts/<target>/ and the end of its log is printed.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
bin="$build/fuzz"
targets=(lzh archive uue ini project instance script pdf text php css inspector ftplist format picture)

rm -rf "$build/fuzz-seeds"
if ! "$bin/fuzz_make_seeds" "$build/fuzz-seeds"; then
    echo "fuzz: the seed writer failed"
    exit 1
fi
mkdir -p "$build/fuzz-logs"
passed=0
failed=0
for t in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$t"
    artifacts="$build/fuzz-artifacts/$t"
    mkdir -p "$corpus" "$artifacts"
    log="$build/fuzz-logs/$t.log"
    if "$bin/fuzz_$t" "$corpus" "$build/fuzz-seeds/$t" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=3072 -max_len=16384 -seed=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "fuzz $t: ok, $(grep -o 'Done [0-9]* runs' "$log" | tail -1 | cut -d' ' -f2) inputs in ${seconds} s"
    else
        failed=$((failed + 1))
        echo "fuzz $t: FAILED (log $log, inputs in $artifacts)"
        tail -n 60 "$log"
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
