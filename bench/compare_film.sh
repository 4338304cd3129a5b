#!/bin/bash
# Whole process against whole process: a 1080p H.264 + AAC film, made here by
# ffmpeg, played from its start to its end through the program's media player
# (bench/filmCli.cpp: Qt offscreen, the picture painted scaled into a 960 x 540
# window) beside ffplay playing it into a window of the same size (SDL's dummy
# video driver: ffplay still converts and scales every picture into its
# window's frame buffer, as it would on a screen; -nodisp would skip that).
# Both play to one sound server of the script's own, pulseaudio with a null
# sink, as the tests' does. Run by hand (not by CI) after building the tree:
#
#   bench/compare_film.sh [BUILD_DIR]        (default: build)
#
# PAIRS (default 5) interleaved A/B pairs, the order swapped every pair.
# Prints, as compare.sh does, both sides' medians of wall and processor time
# (user + system of the whole process tree), the medians of the per-pair
# ratios (ours / ffplay) and the peaks, then the processor seconds per second
# of film of each side, and the pictures each side dropped (ours: what the
# player counts as it drops and what the picture widget did not paint, as
# filmcli tells at its end; ffplay: "fd=" of its status line). SECONDS_OF_FILM
# sets the film's length (30). Goal: ours at most 1.5x ffplay's processor
# time.
#
# With MIRELTA_BENCH_SMOKE=1 (the test bench_filmcli): a 2 s film of 320 x 180,
# one pair, no goal judged; only that both sides play it to its end. Either
# way, filmcli must first refuse a file of noise, saying so.
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
CLI=$(realpath "$BUILD/bench/benchcli")
FILM_CLI=$(realpath "$BUILD/bench/filmcli")
FFMPEG=$(command -v ffmpeg || true)
FFPLAY=$(command -v ffplay || true)
PULSE=$(command -v pulseaudio || true)
[ -x "$CLI" ] && [ -x "$FILM_CLI" ] || { echo "build the benchcli and filmcli targets first" >&2; exit 1; }
[ -n "$FFMPEG" ] && [ -n "$FFPLAY" ] && [ -n "$PULSE" ] || { echo "ffmpeg, ffplay and pulseaudio are needed" >&2; exit 1; }

if [ "${MIRELTA_BENCH_SMOKE:-0}" != 0 ]; then
  PAIRS=1 SECONDS_OF_FILM=2 SIZE=320x180 JUDGE_PAIRS=2
fi
PAIRS=${PAIRS:-5}
SECONDS_OF_FILM=${SECONDS_OF_FILM:-30}
SIZE=${SIZE:-1920x1080}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-film-XXXXXX")
SERVER=
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

# The film: moving pictures (a test pattern that scrolls), a tone; H.264 at
# 25 frames a second and AAC, in MP4.
"$FFMPEG" -v error -y -f lavfi -i "testsrc2=s=$SIZE:r=25:d=$SECONDS_OF_FILM" \
  -f lavfi -i "sine=f=440:r=48000:d=$SECONDS_OF_FILM" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 film.mp4

# The sound server both play to, in a home and runtime folder of its own.
mkdir -m 700 pulse
export XDG_RUNTIME_DIR=$WORK/pulse HOME=$WORK/pulse PULSE_SERVER=unix:$WORK/pulse/native
"$PULSE" --daemonize=no -n --load=module-null-sink "--load=module-native-protocol-unix socket=$WORK/pulse/native" \
  --exit-idle-time=-1 --use-pid-file=no --system=no >pulse/log 2>&1 &
SERVER=$!
for _ in $(seq 100); do
  [ -S pulse/native ] && break
  sleep 0.1
done
[ -S pulse/native ] || { echo "the sound server did not start" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=pulseaudio
# A film that does not load is said so, and filmcli exits 1 (no abort).
head -c 65536 /dev/urandom >noise.avi
rc=0
"$FILM_CLI" play noise.avi 320 180 2>noise.err || rc=$?
[ "$rc" = 1 ] && grep -q "cannot be played" noise.err || {
  cat noise.err >&2
  echo "filmcli on a film that does not load: exit $rc" >&2
  exit 1
}

measure() { "$CLI" measure "$@" || { echo "failed: ${*:3}" >&2; exit 1; }; }
# drops FILE: the pictures a run dropped, as the last of its figures in what
# it wrote to its standard error says ("dropped=" ours, "fd=" ffplay's).
drops() { tr '\r' '\n' <"$1" | sed -n 's/.*\(dropped\|fd\)= *\([0-9][0-9]*\).*/\2/p' | tail -1; }
step() {
  measure "$1" -- "${@:2}" 2>"$1.err" || { cat "$1.err" >&2; exit 1; }
  # benchcli writes the exit code third: a side that did not play is no figure.
  [ "$(tail -1 "$1" | cut -d' ' -f3)" = 0 ] || { cat "$1.err" >&2; echo "failed: ${*:2} (exit $(tail -1 "$1" | cut -d' ' -f3))" >&2; exit 1; }
  local dropped
  dropped=$(drops "$1.err")
  [ -n "$dropped" ] || { echo "no count of dropped pictures from: ${*:2}" >&2; exit 1; }
  echo "$dropped" >>"$1.drops"
}

header
interleave play step -- "$FILM_CLI" play film.mp4 960 540 \
  ++ "$FFPLAY" -loglevel error -stats -autoexit -x 960 -y 540 film.mp4
row play
printf '%-24s %s\n' "  pairs (ours/peer s)" "$(paste -d' ' play.a play.b | awk '{printf "%s/%s ", $4, $8}')"
printf '%-24s %8.3f s %8.3f s   (processor seconds per second of film: ours, ffplay)\n' "  per film second" \
  "$(awk -v s="$SECONDS_OF_FILM" '{print $4 / s}' play.a | median)" \
  "$(awk -v s="$SECONDS_OF_FILM" '{print $4 / s}' play.b | median)"
printf '%-24s %8s   %8s     (pictures dropped, median and most: ours, ffplay; of %d)\n' "  dropped" \
  "$(median <play.a.drops)/$(sort -g play.a.drops | tail -1)" "$(median <play.b.drops)/$(sort -g play.b.drops | tail -1)" \
  $((SECONDS_OF_FILM * 25))
goal "playing a 1080p film, ours / ffplay (processor time)" "$(ratio play 4)" 1.5
summary
