#!/bin/bash
# Whole process against whole process: our log decoding, import, inserts and
# exports beside gpsbabel and plain SQLite doing the same work. Run by hand
# (not by CI) after building the tree:
#
#   bench/compare.sh [BUILD_DIR]        (default: build)
#
# Each comparison runs PAIRS (default 5) interleaved A/B pairs, the order
# swapped every pair, and prints the medians of both sides, the median of the
# per-pair ratios (ours / peer) and the peak resident size of each side as
# the kernel counted it for that process alone. On a loaded machine the
# ratios are what count.
set -euo pipefail

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
CLI=$(realpath "$BUILD/bench/benchcli")
SQL=$(realpath "$BUILD/bench/sqliteinsert")
BABEL=$(command -v gpsbabel || true)
POINTS=${POINTS:-1000000}
[ -x "$CLI" ] && [ -x "$SQL" ] || { echo "build the benchcli and sqliteinsert targets first" >&2; exit 1; }
[ -n "$BABEL" ] || { echo "gpsbabel is not installed" >&2; exit 1; }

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

median() { sort -g | awk '{v[NR]=$1} END {print NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# pair NAME PREP_A PREP_B -- A... ++ B...: PREP_* run untimed before each run.
pair() {
  local name=$1 prepA=$2 prepB=$3
  shift 4
  local a=() b=()
  while [ "$1" != "++" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  rm -f "$name.a" "$name.b"
  for ((i = 0; i < PAIRS; ++i)); do
    if ((i % 2 == 0)); then
      eval "$prepA"; measure "$name.a" -- "${a[@]}"
      eval "$prepB"; measure "$name.b" -- "${b[@]}"
    else
      eval "$prepB"; measure "$name.b" -- "${b[@]}"
      eval "$prepA"; measure "$name.a" -- "${a[@]}"
    fi
  done
  local ta tb ratio ma mb
  ta=$(cut -d' ' -f1 "$name.a" | median)
  tb=$(cut -d' ' -f1 "$name.b" | median)
  ratio=$(paste -d' ' "$name.a" "$name.b" | awk '{print $1 / $4}' | median)
  ma=$(cut -d' ' -f2 "$name.a" | sort -g | tail -1)
  mb=$(cut -d' ' -f2 "$name.b" | sort -g | tail -1)
  printf '%-22s %9.2f s %9.2f s %7.2f %9d MiB %9d MiB\n' "$name" "$ta" "$tb" "$ratio" $((ma / 1024)) $((mb / 1024))
}

printf '%-22s %11s %11s %7s %13s %13s\n' "work" "ours" "peer" "ratio" "ours peak" "peer peak"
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
