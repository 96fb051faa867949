# shellcheck shell=bash disable=SC2034,SC2154 # the variables are the sourcing scripts' own
# Shared by the benchmarks that run Lorvin and the peer editors under Xvfb (peer-editors.sh,
# peer-typing.sh); sourced, not run (run-all.sh runs only *.sh).

# The build folder ($build, as the sourcing script was given it) made absolute, the repository ($root)
# and the program ($lorvin). $here is the sourcing script's folder.
root=$(cd "$here/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
lorvin="$build/Lorvin/lorvin"

# Checks the tools (and those the sourcing bench names in $peer_tools), the built programs ($lorvin,
# $writer) and the installed peers (into $peers), then makes the work folder ($work) and starts Xvfb ($DISPLAY), both removed at exit. $1: the bench's name
# for its messages. Skips the bench (exit 0) when something is missing.
peer_setup() {
  local name=$1 tool p
  for tool in Xvfb xdotool dbus-daemon xdpyinfo ${peer_tools:-}; do
    command -v "$tool" >/dev/null || { echo "bench $name: $tool is missing, skipped"; exit 0; }
  done
  { [ -x "$lorvin" ] && [ -x "$writer" ]; } || { echo "bench $name: $lorvin or $writer not built, skipped"; exit 0; }
  peers=()
  for p in geany kate; do
    if command -v "$p" >/dev/null; then peers+=("$p"); else echo "bench $name: $p is not installed, left out"; fi
  done
  [ ${#peers[@]} -gt 0 ] || { echo "bench $name: no peer editor installed, skipped"; exit 0; }

  # Pages and homes live beside the build, not in /tmp: on a machine where other jobs run, /tmp changes
  # all the time, and a program that shows the folders around its home (Lorvin's file panel) would be
  # measured reacting to other people's files.
  work=$(mktemp -d "$build/$name.XXXX")
  display=:$((90 + RANDOM % 400))
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap peer_cleanup EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
peer_cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"; }

# The program's processes: the started one and every descendant (kate's workers, for instance), read
# from /proc without starting a process per look, so that sampling costs next to no CPU itself.
tree_of() {
  local queue=("$1") pid kids
  tree=()
  while [ ${#queue[@]} -gt 0 ]; do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    [ -d "/proc/$pid" ] || continue
    tree+=("$pid")
    kids=$(cat /proc/"$pid"/task/*/children 2>/dev/null)
    # shellcheck disable=SC2206
    queue+=($kids)
  done
}
# CPU clock ticks (user + system) of the process tree, into $ticks.
ticks_of() {
  local pid stat fields
  ticks=0
  tree_of "$1"
  for pid in "${tree[@]}"; do
    read -r stat 2>/dev/null <"/proc/$pid/stat" || continue
    # The fields after the command name, which sits in parentheses: state is the first, utime the 12th.
    read -r -a fields <<<"${stat##*) }"
    ticks=$((ticks + fields[11] + fields[12]))
  done
}
# Microseconds since the epoch, from the shell's own clock.
now_us() { now=${EPOCHREALTIME/./}; }

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'; }
