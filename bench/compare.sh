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
# side as the kernel counted it, and the ratio of the peaks. The goals are
# judged on processor time, which a loaded machine disturbs least, and only
# with five pairs or more (fewer print "not judged"); each goal is printed
# under the row it judges, and all of them again at the end with the
# machine's load during the runs.
#
# The floors do the same work as ours: the import's floor decodes the log
# with our decoder, then plain SQLite inserts the rows; the removal's and the
# undo's floor is plain SQLite making the row changes that our removal made
# (read from our result: sqliterows marks the same rows free, links the same
# points and writes the counts; its result holds the same rows as ours).
#
# POINTS (default 1,000,000) is the size of the exports, INSERT (default
# 500,000) that of the insert; SIZES (default 250,000 500,000 1,000,000)
# those of the open, the removal and the undo, whose goals are stated at the
# smallest (the in-process removal and undo) and at the largest (the whole
# process).
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
JUDGE_PAIRS=5
CLI=$(realpath "$BUILD/bench/benchcli")
SQL=$(realpath "$BUILD/bench/sqliteinsert")
ROWS=$(realpath "$BUILD/bench/sqliterows")
RMAP=$(realpath "$BUILD/bench/rmapcli")
BABEL=$(command -v gpsbabel || true)
GDAL=$(command -v gdal_translate || true)
POINTS=${POINTS:-1000000}
INSERT=${INSERT:-500000}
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
# writing GPX (the goal's peer), and beside its floor: our decoding, then
# plain SQLite writing the import's rows (a track point and a motion sample
# per fix), one process after the other (the shell's processor time holds
# both).
pair import16_vs_gpsbabel 'rm -rf imp imp.app' 'rm -f babel.gpx' -- "$CLI" import log16.bin imp \
  ++ "$BABEL" -t -i mtk-bin -f log16.bin -o gpx -F babel.gpx
pair import16_vs_floor 'rm -rf imp imp.app' 'cp empty.poi bare.poi' -- "$CLI" import log16.bin imp \
  ++ /bin/sh -c "\"$CLI\" decode log16.bin && \"$SQL\" bare.poi $(cat log16.count)"
goal_either "decode+import+save 16 MiB log: / gpsbabel, or / decode+SQLite floor" \
  "$(ratio import16_vs_gpsbabel 4)" 0.6 "$(ratio import16_vs_floor 4)" 1.2
pair "insert_$((INSERT / 1000))k" "rm -f ins.poi" "cp empty.poi bare.poi" -- "$CLI" project "$INSERT" ins.poi \
  ++ "$SQL" bare.poi "$INSERT"
goal "insert $INSERT points / SQLite" "$(ratio "insert_$((INSERT / 1000))k" 4)" 1.3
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
  goal "open $n points and ask zoom 9 / SQLite reading the rows" "$(ratio "open_$((n / 1000))k" 4)" 2
done
pair open_empty : : -- "$CLI" open empty.poi 9 ++ "$ROWS" read empty.poi
read -ra sizes <<<"$SIZES"
first=${sizes[0]}
last=${sizes[-1]}
grow=$(awk "BEGIN {print $last / $first}")
# Linear: our time grows at most 1.25x as fast as the points.
goal "open, ours $last / $first points, over linear (cpu)" \
  "$(awk "BEGIN {print $(col "open_$((last / 1000))k.a" 4) / $(col "open_$((first / 1000))k.a" 4) / $grow}")" 1.25

# The raster map window's first paint at its nearest-to-1:1 level (17) of a
# 20000 x 20000 JPEG map into 1280 x 800, written as PPM, beside
# gdal_translate cutting the same window out of the same picture to the same
# size and format.
mkdir -p rmap
"$RMAP" make rmap
read -r wx wy ww wh <<<"$("$RMAP" window 17)"
pair rmap_first_paint "rm -f rmap.ppm" "rm -f gdal.ppm" -- "$RMAP" paint rmap 17 rmap.ppm \
  ++ "$GDAL" -q -of PNM -srcwin "$wx" "$wy" "$ww" "$wh" -outsize 1280 800 rmap/big.jpg gdal.ppm
goal "raster first paint / gdal_translate" "$(ratio rmap_first_paint 4)" 1.5
goal "raster first paint peak memory / gdal_translate" \
  "$(awk "BEGIN {print $(peak rmap_first_paint.a) / $(peak rmap_first_paint.b)}")" 2

# Removing every tenth point from the second on (100,000 at most) with the
# track command, and that removal undone, each a whole process that opens the
# project, edits, saves and closes (benchcli edit), beside the floor making
# the same row changes in a whole process. At zoom 20 only the chosen points
# go; at zoom 10 a removed point takes the points hidden around it along
# (nearly the whole track). The rows our removal marks free are read once,
# untimed, from a run of ours whose result file a second link keeps (the
# project manager deletes the project's folder when it closes it). The edit
# step also notes the removal's and the undo's own time, as the user waits
# for them; the in-process goals set those beside the floor's whole run.
for n in $SIZES; do
  "$CLI" workspace "teeth$n.poi" "ws$n"
  k=$(((n - 2) / 10 + 1))
  ((k <= 100000)) || k=100000
  prep="rm -rf wsrun wsrun.app && cp -r ws$n wsrun"
  for z in 20 10; do
    eval "$prep"
    rm -f result.poi
    ln wsrun/Seed/obuser.poi result.poi
    "$CLI" edit wsrun "$z" remove /dev/null >/dev/null
    "$ROWS" freed result.poi >"ids${z}_$n"
    rm -f result.poi
  done
  [ "$(wc -l <"ids20_$n")" = "$k" ] || echo "  the removal at zoom 20 took $(wc -l <"ids20_$n") points, not $k" >&2
  tag="$((k / 1000))k_of_$((n / 1000))k"
  pair "remove_z20_$tag" "$prep" "cp teeth$n.poi del.poi" -- "$CLI" edit wsrun 20 remove "edit20_$n.fig" \
    ++ "$ROWS" remove del.poi "ids20_$n"
  pair "undo_z20_$tag" "$prep" "cp teeth$n.poi del.poi" -- "$CLI" edit wsrun 20 undo "undo20_$n.fig" \
    ++ "$ROWS" undo del.poi "ids20_$n"
  pair "undo_z10_of_$((n / 1000))k" "$prep" "cp teeth$n.poi del.poi" -- "$CLI" edit wsrun 10 undo "undo10_$n.fig" \
    ++ "$ROWS" undo del.poi "ids10_$n"
  rm -rf wsrun wsrun.app "ws$n" "ws$n.app"
done

# In process: the removal and the undo as the user waits for them (wall),
# beside the floor's whole run of the same row changes (wall and processor).
printf '\n%-20s %8s %9s %9s %9s %9s %11s %11s %7s\n' "in process, track of" "removed" "removal" "undo" \
  "together" "floor" "floor cpu" "/ floor" "/ cpu"
infig() { cut -d' ' -f"$2" "$1" | median; }
inproc() {
  local fig=$1 pairname=$2 n=$3 rem und
  rem=$(infig "$fig" 2)
  und=$(infig "$fig" 3)
  printf '%-20s %8d %7.0f ms %6.0f ms %6.0f ms %6.0f ms %8.0f ms %11.2f %7.2f\n' "$n points" \
    "$(cut -d' ' -f1 "$fig" | head -1)" "$(awk "BEGIN {print $rem * 1000}")" "$(awk "BEGIN {print $und * 1000}")" \
    "$(awk "BEGIN {print ($rem + $und) * 1000}")" "$(awk "BEGIN {print $(col "$pairname.b" 1) * 1000}")" \
    "$(awk "BEGIN {print $(col "$pairname.b" 4) * 1000}")" \
    "$(awk "BEGIN {print ($rem + $und) / $(col "$pairname.b" 1)}")" \
    "$(awk "BEGIN {print ($rem + $und) / $(col "$pairname.b" 4)}")"
}
for n in $SIZES; do
  k=$(((n - 2) / 10 + 1))
  ((k <= 100000)) || k=100000
  echo "zoom 20:"
  inproc "undo20_$n.fig" "undo_z20_$((k / 1000))k_of_$((n / 1000))k" "$n"
  echo "zoom 10:"
  inproc "undo10_$n.fig" "undo_z10_of_$((n / 1000))k" "$n"
done

# The goals of the removal and the undo.
kf=$(((first - 2) / 10 + 1))
((kf <= 100000)) || kf=100000
kl=$(((last - 2) / 10 + 1))
((kl <= 100000)) || kl=100000
inratio() { awk "BEGIN {print ($(infig "$1" 2) + $(infig "$1" 3)) / $(col "$2.b" 4)}"; }
goal "remove+undo of $first points at zoom 20, in process / floor's run" \
  "$(inratio "undo20_$first.fig" "undo_z20_$((kf / 1000))k_of_$((first / 1000))k")" 1.5
goal "remove+undo of $first points at zoom 10, in process / floor's run" \
  "$(inratio "undo10_$first.fig" "undo_z10_of_$((first / 1000))k")" 2
goal "remove $((kl / 1000))k of $((last / 1000))k (whole process) / floor" \
  "$(ratio "remove_z20_$((kl / 1000))k_of_$((last / 1000))k" 4)" 2
goal "removal in process, $last / $first points, over linear" \
  "$(awk "BEGIN {print $(infig "edit20_$last.fig" 2) / $(infig "edit20_$first.fig" 2) / $grow}")" 1.25
goal "undo at zoom 20 of $last points, in process, s" "$(infig "undo20_$last.fig" 3)" 1
goal "undo at zoom 10 of $last points, in process, s" "$(infig "undo10_$last.fig" 3)" 1
summary
