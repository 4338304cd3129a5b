#!/bin/bash
# Whole program against whole program: the mirelta program opening a project
# archive holding one big saw-toothed track (1,000-point teeth) on its "Track
# Editor" page until its window is idle, beside the same program opening an empty project and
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
# it advanced is busy when the tree used more than 25 % of one core over the
# last second (all three programs wake at rest; QMapShack keeps ticking at
# 8-9 % of a core for minutes after its load, which a 10 % rule over 0.5 s
# took for work whenever two wake-ups met), and the run is idle once it was
# not busy for 2 s after a window showed on the screen. The time is from the
# start to the last busy read, the processor time is the tree's (user +
# system, ended processes included) up to that read; the peak is the sum of
# the tree's processes' peak resident sizes (ours: the program and the
# browser engine's processes; GpsPrune: its launcher shell and Java). A run
# that is not idle within CAP seconds (default 300) counts as CAP and is
# marked. The program is then asked to close its windows (xclose, as a
# window manager's close button), SIGTERM follows after 10 s and SIGKILL
# only after that; programs.log says when a signal was needed.
# Every run starts with a fresh home, settings, state and temporary folder
# (TMPDIR), all removed after it; leftovers.log names what a run left in its
# temporary folder (ours keeps its "TXT" scratch-name marker there by design,
# Qt its runtime folder when XDG_RUNTIME_DIR is unset).
#
# PAIRS (default 3) interleaved A/B pairs, the order swapped every pair;
# prints the medians, the median of the per-pair ratios and the peaks, as
# compare.sh does. SIZES are the track sizes of ours (default 250000 500000
# 1000000); POINTS the size the peers open (default 1000000). PEERS=0 leaves
# the peers out (a run of ours alone, for how the open grows: SIZES="1000000
# 4000000" GROWTH=4.5 PEERS=0).
#
# Goals: our open of 1,000,000 points at most 3 s above the empty project;
# the time above the empty project growing no faster than the point count
# (250,000 -> 1,000,000: at most 4x; GROWTH sets another limit, as 4.5 from
# 1,000,000 to 4,000,000); ours beside the two peers. Wall time
# above the empty project is a difference of two noisy runs: the processor
# time above it is printed beside it.
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-3}
CAP=${CAP:-300}
PEERS=${PEERS:-1}
SIZES=${SIZES:-250000 500000 1000000}
POINTS=${POINTS:-1000000}
CLI=$(realpath "$BUILD/bench/benchcli")
XCLOSE=$(realpath "$BUILD/bench/xclose" 2>/dev/null || true)
PROG=$(realpath "$BUILD/src/mirelta")
ENV=$(command -v env)
QMS=$(command -v qmapshack || true)
PRUNE=$(command -v gpsprune || true)
XVFB=$(command -v Xvfb || true)
[ -x "$CLI" ] && [ -x "$PROG" ] || { echo "build the benchcli and mirelta targets first" >&2; exit 1; }
{ [ "$PEERS" = 0 ] || { [ -n "$QMS" ] && [ -n "$PRUNE" ]; }; } && [ -n "$XVFB" ] && command -v xdotool >/dev/null && [ -x "$XCLOSE" ] ||
  { echo "qmapshack, gpsprune, Xvfb, xdotool and the xclose target (Xlib headers) are needed:" \
    "run bench/setup, then build xclose" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-open-XXXXXX")
XPID=
trap '[ -z "$XPID" ] || { kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; }; rm -rf "$WORK"' EXIT
cd "$WORK"

# A screen of its own: every window on it belongs to the program being timed.
"$XVFB" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>display 2>xvfb.log &
XPID=$!
for ((i = 0; i < 100; ++i)); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat display)
export DISPLAY
READY="xdotool search --onlyvisible --name ."
# Ours opens on its web map page, offline a blank page: it is ready once its
# title names the opened project, and is then put on its "Track Editor" page
# (the second tab of the main pane, at the same place in the 1200 x 800
# window of every fresh run), where the raster view draws the track over the
# world map, as the peers draw theirs.
READY_OURS='w=$(xdotool search --onlyvisible --name " - Mirelta$" | head -1) && [ -n "$w" ] &&
  xdotool mousemove --window "$w" 145 78 click 1'

# Fixtures, untimed: the projects as archives packed by the project manager,
# the peers' track written by our GPX export of the same project.
for n in 0 1000 $SIZES $POINTS; do
  [ -f "teeth$n.poi" ] && continue
  "$CLI" project "$n" "teeth$n.poi" teeth
  "$CLI" archive "teeth$n.poi" "open$n.obm"
done
[ "$PEERS" = 0 ] || "$CLI" export gpx "teeth$POINTS.poi" track.gpx

# A fresh home with the program's settings, state and answers folders.
HOME_DIR=$WORK/home
fresh() { rm -rf "$HOME_DIR" && mkdir -p "$HOME_DIR/config" "$HOME_DIR/state" "$HOME_DIR/tmp" && : >"$HOME_DIR/answers.txt"; }
ours=("$ENV" HOME="$HOME_DIR" TMPDIR="$HOME_DIR/tmp" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
  XDG_CACHE_HOME="$HOME_DIR/.cache" MIRELTA_CONFIG_DIR="$HOME_DIR/config" MIRELTA_STATE_DIR="$HOME_DIR/state"
  MIRELTA_ANSWERS="$HOME_DIR/answers.txt" XDG_DOCUMENTS_DIR="$HOME_DIR/Documents" "$PROG")
# QMapShack's help browser (Qt WebEngine) refuses to run as root with its sandbox.
peer=("$ENV" HOME="$HOME_DIR" TMPDIR="$HOME_DIR/tmp" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
  XDG_CACHE_HOME="$HOME_DIR/.cache" QTWEBENGINE_DISABLE_SANDBOX=1)

# idle FILE -- PROG ARG...: appends "seconds peak_kib rc cpu_seconds" to FILE;
# rc 124 is a run that hit the cap.
idle() {
  local rc=0 ready=$READY
  [[ " ${*:3} " != *" $PROG "* ]] || ready=$READY_OURS
  "$CLI" idle "$1" "$CAP" "$ready" "$XCLOSE" "${@:2}" 2>>programs.log || rc=$?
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

# One run, from a fresh home, which goes afterwards.
step() {
  fresh
  idle "$1" -- "${@:2}"
  printf '%s %s\n' "$1" "$(find "$HOME_DIR/tmp" -mindepth 1 -maxdepth 1 -printf '%f ')" >>leftovers.log
  rm -rf "$HOME_DIR"
}

# pair NAME -- A... ++ B...
pair() {
  local name=$1
  interleave "$name" step "${@:2}"
  row "$name" "$(side "$name.a")" "$(side "$name.b")"
}
# above NAME [N]: the median of the per-pair differences A - B of column N
# (1 wall, 4 processor time) of a pair run before.
above() { paste -d' ' "$1.a" "$1.b" | awk -v c="${2:-1}" '{print $c - $(c + 4)}' | median; }

header
# Ours beside ours opening the empty project: the time the track adds.
for n in 1000 $SIZES; do
  pair "open_$((n / 1000))k_vs_empty" -- "${ours[@]}" "$WORK/open$n.obm" ++ "${ours[@]}" "$WORK/open0.obm"
done
k=$((POINTS / 1000))
if [ "$PEERS" != 0 ]; then
  pair "open_${k}k_vs_qmapshack" -- "${ours[@]}" "$WORK/open$POINTS.obm" ++ "${peer[@]}" "$QMS" "$WORK/track.gpx"
  pair "open_${k}k_vs_gpsprune" -- "${ours[@]}" "$WORK/open$POINTS.obm" ++ "${peer[@]}" "$PRUNE" "$WORK/track.gpx"
fi

printf '\n%-22s %11s %11s\n' "ours above empty" "wall" "cpu"
for n in 1000 $SIZES; do
  printf '%-22s %9.2f s %9.2f s\n' "$n points" "$(above "open_$((n / 1000))k_vs_empty")" \
    "$(above "open_$((n / 1000))k_vs_empty" 4)"
done
read -ra sizes <<<"$SIZES"
first=${sizes[0]}
last=${sizes[-1]}
goal "open $last points, wall s above empty" "$(above "open_$((last / 1000))k_vs_empty")" 3
goal "open $last points, cpu s above empty (beside the wall goal)" "$(above "open_$((last / 1000))k_vs_empty" 4)" 3
for c in 1 4; do
  lo=$(above "open_$((first / 1000))k_vs_empty" $c)
  hi=$(above "open_$((last / 1000))k_vs_empty" $c)
  what=wall
  [ "$c" = 4 ] && what=cpu
  # A difference under 0.1 s is below what three loaded pairs can tell.
  if awk "BEGIN {exit !($lo < 0.1)}"; then
    printf '%-58s %9s (%.2f s above empty at %d points: below the noise)\n' \
      "above empty, $what, $last / $first points" "not judged" "$lo" "$first" >>goals.log
  else
    goal "above empty, $what, $last / $first points (linear: $((last / first)))" \
      "$(awk "BEGIN {print $hi / $lo}")" "${GROWTH:-$((last / first))}"
  fi
done
if grep -q ' 124 ' ./*.a ./*.b 2>/dev/null; then
  echo "> : a run hit the cap of $CAP s; the median counts it as $CAP s"
fi
printf 'of %d runs: %d did not close when asked and got SIGTERM, %d then SIGKILL\n' "$(wc -l <leftovers.log)" \
  "$(grep -c 'sending SIGTERM' programs.log || true)" "$(grep -c 'sending SIGKILL' programs.log || true)"
printf 'left in the runs'"'"' TMPDIR (removed with it), runs: %s\n' \
  "$(cut -d' ' -f2- leftovers.log | tr ' ' '\n' | sed -e '/^$/d' -e 's/^TXT.\{6\}$/TXTXXXXXX/' | sort | uniq -c |
    awk '{printf "%s %s, ", $2, $1}')"
summary
