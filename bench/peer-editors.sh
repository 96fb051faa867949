#!/usr/bin/env bash
# Opening a page in Lorvin and in two real editors, geany and kate, under Xvfb: the time from the
# start until a window is mapped and the program has gone idle, and its resident memory then.
# Pages of 1, 10 and 50 MB (HTML with <style>, <script> and PHP blocks, written by bench_openAnyFile);
# each program gets a fresh HOME per run; the programs take turns, 5 runs each, medians reported.
#   bench open-editor-<size>:   ours=<s>  peer=<s of the faster peer>
#   bench memory-editor-<size>: ours=<MB> peer=<MB of the leaner peer>
# Idle means: at most 10 ms of CPU time in 0.5 s; the time reported is when the program was last busy.
# A program that shows no window or does not go idle within 180 s gives no result for that run.
# Needs xdotool and Xvfb; geany and kate come with scripts/install-bench-deps.sh. A missing peer is
# reported and left out.
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
lorvin="$build/Lorvin/lorvin"
writer="$build/bench/bench_openAnyFile"
runs=${PEER_EDITOR_RUNS:-5}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "bench peer-editors: $tool is missing, skipped"; exit 0; }
done
[ -x "$lorvin" ] && [ -x "$writer" ] || { echo "bench peer-editors: $lorvin or $writer not built, skipped"; exit 0; }
peers=()
for p in geany kate; do
  if command -v "$p" >/dev/null; then peers+=("$p"); else echo "bench peer-editors: $p is not installed, left out"; fi
done
[ ${#peers[@]} -gt 0 ] || { echo "bench peer-editors: no peer editor installed, skipped"; exit 0; }

work=$(mktemp -d)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# CPU ticks (user + system) of a process and its children that are still running.
cpu_of() {
  local total=0 pid
  for pid in $1 $(pgrep -P "$1"); do
    [ -r "/proc/$pid/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
# Resident memory in kB of a process and its children.
rss_of() {
  local total=0 pid kb
  for pid in $1 $(pgrep -P "$1"); do
    kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# One run: prints "<seconds> <MB>" or nothing when no window came up within 120 s.
measure() {
  local home file start pid now mapped="" last cpu prev quiet=0 busy=0
  home=$(mktemp -d "$work/home.XXXX")
  file=$2
  start=$(date +%s.%N)
  case $1 in
    lorvin) HOME=$home XDG_CONFIG_HOME=$home/.config "$lorvin" "$file" >/dev/null 2>&1 & ;;
    geany) HOME=$home XDG_CONFIG_HOME=$home/.config geany -i -c "$home/geany" "$file" >/dev/null 2>&1 & ;;
    kate) HOME=$home XDG_CONFIG_HOME=$home/.config kate -n "$file" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  last=$start
  prev=$(cpu_of "$pid")
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.05
    now=$(date +%s.%N)
    if [ -z "$mapped" ]; then
      xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && mapped=$now
    fi
    # Idle: at most one clock tick (10 ms) of CPU in the last 0.5 s, so a program's housekeeping
    # timers do not keep it "busy" for ever.
    cpu=$(cpu_of "$pid")
    if [ $((cpu - prev)) -gt 0 ]; then
      busy=$((busy + cpu - prev))
      prev=$cpu
    fi
    if [ -n "$mapped" ]; then
      quiet=$((quiet + 1))
      if [ $busy -gt 1 ]; then
        last=$now
        quiet=0
        busy=0
      elif [ $quiet -ge 10 ]; then
        break
      fi
    else
      busy=0
      last=$now
    fi
    [ "$(echo "$now - $start > 180" | bc)" = 1 ] && { mapped=""; break; }
  done
  if [ -n "$mapped" ] && kill -0 "$pid" 2>/dev/null; then
    local done=$last
    [ "$(echo "$mapped > $done" | bc)" = 1 ] && done=$mapped
    echo "$(echo "$done - $start" | bc) $(( $(rss_of "$pid") / 1024 ))"
  fi
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$home"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'; }

for mb in 1 10 50; do
  page="$work/page$mb.php"
  "$writer" --write-page "$mb" "$page" || { echo "bench peer-editors: page of $mb MB not written"; continue; }
  declare -A times=() mems=()
  progs=(lorvin "${peers[@]}")
  for r in $(seq "$runs"); do
    # Each round starts with another program.
    n=${#progs[@]}
    for i in $(seq 0 $((n - 1))); do
      p=${progs[$(((i + r) % n))]}
      out=$(measure "$p" "$page")
      [ -n "$out" ] || { echo "bench peer-editors: $p showed no window for the $mb MB page"; continue; }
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
    echo "bench peer-editors: no result for the $mb MB page"
    continue
  fi
  printf 'bench open-editor-%dMB: ours=%.4f peer=%.4f ratio=%.2f (%s: start to mapped idle window under Xvfb, median of %d; %s)\n' \
    "$mb" "$ours_t" "$best_t" "$(echo "$ours_t / $best_t" | bc -l)" "$best_tp" "$runs" "$details"
  printf 'bench memory-editor-%dMB: ours=%d peer=%d ratio=%.2f (%s: resident MB at idle, median of %d)\n' \
    "$mb" "$ours_m" "$best_m" "$(echo "$ours_m / $best_m" | bc -l)" "$best_mp" "$runs"
  unset times mems
done
exit 0
