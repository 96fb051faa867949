#!/usr/bin/env bash
# Runs every benchmark: the built programs in <build>/bench and the scripts beside this file.
# Benchmarks report; they never fail the build.
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || echo "bench $(basename "$b") ended with status $?"
done
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || echo "bench $(basename "$s") ended with status $?"
done
exit 0
