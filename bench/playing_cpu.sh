#!/usr/bin/env bash
# The whole program's CPU while it plays, beside mpv's on the same file in the same run.
#   bench/playing_cpu.sh BUILD [SECONDS] [ROUNDS]
# Plays a 5-minute 192 kb/s mp3 (made with the ffmpeg CLI on first use, kept in the temp
# folder) on a display of its own (Xvfb) under a small window manager (twm), for SECONDS
# (30) each, with the window shown and then minimised, the two players taking turns in
# every one of ROUNDS (2) rounds. Both do the same audio work as far as they can: orvanta
# plays into SDL's dummy driver (which pulls at the device's pace and discards), mpv into
# its null output. Prints the CPU time read from /proc as % of one core, the ratio, and
# the load average beside each figure, since other work on the machine moves them.
# mpv's column is left out where mpv is not installed (the bench extra of scripts/setup.sh).
set -uo pipefail

build=${1:?usage: playing_cpu.sh BUILD [SECONDS] [ROUNDS]}
seconds=${2:-30}
rounds=${3:-2}
player="$build/bin/orvanta"
settle=4  # the device opens and the first buffers fill before CPU is counted

for tool in Xvfb twm xdotool xwininfo ffmpeg dbus-run-session dbus-send; do
  if ! command -v "$tool" >/dev/null; then
    echo "playing_cpu: needs $tool (scripts/setup.sh fixtures display bench)" >&2
    exit 0
  fi
done
[ -x "$player" ] || { echo "playing_cpu: no player at $player" >&2; exit 1; }
have_mpv=$(command -v mpv >/dev/null && echo yes || echo no)

inputs="${TMPDIR:-/tmp}/orvanta-bench"
track="$inputs/playing-5min-192k.mp3"
mkdir -p "$inputs"
if [ ! -s "$track" ]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(220+110*sin(0.5*t))*t)|0.3*sin(2*PI*(330+55*sin(0.3*t))*t):s=44100:d=300" \
    -c:a libmp3lame -b:a 192k -f mp3 "$track.part" && mv "$track.part" "$track" || exit 1
fi

work=$(mktemp -d /tmp/orvanta-playing-cpu.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1400x900x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 10 display <&3 || { echo "playing_cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
# New windows are placed at once, not where the user would click.
printf 'RandomPlacement\n' >"$work/twmrc"
twm -f "$work/twmrc" >/dev/null 2>&1 &
pids+=($!)
sleep 1
if ! kill -0 "${pids[-1]}" 2>/dev/null; then
  echo "playing_cpu: twm did not start (it needs the X fonts of xfonts-base)" >&2
  exit 1
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of the process, in clock ticks
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }  # the name may hold spaces; the fields after it do not
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
load() { cut -d' ' -f1 /proc/loadavg; }

# Waits for the process's first window, shows or minimises it.
window_of() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Prints the % of one core the process used over $seconds, after it settled.
measure() {
  local pid=$1 mode=$2 window before after
  window=$(window_of "$pid") || { echo "no window"; return 1; }
  if [ "$mode" = minimised ]; then
    xdotool windowminimize --sync "$window"
    xwininfo -id "$window" | grep -q IsUnMapped || { echo "not minimised"; return 1; }
  fi
  sleep "$settle"
  before=$(cpu_ticks "$pid") || return 1
  sleep "$seconds"
  after=$(cpu_ticks "$pid") || return 1
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

# The player starts with the file (which loads it) and is told to play over its
# media-player interface, on a session bus of its own.
run_orvanta() {
  local home="$work/home-$1-$RANDOM"
  mkdir -p "$home/Documents" "$home/runtime"
  chmod 700 "$home/runtime"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy dbus-run-session -- bash -c '
      "$1" "$2" >/dev/null 2>&1 &
      player=$!
      echo "$player" >"$3/pid"
      mpris() {
        dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.orvanta /org/mpris/MediaPlayer2 "$@" 2>/dev/null
      }
      status() { mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1"; }
      for _ in $(seq 300); do status Metadata | grep -q xesam:url && break; sleep 0.1; done
      mpris org.mpris.MediaPlayer2.Player.Play >/dev/null
      for _ in $(seq 100); do status PlaybackStatus | grep -q Playing && touch "$3/playing" && break; sleep 0.1; done
      wait "$player"' _ "$player" "$track" "$home" 2> >(grep -v "^dbus-daemon" >&2) &
  local session=$!
  for _ in $(seq 400); do [ -e "$home/playing" ] && break; sleep 0.1; done
  local pid
  pid=$(<"$home/pid")
  if [ -e "$home/playing" ]; then
    measure "$pid" "$1"
  else
    echo "not playing"
  fi
  kill "$pid" 2>/dev/null
  wait "$session" 2>/dev/null
}

run_mpv() {
  mpv --no-config --force-window=yes --ao=null --vo=x11 --really-quiet "$track" &
  local pid=$!
  measure "$pid" "$1"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

echo "CPU while playing ($seconds s each, % of one core; orvanta: SDL dummy driver," \
     "mpv: --ao=null --vo=x11 --force-window=yes; load average at the end of each figure)"
for round in $(seq "$rounds"); do
  for mode in shown minimised; do
    if [ "$have_mpv" = yes ]; then
      # Turns alternate which player goes first, so a drift in the machine's load
      # weighs on both alike.
      if [ $((round % 2)) = 1 ]; then
        own=$(run_orvanta "$mode"); own_load=$(load)
        peer=$(run_mpv "$mode"); peer_load=$(load)
      else
        peer=$(run_mpv "$mode"); peer_load=$(load)
        own=$(run_orvanta "$mode"); own_load=$(load)
      fi
      ratio=$(awk -v a="$own" -v b="$peer" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
      printf 'round %d %-9s orvanta %6s %% (load %s)   mpv %6s %% (load %s)   ratio %s\n' \
        "$round" "$mode" "$own" "$own_load" "$peer" "$peer_load" "$ratio"
    else
      own=$(run_orvanta "$mode"); own_load=$(load)
      printf 'round %d %-9s orvanta %6s %% (load %s)   mpv not installed\n' "$round" "$mode" "$own" "$own_load"
    fi
  done
done
