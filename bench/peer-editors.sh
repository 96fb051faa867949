#!/usr/bin/env bash
# shellcheck disable=SC2154,SC2034 # work, tree, ticks and now are set by peer-common.bash, which reads peer_tools
# Opening a page in Lorvin and in two real editors, geany and kate, under Xvfb: the time from the
# start until a window is mapped and the program has gone idle, and its resident memory then.
# Pages of 1, 10 and 50 MB (HTML with <style>, <script> and PHP blocks, written by bench_openAnyFile)
# and a minified script of 5 MB on a single line; each program gets a fresh HOME per run; the programs
# take turns, 5 runs each (the one-line script 1), medians reported; before the first page each
# program starts once unmeasured.
#   bench open-editor-<size>:   ours=<s>  peer=<s of the faster peer>
#   bench memory-editor-<size>: ours=<MB> peer=<MB of the leaner peer>
# (<size> is "5MB-line" for the one-line script.) A program that asks a question on opening (Lorvin
# about the long line) is measured with the question on screen: showing it is part of opening there.
# Idle means: at most 20 ms of CPU time over one second (see measure below).
# A program that shows no window or does not go idle within 180 s gives no result for that run.
# Each run then checks that the program really shows the file, so that one that failed to load it
# does not look fast: the text in its windows is read back with tesseract (OCR) and must hold a
# piece of the file's first lines ("DOCTYPE" or "title>Test" of the page, "use strict" or
# "function(e,t)" of the script; one of two, as the line under the caret may be coloured so that it
# is not read). Where it does
# not and the program shows more than one window (a question on opening), the question is answered
# with its default button and the windows are read again. The check is not timed.
# Needs xdotool, dbus-daemon, Xvfb, import (imagemagick) and tesseract; geany, kate and tesseract come
# with scripts/install-bench-deps.sh. A missing
# peer is reported and left out. PEER_EDITOR_RUNS and PEER_EDITOR_SIZES (MB, "1 10 50 5-line"; "<n>-line"
# is the one-line script) narrow a run.
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
runs=${PEER_EDITOR_RUNS:-5}

# shellcheck source=peer-common.bash
. "$here/peer-common.bash"
writer="$build/bench/bench_openAnyFile"
peer_tools="import tesseract"
peer_setup peer-editors

# Resident memory in kB of the process tree.
rss_of() {
  local total=0 pid key kb rest
  tree_of "$1"
  for pid in "${tree[@]}"; do
    while read -r key kb rest; do
      [ "$key" = VmRSS: ] && total=$((total + kb))
    done <"/proc/$pid/status" 2>/dev/null
  done
  echo "$total"
}

# The text shown in the visible windows of process $1, read by OCR (enlarged three times and in grey:
# the editors' small screen fonts on coloured lines are read far more reliably so).
shown_text() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    import -window "$w" -resize 300% -colorspace Gray png:- 2>/dev/null |
      OMP_THREAD_LIMIT=1 tesseract stdin stdout 2>/dev/null
  done
}

# Whether process $1 shows text holding one of the pieces in $2 (separated by "|", see above); answers
# a question on screen once. No pieces: not checked.
shows_file() {
  local pid=$1 n
  [ -n "$2" ] || return 0
  local -a pieces=()
  IFS='|' read -r -a pieces <<<"$2"
  pieces=("${pieces[@]/#/-e}")
  shown_text "$pid" | grep -qiF "${pieces[@]}" && return 0
  n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  [ "$n" -gt 1 ] || return 1
  xdotool key --clearmodifiers Return 2>/dev/null
  for _ in $(seq 20); do
    sleep 1
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -lt "$n" ] && break
  done
  sleep 2
  shown_text "$pid" | grep -qiF "${pieces[@]}"
}

# One run: prints "<seconds> <MB>", "unshown" when the window did not show the file (the pieces in $3,
# see shows_file), or nothing when the program showed no window or did not go idle within 180 s.
# Every program gets a fresh HOME and runtime directory and a session bus of its own (as
# on a desktop; kate keeps retrying to reach one otherwise); the bus itself is not counted.
# Samples every 0.1 s. Idle: at most 2 clock ticks (20 ms) of CPU over the following second, so that a
# program's housekeeping timers (kate wakes about once a second) do not count as work. The time reported
# is the start of the first such quiet second at or after the first window was mapped.
measure() {
  local home file start pid bus addr buspid mapped="" n=0 j=0 i
  local -a at=() cpu=()
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -m 700 "$home/run"
  file=$2
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null | tr '\n' ' ')
  read -r addr buspid <<<"$bus"
  now_us
  start=$now
  case $1 in
    lorvin) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" "$lorvin" "$file" >/dev/null 2>&1 & ;;
    geany) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" geany -i -c "$home/geany" "$file" >/dev/null 2>&1 & ;;
    kate) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" kate -n "$file" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    now_us
    if [ -z "$mapped" ]; then
      xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && { mapped=$now; j=$n; }
    fi
    ticks_of "$pid"
    at[n]=$now
    cpu[n]=$ticks
    n=$((n + 1))
    if [ -n "$mapped" ]; then
      # Slide the window's start over the samples since the mapping until a quiet second is found.
      i=$((n - 1))
      while [ $j -lt $i ] && [ $((at[i] - at[j])) -ge 1000000 ]; do
        [ $((cpu[i] - cpu[j])) -le 2 ] && break 2
        j=$((j + 1))
      done
    fi
    [ $((now - start)) -gt 180000000 ] && { mapped=""; break; }
  done
  if [ -n "$mapped" ] && kill -0 "$pid" 2>/dev/null; then
    local done=${at[j]}
    [ "$mapped" -gt "$done" ] && done=$mapped
    local result
    result=$(printf '%d.%06d %d' $(((done - start) / 1000000)) $(((done - start) % 1000000)) $(($(rss_of "$pid") / 1024)))
    if shows_file "$pid" "$3"; then echo "$result"; else echo unshown; fi
  fi
  # The program and whatever it started, each by its own id.
  tree_of "$pid"
  local started=("${tree[@]}")
  [ ${#started[@]} -gt 0 ] && kill "${started[@]}" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  for i in "${started[@]}"; do kill -0 "$i" 2>/dev/null && kill -9 "$i" 2>/dev/null; done
  wait "$pid" 2>/dev/null
  [ -n "$buspid" ] && kill "$buspid" 2>/dev/null
  rm -rf "$home"
}

for size in ${PEER_EDITOR_SIZES:-1 10 50 5-line}; do
  mb=${size%-line}
  if [ "$size" = "$mb" ]; then
    label="${mb}MB"
    page="$work/page$mb.php"
    marker="DOCTYPE|title>Test"
    "$writer" --write-page "$mb" "$page" || { echo "bench peer-editors: page of $mb MB not written"; continue; }
  else
    label="${mb}MB-line"
    page="$work/line$mb.min.js"
    marker="use strict|function(e,t)"
    "$writer" --write-line "$mb" "$page" || { echo "bench peer-editors: script of $mb MB not written"; continue; }
  fi
  declare -A times=() mems=()
  progs=(lorvin "${peers[@]}")
  # Before the first page each program starts once unmeasured: the first start after Xvfb's pays for
  # reading the libraries, fonts and caches from disk, which would fall on the first size only.
  if [ -z "${warmed:-}" ]; then
    for p in "${progs[@]}"; do measure "$p" "$page" "" >/dev/null; done
    warmed=1
  fi
  # The one-line script costs the peers minutes a run: one run unless PEER_EDITOR_LINE_RUNS says more,
  # so that the whole benchmark stays within its time.
  size_runs=$runs
  [ "$size" = "$mb" ] || size_runs=${PEER_EDITOR_LINE_RUNS:-1}
  for r in $(seq "$size_runs"); do
    # Each round starts with another program.
    n=${#progs[@]}
    for i in $(seq 0 $((n - 1))); do
      p=${progs[$(((i + r) % n))]}
      out=$(measure "$p" "$page" "$marker")
      [ -n "$out" ] || { echo "bench peer-editors: $p showed no window for the $label page"; continue; }
      [ "$out" != unshown ] || { echo "bench peer-editors: $p did not show the $label page (no \"$marker\" on screen)"; continue; }
      times[$p]+="${out% *} "
      mems[$p]+="${out#* } "
    done
  done
  ours_t=$(echo "${times[lorvin]}" | tr ' ' '\n' | grep . | median)
  ours_m=$(echo "${mems[lorvin]}" | tr ' ' '\n' | grep . | median)
  best_t="" best_tp="" best_m="" best_mp="" details=""
  for p in "${peers[@]}"; do
    t=$(echo "${times[$p]}" | tr ' ' '\n' | grep . | median)
    m=$(echo "${mems[$p]}" | tr ' ' '\n' | grep . | median)
    [ -n "$t" ] || continue
    details+="$p ${t}s ${m}MB; "
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc)" = 1 ]; then best_t=$t; best_tp=$p; fi
    if [ -z "$best_m" ] || [ "$m" -lt "$best_m" ]; then best_m=$m; best_mp=$p; fi
  done
  if [ -z "$ours_t" ] || [ -z "$best_t" ]; then
    echo "bench peer-editors: no result for the $label page"
    continue
  fi
  printf 'bench open-editor-%s: ours=%.4f peer=%.4f ratio=%.2f (%s: start to mapped idle window under Xvfb, median of %d; %s)\n' \
    "$label" "$ours_t" "$best_t" "$(echo "$ours_t / $best_t" | bc -l)" "$best_tp" "$size_runs" "$details"
  printf 'bench memory-editor-%s: ours=%d peer=%d ratio=%.2f (%s: resident MB at idle, median of %d)\n' \
    "$label" "$ours_m" "$best_m" "$(echo "$ours_m / $best_m" | bc -l)" "$best_mp" "$size_runs"
  unset times mems
done
exit 0
