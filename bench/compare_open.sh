#!/bin/bash
# Whole program against whole program: the mirelta program opening a project
# archive holding one big saw-toothed track (1,000-point teeth) until its
# window is idle, beside the same program opening an empty project and
# smaller ones, and beside QMapShack and GpsPrune opening the same track as
# GPX. All three draw to one virtual X screen (Xvfb), one program at a time.
# Run by hand (not by CI) after building the tree and running bench/setup
# (the peers, Xvfb and xdotool):
#
#   bench/compare_open.sh [BUILD_DIR]        (default: build)
#
# Kept apart from compare.sh: a peer's run takes up to minutes.
#
# Until idle, the same for every program (benchcli idle): the processor time
# of the program's whole process tree is read every 50 ms; a read that finds
# it advanced is busy when the tree used more than 10 % of one core over the
# last 0.5 s (all three programs wake at rest for a few clock ticks a second),
# and the run is idle once it was not busy for 2 s after a window showed on
# the screen. The time is from the start to the last busy read; the peak is
# the sum of the tree's processes' peak resident sizes (ours: the program and
# the browser engine's processes; GpsPrune: its launcher shell and Java). A
# run that is not idle within CAP seconds (default 300) counts as CAP and is
# marked.
# Every run starts with a fresh home, settings and state folder.
#
# PAIRS (default 3) interleaved A/B pairs, the order swapped every pair;
# prints the medians, the median of the per-pair ratios and the peaks, as
# compare.sh does. SIZES are the track sizes of ours (default 250000 500000
# 1000000); POINTS the size the peers open (default 1000000).
#
# Goals: our open of 1,000,000 points at most 3 s above the empty project;
# the time above the empty project growing no faster than the point count
# (250,000 -> 1,000,000: at most 4x); ours beside the two peers.
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-3}
CAP=${CAP:-300}
SIZES=${SIZES:-250000 500000 1000000}
POINTS=${POINTS:-1000000}
CLI=$(realpath "$BUILD/bench/benchcli")
PROG=$(realpath "$BUILD/src/mirelta")
ENV=$(command -v env)
QMS=$(command -v qmapshack || true)
PRUNE=$(command -v gpsprune || true)
XVFB=$(command -v Xvfb || true)
[ -x "$CLI" ] && [ -x "$PROG" ] || { echo "build the benchcli and mirelta targets first" >&2; exit 1; }
[ -n "$QMS" ] && [ -n "$PRUNE" ] && [ -n "$XVFB" ] && command -v xdotool >/dev/null ||
  { echo "qmapshack, gpsprune, Xvfb and xdotool are needed: run bench/setup" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-open-XXXXXX")
XPID=
trap '[ -z "$XPID" ] || kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"

# A screen of its own: every window on it belongs to the program being timed.
"$XVFB" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>display 2>xvfb.log &
XPID=$!
for ((i = 0; i < 100; ++i)); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat display)
export DISPLAY
READY="xdotool search --onlyvisible --name ."

# Fixtures, untimed: the projects as archives packed by the project manager,
# the peers' track written by our GPX export of the same project.
for n in 0 1000 $SIZES $POINTS; do
  [ -f "teeth$n.poi" ] && continue
  "$CLI" project "$n" "teeth$n.poi" teeth
  "$CLI" archive "teeth$n.poi" "open$n.obm"
done
"$CLI" export gpx "teeth$POINTS.poi" track.gpx

# A fresh home with the program's settings, state and answers folders.
HOME_DIR=$WORK/home
fresh() { rm -rf "$HOME_DIR" && mkdir -p "$HOME_DIR/config" "$HOME_DIR/state" && : >"$HOME_DIR/answers.txt"; }
ours=("$ENV" HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
  XDG_CACHE_HOME="$HOME_DIR/.cache" MIRELTA_CONFIG_DIR="$HOME_DIR/config" MIRELTA_STATE_DIR="$HOME_DIR/state"
  MIRELTA_ANSWERS="$HOME_DIR/answers.txt" XDG_DOCUMENTS_DIR="$HOME_DIR/Documents" "$PROG")
# QMapShack's help browser (Qt WebEngine) refuses to run as root with its sandbox.
peer=("$ENV" HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
  XDG_CACHE_HOME="$HOME_DIR/.cache" QTWEBENGINE_DISABLE_SANDBOX=1)

# idle FILE -- PROG ARG...: appends "seconds peak_kib rc" to FILE; rc 124 is a
# run that hit the cap.
idle() {
  local rc=0
  "$CLI" idle "$1" "$CAP" "$READY" "${@:2}" 2>>programs.log || rc=$?
  [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ] || { echo "failed ($rc): ${*:3}" >&2; exit 1; }
}

# A side's median time, marked ">" when a run of it hit the cap.
side() {
  local t
  t=$(cut -d' ' -f1 "$1" | median)
  if awk '$3 == 124 {f = 1} END {exit !f}' "$1"; then
    printf '> %7.2f s' "$t"
  else
    printf '%9.2f s' "$t"
  fi
}

# One run, from a fresh home.
step() {
  fresh
  idle "$1" -- "${@:2}"
}

# pair NAME -- A... ++ B...
pair() {
  local name=$1
  interleave "$name" step "${@:2}"
  row "$name" "$(side "$name.a")" "$(side "$name.b")"
}
# The median of the per-pair differences A - B of a pair run before.
above() { paste -d' ' "$1.a" "$1.b" | awk '{print $1 - $4}' | median; }

printf '%-22s %11s %11s %7s %13s %13s %7s\n' "open until idle" "ours" "peer" "ratio" "ours peak" "peer peak" "peak r"
# Ours beside ours opening the empty project: the time the track adds.
for n in 1000 $SIZES; do
  pair "open_$((n / 1000))k_vs_empty" -- "${ours[@]}" "$WORK/open$n.obm" ++ "${ours[@]}" "$WORK/open0.obm"
done
k=$((POINTS / 1000))
pair "open_${k}k_vs_qmapshack" -- "${ours[@]}" "$WORK/open$POINTS.obm" ++ "${peer[@]}" "$QMS" "$WORK/track.gpx"
pair "open_${k}k_vs_gpsprune" -- "${ours[@]}" "$WORK/open$POINTS.obm" ++ "${peer[@]}" "$PRUNE" "$WORK/track.gpx"

printf '\n%-22s %13s\n' "ours above empty" "time"
for n in 1000 $SIZES; do
  printf '%-22s %11.2f s\n' "$n points" "$(above "open_$((n / 1000))k_vs_empty")"
done
read -ra sizes <<<"$SIZES"
first=${sizes[0]}
last=${sizes[-1]}
lo=$(above "open_$((first / 1000))k_vs_empty")
hi=$(above "open_$((last / 1000))k_vs_empty")
printf 'above empty, %d / %d points: %.2f (linear: %.2f)\n' "$last" "$first" \
  "$(awk "BEGIN {print $hi / ($lo > 0.01 ? $lo : 0.01)}")" "$(awk "BEGIN {print $last / $first}")"
printf 'goal: %d points at most 3 s above empty: %s\n' "$last" \
  "$(awk "BEGIN {print ($hi <= 3 ? \"met\" : \"missed\")}")"
if grep -q ' 124$' ./*.a ./*.b 2>/dev/null; then
  echo "> : a run hit the cap of $CAP s; the median counts it as $CAP s"
fi
