#!/bin/bash
# Whole process against whole process: our log decoding, import, inserts and
# exports beside gpsbabel and plain SQLite doing the same work; opening,
# removing from and undoing on big tracks beside plain SQLite; the raster map
# window's first paint beside gdal_translate. (The whole program opening a big
# project until its window is idle, beside other GPS programs, is
# compare_open.sh.) Run by hand (not by CI) after building the tree:
#
#   bench/compare.sh [BUILD_DIR]        (default: build)
#
# Each comparison runs PAIRS (default 5) interleaved A/B pairs, the order
# swapped every pair, and prints the medians of both sides, the median of the
# per-pair ratios (ours / peer) and the peak resident size of each side as
# the kernel counted it for that process alone, and the ratio of the peaks. On
# a loaded machine the ratios are what count.
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
CLI=$(realpath "$BUILD/bench/benchcli")
SQL=$(realpath "$BUILD/bench/sqliteinsert")
ROWS=$(realpath "$BUILD/bench/sqliterows")
TRACK=$(realpath "$BUILD/bench/track_bench")
RMAP=$(realpath "$BUILD/bench/rmapcli")
BABEL=$(command -v gpsbabel || true)
GDAL=$(command -v gdal_translate || true)
POINTS=${POINTS:-1000000}
[ -x "$CLI" ] && [ -x "$SQL" ] && [ -x "$ROWS" ] && [ -x "$TRACK" ] && [ -x "$RMAP" ] ||
  { echo "build the benchcli, sqliteinsert, sqliterows, track_bench and rmapcli targets first" >&2; exit 1; }
[ -n "$BABEL" ] || { echo "gpsbabel is not installed" >&2; exit 1; }
[ -n "$GDAL" ] || { echo "gdal_translate is not installed (gdal-bin)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# measure FILE -- PROG ARG...: appends "seconds maxrss_kib rc" to FILE.
measure() { "$CLI" measure "$@" || { echo "failed: ${*:3}" >&2; exit 1; }; }

# Fixtures, untimed.
"$CLI" log 16 log16.bin | cut -d' ' -f1 >log16.count
"$CLI" log 33 log33.bin >/dev/null
"$CLI" project "$POINTS" big.poi
"$CLI" project 0 empty.poi
"$CLI" export gpx big.poi input.gpx

# One run of a pair: its side's preparation (pair's PREP_A or PREP_B), then
# the timed run.
step() {
  case $1 in *.a) eval "$prepA" ;; *) eval "$prepB" ;; esac
  measure "$1" -- "${@:2}"
}

# pair NAME PREP_A PREP_B -- A... ++ B...: PREP_* run untimed before each run.
pair() {
  local name=$1 prepA=$2 prepB=$3
  shift 3
  interleave "$name" step "$@"
  row "$name" "$(printf '%9.2f s' "$(cut -d' ' -f1 "$name.a" | median)")" \
    "$(printf '%9.2f s' "$(cut -d' ' -f1 "$name.b" | median)")"
}

printf '%-22s %11s %11s %7s %13s %13s %7s\n' "work" "ours" "peer" "ratio" "ours peak" "peer peak" "peak r"
pair import16 'rm -rf imp imp.app' 'rm -f babel.gpx' -- "$CLI" import log16.bin imp \
  ++ "$BABEL" -t -i mtk-bin -f log16.bin -o gpx -F babel.gpx
# The floor of that import: plain SQLite writing its rows (a track point and a
# motion sample per fix) against the same peer.
pair import16_sqlite "cp empty.poi bare.poi" 'rm -f babel.gpx' -- "$SQL" bare.poi "$(cat log16.count)" \
  ++ "$BABEL" -t -i mtk-bin -f log16.bin -o gpx -F babel.gpx
pair decode16 : 'rm -f babel.gpx' -- "$CLI" decode log16.bin \
  ++ "$BABEL" -t -i mtk-bin -f log16.bin -o gpx -F babel.gpx
pair decode33 : 'rm -f babel.gpx' -- "$CLI" decode log33.bin \
  ++ "$BABEL" -t -i mtk-bin -f log33.bin -o gpx -F babel.gpx
pair insert "rm -f ins.poi" "cp empty.poi bare.poi" -- "$CLI" project "$POINTS" ins.poi \
  ++ "$SQL" bare.poi "$POINTS"
for f in gpx kml nmea csv; do
  case $f in csv) o=unicsv ;; *) o=$f ;; esac
  pair "export_$f" "rm -f out.$f" "rm -f babel.$f" -- "$CLI" export $f big.poi "out.$f" \
    ++ "$BABEL" -t -i gpx -f input.gpx -o $o -F "babel.$f"
done
d16=$(cut -d' ' -f1 decode16.a | median)
d33=$(cut -d' ' -f1 decode33.a | median)
printf 'decode 33 MiB / 16 MiB: %.2f (linear: about 2.06)\n' "$(awk "BEGIN {print $d33 / $d16}")"

# Big tracks: one saw-toothed track (1,000-point teeth, the hard case for the
# level of detail) of 250,000, 500,000 and 1,000,000 points.
# Goals: opening a project and asking its track for the points of a zoom that
# fits it, as a view does, within 2x plain SQLite reading the same rows, and
# growing linearly; removing 100,000 points (track_bench, in one process with
# the track command) growing linearly and within 2x SQLite deleting the same
# rows at 1,000,000; undoing it within 1 s at 1,000,000, at any zoom.
SIZES=${SIZES:-250000 500000 1000000}
for n in $SIZES; do
  "$CLI" project "$n" "teeth$n.poi" teeth
  pair "open_$((n / 1000))k" : : -- "$CLI" open "teeth$n.poi" 9 ++ "$ROWS" read "teeth$n.poi"
done
pair open_empty : : -- "$CLI" open empty.poi 9 ++ "$ROWS" read empty.poi

# The raster map window's first paint at its nearest-to-1:1 level (17) of a
# 20000 x 20000 JPEG map into 1280 x 800, written as PPM, beside
# gdal_translate cutting the same window out of the same picture to the same
# size and format. Goal: within 1.5x gdal's time and 2x its peak memory.
mkdir -p rmap
"$RMAP" make rmap
read -r wx wy ww wh <<<"$("$RMAP" window 17)"
pair rmap_first_paint "rm -f rmap.ppm" "rm -f gdal.ppm" -- "$RMAP" paint rmap 17 rmap.ppm \
  ++ "$GDAL" -q -of PNM -srcwin "$wx" "$wy" "$ww" "$wh" -outsize 1280 800 rmap/big.jpg gdal.ppm
printf '\n%-22s %11s %11s %11s %11s %11s\n' "track of" "remove" "undo z20" "undo z10" "levels" "sqlite del"
for n in $SIZES; do
  # One run per benchmark: the CSV report stops at a counter that only some
  # of its runs carry (the undo's "restored").
  for b in RemoveObject UndoRemoval BuildZoomLevels; do
    MIRELTA_BENCH_POINTS=$n "$TRACK" --benchmark_filter="$b" \
      --benchmark_repetitions="$PAIRS" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      grep '_median'
  done >"track$n.csv"
  rm -f "del$n"
  for ((i = 0; i < PAIRS; ++i)); do
    cp "teeth$n.poi" del.poi
    measure "del$n" -- "$ROWS" delete del.poi
  done
  ms() { grep "$1" "track$n.csv" | cut -d, -f3 | head -1; }
  printf '%-22s %9.0f ms %8.0f ms %8.0f ms %8.0f ms %8.0f ms\n' "$n points" "$(ms RemoveObject)" \
    "$(ms 'UndoRemoval/20')" "$(ms 'UndoRemoval/10')" "$(ms BuildZoomLevels)" \
    "$(cut -d' ' -f1 "del$n" | median | awk '{print $1 * 1000}')"
done
