#!/usr/bin/env bash
# shellcheck disable=SC2154 # work, tree, ticks and now are set by peer-common.bash
# Typing in Lorvin and in two real editors, geany and kate, under Xvfb, as a user types: the page is
# opened, and once the program is idle the caret jumps to the end with Ctrl+End and keys are typed
# there right away, all at once. Measured is the CPU time of the program and its children from
# Ctrl+End until the program is idle again, per key: what a program does at the jump (colouring the
# text it skipped) and what it leaves for later are both counted, whichever way it splits them. What
# a program does while it opens the page, before it is idle for the first time, is not: geany colours
# the whole page then, and so does Lorvin (while idle, once the page is shown); peer-editors.sh
# measures the opening.
#   bench typing-editor-50MB:    a 50 MB HTML page with <style>, <script> and PHP blocks, 50 keys
#   bench typing-editor-line5MB: the same kind of page as one line of 5 MB, 5 keys
#     ours=<CPU s per key> peer=<CPU s per key of the faster peer>
# Every program saves the page afterwards (Ctrl+S); a run counts only when the saved file is the page
# with the keys at its end (a line break a program adds at the end of the file is allowed).
# Idle means: at most 2 clock ticks (20 ms) of CPU over one second, as in peer-editors.sh; the CPU up to
# the start of that quiet second is counted. The programs take turns, medians reported.
# Needs xdotool, dbus-daemon and Xvfb; geany and kate come with scripts/install-bench-deps.sh. A missing
# peer is reported and left out. PEER_TYPING_RUNS (default 3) and PEER_TYPING_CASES (default "50MB")
# set a run; the one-line case ("50MB line5MB") costs geany many minutes a run, so `make bench` leaves
# it out.
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
runs=${PEER_TYPING_RUNS:-3}

# shellcheck source=peer-common.bash
. "$here/peer-common.bash"
writer="$build/bench/bench_typing"
peer_setup peer-typing

hz=$(getconf CLK_TCK)

# Waits until the program is idle: samples every 0.1 s until one second has passed with at most 2 ticks
# of CPU. Sets $idle_ticks to the CPU ticks at the start of that quiet second. False when the program
# ended or did not go idle within $2 seconds.
wait_idle() {
  local pid=$1 limit=$(($2 * 1000000)) start n=0 j=0 i
  local -a at=() cpu=()
  now_us
  start=$now
  while kill -0 "$pid" 2>/dev/null; do
    ticks_of "$pid"
    now_us
    at[n]=$now
    cpu[n]=$ticks
    n=$((n + 1))
    i=$((n - 1))
    while [ $j -lt $i ] && [ $((at[i] - at[j])) -ge 1000000 ]; do
      if [ $((cpu[i] - cpu[j])) -le 2 ]; then
        idle_ticks=${cpu[j]}
        return 0
      fi
      j=$((j + 1))
    done
    [ $((now - start)) -gt "$limit" ] && return 1
    sleep 0.1
  done
  return 1
}

# The program's largest visible window, into $win (empty when it has none yet).
main_window() {
  local w best=0 size width height
  win=""
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
    width=${WIDTH:-0}
    height=${HEIGHT:-0}
    size=$((width * height))
    [ "$size" -gt "$best" ] && { best=$size; win=$w; win_w=$width; win_h=$height; }
  done
}

# One run: prints the CPU seconds from Ctrl+End until idle after the keys when the program showed its
# window, went idle after each step and saved the page with the keys at its end; otherwise why not.
measure() {
  local prog=$1 page=$2 keys=$3 home file bus addr buspid pid t0 t1 i before
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -m 700 "$home/run"
  file="$home/$(basename "$page")"
  cp "$page" "$file"
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null | tr '\n' ' ')
  read -r addr buspid <<<"$bus"
  case $prog in
    lorvin) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" "$lorvin" "$file" >/dev/null 2>&1 & ;;
    geany) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" geany -i -c "$home/geany" "$file" >/dev/null 2>&1 & ;;
    kate) env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
              DBUS_SESSION_BUS_ADDRESS="$addr" kate -n "$file" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  local result="no window"
  for _ in $(seq 1800); do
    main_window "$pid"
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$win" ] && wait_idle "$pid" 300; then
    # The keyboard goes to the editor: the window gets the focus and a click in its middle, where
    # each program shows the text.
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool mousemove --window "$win" $((win_w / 2)) $((win_h / 2)) click 1 2>/dev/null
    result="not idle after the click"
    if wait_idle "$pid" 300; then
      t0=$idle_ticks
      xdotool key ctrl+End type --delay 1 "$keys"
      result="not idle after the keys"
      if wait_idle "$pid" 900; then
        t1=$idle_ticks
        before=$(stat -c %Y.%s "$file")
        xdotool key ctrl+s
        result="the page was not saved"
        for i in $(seq 600); do
          [ "$(stat -c %Y.%s "$file")" != "$before" ] && wait_idle "$pid" 60 && break
          sleep 0.1
        done
        if [ "$(stat -c %Y.%s "$file")" != "$before" ]; then
          { cat "$page"; printf '%s' "$keys"; } >"$home/want"
          if cmp -s "$file" "$home/want" || { printf '\r\n' >>"$home/want" && cmp -s "$file" "$home/want"; } ||
             { { cat "$page"; printf '%s\n' "$keys"; } >"$home/want" && cmp -s "$file" "$home/want"; }; then
            result=$(awk -v a=$((t1 - t0)) -v hz="$hz" 'BEGIN { printf "%.4f", a / hz }')
          else
            result="the saved page is not the page with the keys at its end"
          fi
        fi
      fi
    fi
  fi
  echo "$result"
  tree_of "$pid"
  local started=("${tree[@]}")
  [ ${#started[@]} -gt 0 ] && kill "${started[@]}" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  for i in "${started[@]}"; do kill -0 "$i" 2>/dev/null && kill -9 "$i" 2>/dev/null; done
  wait "$pid" 2>/dev/null
  [ -n "$buspid" ] && kill "$buspid" 2>/dev/null
  rm -rf "$home"
}

for c in ${PEER_TYPING_CASES:-50MB}; do
  case $c in
    50MB) name=typing50MB; page="$work/page50.php"; keys=abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx ;;
    line5MB) name=typingLongLine; page="$work/line5.html"; keys=abcde ;;
    *) echo "bench peer-typing: unknown case $c"; continue ;;
  esac
  # Line breaks all CR LF, so that no program has a mix of them to ask about or to normalise on saving.
  "$writer" --write "$name" "$page" && perl -pi -e 's/\r?\n/\r\n/' "$page" ||
    { echo "bench peer-typing: page $c not written"; continue; }
  declare -A perkey=()
  progs=(lorvin "${peers[@]}")
  nkeys=${#keys}
  for r in $(seq "$runs"); do
    n=${#progs[@]}
    for i in $(seq 0 $((n - 1))); do
      p=${progs[$(((i + r) % n))]}
      out=$(measure "$p" "$page" "$keys")
      case $out in
        [0-9]*) perkey[$p]+="$(awk -v s="$out" -v n="$nkeys" 'BEGIN { printf "%.5f", s / n }') " ;;
        *) echo "bench peer-typing: $p, page $c: $out" ;;
      esac
    done
  done
  ours=$(echo "${perkey[lorvin]}" | tr ' ' '\n' | grep . | median)
  best="" bestp="" details=""
  for p in "${peers[@]}"; do
    v=$(echo "${perkey[$p]}" | tr ' ' '\n' | grep . | median)
    [ -n "$v" ] || continue
    details+="$p ${v}s; "
    if [ -z "$best" ] || [ "$(awk -v a="$v" -v b="$best" 'BEGIN { print (a < b) }')" = 1 ]; then best=$v; bestp=$p; fi
  done
  if [ -z "$ours" ] || [ -z "$best" ]; then
    echo "bench peer-typing: no result for page $c"
  else
    printf 'bench typing-editor-%s: ours=%.4f peer=%.4f ratio=%s (%s: CPU s per key of %d keys typed at once right after Ctrl+End, the jump included, until idle, under Xvfb; each saved page checked; median of %d; %s)\n' \
      "$c" "$ours" "$best" "$(awk -v a="$ours" -v b="$best" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
      "$bestp" "$nkeys" "$runs" "$details"
  fi
  unset perkey
done
exit 0
