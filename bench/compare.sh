#!/bin/bash
# Whole process against whole process, each pair doing the same work: our log
# decoding, import, inserts and exports beside gpsbabel and plain SQLite;
# opening, removing from and undoing on big tracks beside plain SQLite; the
# raster map window's first paint beside gdal_translate. (The whole program
# opening a big project until its window is idle, beside other GPS programs,
# is compare_open.sh.) Run by hand (not by CI) after building the tree:
#
#   bench/compare.sh [BUILD_DIR]        (default: build)
#
# Each comparison runs PAIRS (default 5) interleaved A/B pairs, the order
# swapped every pair, and prints the medians of both sides' wall time and
# processor time (user + system of the whole process tree), the medians of
# the per-pair ratios (ours / peer) of both, the peak resident size of each
# side as the kernel counted it, and the ratio of the peaks. On a loaded
# machine the ratios, and the processor-time ratio first, are what count.
# Every goal is printed with met or NOT MET, and again at the end with the
# machine's load during the runs.
#
# POINTS (default 1,000,000) is the size of the insert and the exports; SIZES
# (default 250,000 500,000 1,000,000) those of the open, the removal and the
# undo, whose goals are stated at the largest.
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
CLI=$(realpath "$BUILD/bench/benchcli")
SQL=$(realpath "$BUILD/bench/sqliteinsert")
ROWS=$(realpath "$BUILD/bench/sqliterows")
RMAP=$(realpath "$BUILD/bench/rmapcli")
BABEL=$(command -v gpsbabel || true)
GDAL=$(command -v gdal_translate || true)
POINTS=${POINTS:-1000000}
SIZES=${SIZES:-250000 500000 1000000}
[ -x "$CLI" ] && [ -x "$SQL" ] && [ -x "$ROWS" ] && [ -x "$RMAP" ] ||
  { echo "build the benchcli, sqliteinsert, sqliterows and rmapcli targets first" >&2; exit 1; }
[ -n "$BABEL" ] || { echo "gpsbabel is not installed" >&2; exit 1; }
[ -n "$GDAL" ] || { echo "gdal_translate is not installed (gdal-bin)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# measure FILE -- PROG ARG...: appends "seconds maxrss_kib rc cpu_seconds" to FILE.
measure() { "$CLI" measure "$@" || { echo "failed: ${*:3}" >&2; exit 1; }; }
mib() { awk "BEGIN {printf \"%.1f\", $(stat -c %s "$1") / 1048576}"; }

# Fixtures, untimed.
"$CLI" log 16 log16.bin | cut -d' ' -f1 >log16.count
"$CLI" log 33 log33.bin >/dev/null
"$CLI" project "$POINTS" big.poi
"$CLI" project 0 empty.poi
"$CLI" export gpx big.poi input.gpx
# gpsbabel writes a VTG sentence only for a point with course or speed and a
# GSA one only for a 3D fix: the same track as GPX 1.0 with those fields, so
# that it writes four sentences a point as ours does.
sed -e 's|http://www.topografix.com/GPX/1/1" version="1.1"|http://www.topografix.com/GPX/1/0" version="1.0"|' \
  -e 's|^\(<time>[^<]*</time>\)|\1<course>45.0</course><speed>8.3</speed><fix>3d</fix><sat>8</sat>|' \
  input.gpx >input10.gpx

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
  row "$name"
}

header
# Decoding alone: gpsbabel without an output reads the log into its own
# list of points, as ours decodes into its buffer.
pair decode16 : : -- "$CLI" decode log16.bin ++ "$BABEL" -t -i mtk-bin -f log16.bin
pair decode33 : : -- "$CLI" decode log33.bin ++ "$BABEL" -t -i mtk-bin -f log33.bin
printf '  decode 33 MiB / 16 MiB, ours: wall %.2f, cpu %.2f (linear: about 2.06)\n' \
  "$(awk "BEGIN {print $(col decode33.a 1) / $(col decode16.a 1)}")" \
  "$(awk "BEGIN {print $(col decode33.a 4) / $(col decode16.a 4)}")"
# Decode, import into a new project and save, beside gpsbabel decoding and
# writing GPX (the goal's peer), and beside its floor: plain SQLite writing
# the import's rows (a track point and a motion sample per fix).
pair import16_vs_gpsbabel 'rm -rf imp imp.app' 'rm -f babel.gpx' -- "$CLI" import log16.bin imp \
  ++ "$BABEL" -t -i mtk-bin -f log16.bin -o gpx -F babel.gpx
pair import16_vs_sqlite 'rm -rf imp imp.app' 'cp empty.poi bare.poi' -- "$CLI" import log16.bin imp \
  ++ "$SQL" bare.poi "$(cat log16.count)"
pair "insert_$((POINTS / 1000))k" "rm -f ins.poi" "cp empty.poi bare.poi" -- "$CLI" project "$POINTS" ins.poi \
  ++ "$SQL" bare.poi "$POINTS"
# Exports of the same track: gpsbabel's KML without a placemark per point
# (ours writes none), its NMEA with four sentences a point (RMC GGA VTG GSA;
# ours RMC GGA GLL GSA). The output sizes show the work is alike.
for f in gpx kml nmea csv; do
  in=input.gpx
  case $f in
  csv) o=unicsv ;;
  kml) o=kml,points=0 ;;
  nmea) o=nmea,gprmc=1,gpgga=1,gpvtg=1,gpgsa=1 in=input10.gpx ;;
  *) o=$f ;;
  esac
  pair "export_$f" "rm -f out.$f" "rm -f babel.$f" -- "$CLI" export $f big.poi "out.$f" \
    ++ "$BABEL" -t -i gpx -f "$in" -o "$o" -F "babel.$f"
  printf '  output: ours %s MiB, gpsbabel %s MiB (-o %s, from %s MiB of GPX)\n' "$(mib "out.$f")" \
    "$(mib "babel.$f")" "$o" "$(mib "$in")"
done

# Big tracks: one saw-toothed track (1,000-point teeth, the hard case for the
# level of detail) of each of SIZES points. Opening the project and asking
# its track for the points of a zoom that fits it, as a view does, beside
# plain SQLite reading the same rows.
for n in $SIZES; do
  "$CLI" project "$n" "teeth$n.poi" teeth
  pair "open_$((n / 1000))k" : : -- "$CLI" open "teeth$n.poi" 9 ++ "$ROWS" read "teeth$n.poi"
done
pair open_empty : : -- "$CLI" open empty.poi 9 ++ "$ROWS" read empty.poi

# The raster map window's first paint at its nearest-to-1:1 level (17) of a
# 20000 x 20000 JPEG map into 1280 x 800, written as PPM, beside
# gdal_translate cutting the same window out of the same picture to the same
# size and format.
mkdir -p rmap
"$RMAP" make rmap
read -r wx wy ww wh <<<"$("$RMAP" window 17)"
pair rmap_first_paint "rm -f rmap.ppm" "rm -f gdal.ppm" -- "$RMAP" paint rmap 17 rmap.ppm \
  ++ "$GDAL" -q -of PNM -srcwin "$wx" "$wy" "$ww" "$wh" -outsize 1280 800 rmap/big.jpg gdal.ppm

# Removing every tenth point from the second on (100,000 at most) with the
# track command at zoom 20 (only the chosen points go), and that removal
# undone, each a whole process that opens the project, edits, saves and
# closes, beside plain SQLite deleting the same rows (and putting them back)
# in a whole process. At zoom 10 a removed point takes the points hidden
# around it along (nearly the whole track): ours alone. The edit step also
# notes the removal's and the undo's own time, as the user waits for them.
for n in $SIZES; do
  "$CLI" workspace "teeth$n.poi" "ws$n"
  k=$(((n - 2) / 10 + 1))
  ((k <= 100000)) || k=100000
  name="remove_$((k / 1000))k_of_$((n / 1000))k"
  prep="rm -rf wsrun wsrun.app && cp -r ws$n wsrun"
  pair "$name" "$prep" "cp teeth$n.poi del.poi" -- "$CLI" edit wsrun 20 remove "edit20_$n.fig" \
    ++ "$ROWS" delete del.poi
  pair "undo_$((k / 1000))k_of_$((n / 1000))k" "$prep" "cp teeth$n.poi del.poi" -- \
    "$CLI" edit wsrun 20 undo "undo20_$n.fig" ++ "$ROWS" undo del.poi
  rm -f "undo10_$n.run"
  for ((i = 0; i < PAIRS; ++i)); do
    eval "$prep"
    measure "undo10_$n.run" -- "$CLI" edit wsrun 10 undo "undo10_$n.fig"
  done
  printf '%-24s %9.2f s %11s %6s %8.2f s %10s %6s %9d\n' "undo_z10_of_$((n / 1000))k" "$(col "undo10_$n.run" 1)" \
    - - "$(col "undo10_$n.run" 4)" - - $(($(peak "undo10_$n.run") / 1024))
  taken=$(cut -d' ' -f1 "edit20_$n.fig" | sort -u)
  [ "$taken" = "$k" ] || echo "  the removal at zoom 20 took $taken points, not $k" >&2
  rm -rf wsrun wsrun.app "ws$n" "ws$n.app"
done

printf '\n%-24s %9s %11s %11s %11s %13s\n' "in process, track of" "removed" "removal" "undo z20" "undo z10" \
  "z10 removed"
infig() { cut -d' ' -f"$2" "$1" | median | awk '{printf "%.0f", $1 * 1000}'; }
for n in $SIZES; do
  printf '%-24s %9d %8s ms %8s ms %8s ms %13d\n' "$n points" "$(cut -d' ' -f1 "edit20_$n.fig" | head -1)" \
    "$(infig "edit20_$n.fig" 2)" "$(infig "undo20_$n.fig" 3)" "$(infig "undo10_$n.fig" 3)" \
    "$(cut -d' ' -f1 "undo10_$n.fig" | head -1)"
done

# The goals.
read -ra sizes <<<"$SIZES"
first=${sizes[0]}
last=${sizes[-1]}
grow=$(awk "BEGIN {print $last / $first}")
kl=$(((last - 2) / 10 + 1))
((kl <= 100000)) || kl=100000
lastEdit="$((kl / 1000))k_of_$((last / 1000))k"
goal_either "decode+import+save 16 MiB log: / gpsbabel, or / SQLite floor" "$(ratio import16_vs_gpsbabel 1)" 0.6 \
  "$(ratio import16_vs_sqlite 1)" 1.2
goal "insert $POINTS points / SQLite (wall)" "$(ratio "insert_$((POINTS / 1000))k" 1)" 1.15
for n in $SIZES; do
  goal "open $n points and ask zoom 9 / SQLite reading the rows" "$(ratio "open_$((n / 1000))k" 1)" 2
done
# Linear: our time grows at most 1.25x as fast as the points.
goal "open, ours $last / $first points, over linear" \
  "$(awk "BEGIN {print $(col "open_$((last / 1000))k.a" 1) / $(col "open_$((first / 1000))k.a" 1) / $grow}")" 1.25
goal "raster first paint / gdal_translate (wall)" "$(ratio rmap_first_paint 1)" 1.5
goal "raster first paint peak memory / gdal_translate" \
  "$(awk "BEGIN {print $(peak rmap_first_paint.a) / $(peak rmap_first_paint.b)}")" 2
goal "remove $lastEdit (whole process) / SQLite" "$(ratio "remove_$lastEdit" 1)" 2
goal "removal in process, $last / $first points, over linear" \
  "$(awk "BEGIN {print $(col "edit20_$last.fig" 2) / $(col "edit20_$first.fig" 2) / $grow}")" 1.25
goal "undo at zoom 20 of $last points, in process, s" "$(col "undo20_$last.fig" 3)" 1
goal "undo at zoom 10 of $last points, in process, s" "$(col "undo10_$last.fig" 3)" 1
summary
