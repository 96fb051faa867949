#!/usr/bin/env bash
# Runs every benchmark: the built programs in <build>/bench and the scripts beside this file.
# Benchmarks report; they never fail the build.
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)
# The peers' versions, so figures from two runs or two machines can be compared.
peer_version() {
  local name=$1
  shift
  command -v "$name" >/dev/null 2>&1 || { echo "peer $name: not installed"; return; }
  echo "peer $name: $("$@" 2>&1 | grep -m1 -E '[0-9]' | tr -s ' ')"
}
echo "== peers"
peer_version grep grep --version
peer_version rg rg --version
peer_version gs gs --version
peer_version perl perl -e 'print "$^V\n"'
peer_version gzip gzip --version
peer_version python3 python3 --version
peer_version php php --version
peer_version tidy tidy -version
peer_version xmllint xmllint --version
peer_version convert convert -version
peer_version tmux tmux -V
peer_version script script --version
peer_version geany geany --version
peer_version kate dpkg-query -W -f '${Version}\n' kate
peer_version qmake6 qmake6 -query QT_VERSION
echo "peer QScintilla (bare editor lines): $(dpkg-query -W -f '${Version}' 'libqscintilla2-qt6-[0-9]*' 2>/dev/null)"
echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  t0=$(date +%s)
  "$b" || echo "bench $(basename "$b") ended with status $?"
  echo "-- $(basename "$b") took $(($(date +%s) - t0)) s"
done
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s")"
  t0=$(date +%s)
  bash "$s" "$build" || echo "bench $(basename "$s") ended with status $?"
  echo "-- $(basename "$s") took $(($(date +%s) - t0)) s"
done
echo "== all benchmarks took $(($(date +%s) - started)) s, load average now $(cut -d' ' -f1-3 /proc/loadavg)"
exit 0
