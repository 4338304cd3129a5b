#!/bin/bash
# The program started again and again under load on a project that holds a
# film, as a user starts it: on a screen (Xvfb, with openbox as its window
# manager) and with a sound server (pulseaudio with a null sink), both the
# script's own. Its Media List in front as soon as the window is up: the player
# loads the film at once and plays it past 5 s of its own clock while the
# dock settles, then the window is closed as the user closes it (the test
# probe, preloaded, does the clicks). Busy loops beside the runs hold the
# machine's load near LOAD. Counts the runs that ended by a signal (a
# crash), the hung ones, those that failed otherwise and those whose film
# did not play, and prints the counts. Run by hand (not by CI) after building
# the mirelta and mirelta_e2eprobe targets (a tree built with MIRELTA_TESTS):
#
#   bench/media_start_stress.sh [BUILD_DIR]        (default: build)
#
# STARTS (default 200) runs, JOBS (default 1) of them at once; LOAD (default
# 40): busy loops are started for what the machine's load lacks of it at the
# start; CAP (default 300) seconds before a run counts as hung. Each run
# starts with fresh settings and state. MIRELTA_BENCH_SMOKE=1 (the test
# bench_media_start): 2 runs and no busy loops, the runs only checked.
set -euo pipefail

BUILD=${1:-build}
STARTS=${STARTS:-200}
JOBS=${JOBS:-1}
LOAD=${LOAD:-40}
CAP=${CAP:-300}
if [ "${MIRELTA_BENCH_SMOKE:-0}" = 1 ]; then
  STARTS=2
  LOAD=0
fi
PROG=$(realpath "$BUILD/src/mirelta")
PROBE=$(realpath "$BUILD/tests/app/ui/libmirelta_e2eprobe.so" 2>/dev/null || true)
FFMPEG=$(command -v ffmpeg || true)
XVFB=$(command -v Xvfb || true)
WM=$(command -v openbox || true)
PULSE=$(command -v pulseaudio || true)
[ -x "$PROG" ] && [ -f "$PROBE" ] || { echo "build the mirelta and mirelta_e2eprobe targets first" >&2; exit 1; }
[ -n "$FFMPEG" ] && [ -n "$XVFB" ] && [ -n "$WM" ] && [ -n "$PULSE" ] ||
  { echo "ffmpeg, Xvfb, openbox and pulseaudio are needed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-media-start-XXXXXX")
BUSY=()
SERVERS=()
stop_busy() { for p in "${BUSY[@]}"; do kill "$p" 2>/dev/null || true; done; BUSY=(); }
stop_servers() { for p in "${SERVERS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done; SERVERS=(); }
trap 'stop_busy; stop_servers; rm -rf "$WORK"' EXIT
cd "$WORK"

# The screen: Xvfb picks a free display and writes its number; the window
# manager is up once it runs its start-up command.
mkdir -m 700 x pulse
"$XVFB" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>x/display >x/xvfb.log 2>&1 &
SERVERS+=($!)
for _ in $(seq 100); do
  [ -s x/display ] && break
  sleep 0.1
done
[ -s x/display ] || { echo "Xvfb gave no display" >&2; cat x/xvfb.log >&2; exit 1; }
DISPLAY=:$(head -1 x/display)
HOME=$WORK/x XDG_CONFIG_HOME=$WORK/x XDG_CACHE_HOME=$WORK/x DISPLAY=$DISPLAY \
  "$WM" --sm-disable --startup "touch $WORK/x/wm-ready" >x/wm.log 2>&1 &
SERVERS+=($!)
# The sound server, in a home and runtime folder of its own.
XDG_RUNTIME_DIR=$WORK/pulse HOME=$WORK/pulse "$PULSE" --daemonize=no -n --load=module-null-sink \
  "--load=module-native-protocol-unix socket=$WORK/pulse/native" --exit-idle-time=-1 --use-pid-file=no \
  --system=no >pulse/log 2>&1 &
SERVERS+=($!)
for _ in $(seq 100); do
  [ -e x/wm-ready ] && [ -S pulse/native ] && break
  sleep 0.1
done
[ -e x/wm-ready ] || { echo "the window manager did not start" >&2; cat x/wm.log >&2; exit 1; }
[ -S pulse/native ] || { echo "the sound server did not start" >&2; cat pulse/log >&2; exit 1; }

# env for a run in folder $1 (settings, state, answers, documents).
run_env() {
  mkdir -p "$1/config" "$1/state"
  : >"$1/answers.txt"
  echo env QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" MIRELTA_CONFIG_DIR="$1/config" MIRELTA_STATE_DIR="$1/state" \
    MIRELTA_ANSWERS="$1/answers.txt" XDG_DOCUMENTS_DIR="$1/Documents" PULSE_SERVER="unix:$WORK/pulse/native"
}

# The film (6 s of MJPEG pictures and PCM sound) and the project holding it,
# made and saved by the program from a play script (UTF-16LE with its mark).
"$FFMPEG" -y -v error -f lavfi -i testsrc=size=160x120:rate=10:duration=6 \
  -f lavfi -i sine=frequency=440:sample_rate=8000:duration=6 -c:v mjpeg -c:a pcm_s16le clip.avi
{
  printf '\xff\xfe'
  printf 'newProject( { "projectName" : "Film" } );\r\r\naddPhotoFromFiles( { "fileNameList" :  [ "%s" ]  } );\r\r\nexportProject( { "exportFileName" : "%s" , "projectName" : "Film" } );\r\r\nexitProg();\r\r\n' \
    "$WORK/clip.avi" "$WORK/Film.obm" | iconv -f UTF-8 -t UTF-16LE
} >make.cmd
# shellcheck disable=SC2046
$(run_env "$WORK/make") "$PROG" "-play:$WORK/make.cmd" >make.log 2>&1 || { echo "the project could not be made" >&2; exit 1; }
[ -f Film.obm ] || { echo "the project was not saved" >&2; exit 1; }

# One run: "<n> <exit code> <played: 1 or 0>" in results.
start() {
  local dir=$WORK/run$1 rc=0
  # shellcheck disable=SC2046
  timeout --kill-after=10 "$CAP" $(run_env "$dir") LD_PRELOAD="$PROBE" MIRELTA_PROBE_OUT="$dir/probe.txt" \
    MIRELTA_PROBE_FRONT=dlg_301 MIRELTA_PROBE_PLAY_MS=5000 "$PROG" "$WORK/Film.obm" >"$dir.log" 2>&1 || rc=$?
  local played=0
  grep -q '^played' "$dir/probe.txt" 2>/dev/null && played=1
  echo "$1 $rc $played" >>results
  [ "$rc" -gt 128 ] && [ "$rc" -ne 137 ] && cp "$dir.log" "crash$1.log"
  rm -rf "$dir"
}

have=$(awk '{printf "%d", $1}' /proc/loadavg)
for ((i = 0; i < LOAD - have; ++i)); do
  (while :; do :; done) &
  BUSY+=($!)
done
echo "load at the start $(cut -d' ' -f1 /proc/loadavg); ${#BUSY[@]} busy loops; $STARTS runs, $JOBS at once"
: >results
loads=()
for ((n = 1; n <= STARTS; n += JOBS)); do
  runs=()
  for ((j = n; j < n + JOBS && j <= STARTS; ++j)); do
    start "$j" &
    runs+=($!)
  done
  wait "${runs[@]}"
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
done
stop_busy

crashes=$(awk '$2 > 128 && $2 != 137' results | wc -l)
hung=$(awk '$2 == 124 || $2 == 137' results | wc -l)
failed=$(awk '$2 != 0 && $2 <= 128 && $2 != 124' results | wc -l)
silent=$(awk '$2 == 0 && $3 == 0' results | wc -l)
printf 'load during the runs: %s .. %s\n' "$(printf '%s\n' "${loads[@]}" | sort -n | head -1)" \
  "$(printf '%s\n' "${loads[@]}" | sort -n | tail -1)"
printf '%d runs: %d crashed (ended by a signal), %d hung, %d failed, %d ended without playing the film\n' \
  "$(wc -l <results)" "$crashes" "$hung" "$failed" "$silent"
for f in crash*.log; do [ -e "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
[ "$crashes" -eq 0 ] && [ "$hung" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$silent" -eq 0 ]
