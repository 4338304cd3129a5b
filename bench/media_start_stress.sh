#!/bin/bash
# The program started again and again under load on a project that holds a
# film, its Media List in front as soon as the window is up: the player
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
[ -x "$PROG" ] && [ -f "$PROBE" ] || { echo "build the mirelta and mirelta_e2eprobe targets first" >&2; exit 1; }
[ -n "$FFMPEG" ] || { echo "ffmpeg is needed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-media-start-XXXXXX")
BUSY=()
stop_busy() { for p in "${BUSY[@]}"; do kill "$p" 2>/dev/null || true; done; BUSY=(); }
trap 'stop_busy; rm -rf "$WORK"' EXIT
cd "$WORK"

# env for a run in folder $1 (settings, state, answers, documents).
run_env() {
  mkdir -p "$1/config" "$1/state"
  : >"$1/answers.txt"
  echo env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" MIRELTA_CONFIG_DIR="$1/config" MIRELTA_STATE_DIR="$1/state" \
    MIRELTA_ANSWERS="$1/answers.txt" XDG_DOCUMENTS_DIR="$1/Documents" PULSE_SERVER="unix:$WORK/no-sound-server"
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
