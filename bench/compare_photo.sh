#!/bin/bash
# Whole process against whole process: the geotag run (adding a folder of
# photos to a project with a 10,000-point track, matching and writing the
# position into every file) in process and through exiftool, beside
# gpscorrelate and exiftool -geotag writing copies of the same photos with the
# same track as GPX. Run by hand (not by CI) after building the tree:
#
#   bench/compare_photo.sh [BUILD_DIR]        (default: build)
#
# PAIRS (default 5) interleaved A/B pairs, the order swapped every pair; each
# run gets a fresh copy of the photos (untimed). Prints the medians of both
# sides and the median of the per-pair ratios (ours / peer); on a loaded
# machine the ratios are what count. PHOTOS sets the number of photos (500),
# PATHS the paths compared ("inprocess exiftool"; "inprocess_each" is the
# in-process path with the folder synced after every photo).
set -euo pipefail
# shellcheck source=bench/pairs.sh
. "$(dirname "$(realpath "$0")")/pairs.sh"

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
PHOTOS=${PHOTOS:-500}
PATHS=${PATHS:-inprocess exiftool}
CLI=$(realpath "$BUILD/bench/benchcli")
PHOTO=$(realpath "$BUILD/bench/photocli")
GPSC=$(command -v gpscorrelate || true)
EXIFTOOL=$(command -v exiftool || true)
[ -x "$CLI" ] && [ -x "$PHOTO" ] || { echo "build the benchcli and photocli targets first" >&2; exit 1; }
[ -n "$GPSC" ] && [ -n "$EXIFTOOL" ] || { echo "gpscorrelate and exiftool are needed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-compare-photo-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

"$PHOTO" setup "$WORK" "$PHOTOS"

measure() { "$CLI" measure "$@" || { echo "failed: ${*:3}" >&2; exit 1; }; }
# The photos and (for ours) the project, whose folder a run deletes.
fresh() { rm -rf "$1" ws/track && cp -r photos "$1" && cp -r project ws/track && sync; }

# One run: A works on the folder "a", B on "b".
step() {
  fresh "${1##*.}"
  measure "$1" -- "${@:2}"
}

# pair NAME -- A... ++ B...: A works on the folder "a", B on "b".
pair() {
  local name=$1
  interleave "$name" step "${@:2}"
  local ta tb ratio
  ta=$(cut -d' ' -f1 "$name.a" | median)
  tb=$(cut -d' ' -f1 "$name.b" | median)
  ratio=$(paste -d' ' "$name.a" "$name.b" | awk '{print $1 / $4}' | median)
  printf '%-22s %9.2f s %9.2f s %7.2f\n' "$name" "$ta" "$tb" "$ratio"
  printf '%-22s %s\n' "  pairs (ours/peer s)" "$(paste -d' ' "$name.a" "$name.b" | awk '{printf "%s/%s ", $1, $4}')"
}

printf '%-22s %11s %11s %7s\n' "work" "ours" "peer" "ratio"
for path in $PATHS; do
  case $path in
  inprocess)
    pair geotag_inprocess -- "$PHOTO" geotag "$WORK" "$WORK/a" inprocess \
      ++ /bin/sh -c 'exec "$0" -i -z +00:00 -g track.gpx b/*' "$GPSC" ;;
  inprocess_each)
    pair geotag_inprocess_each -- "$PHOTO" geotag "$WORK" "$WORK/a" inprocess each \
      ++ /bin/sh -c 'exec "$0" -i -z +00:00 -g track.gpx b/*' "$GPSC" ;;
  exiftool)
    pair geotag_exiftool -- "$PHOTO" geotag "$WORK" "$WORK/a" exiftool \
      ++ "$EXIFTOOL" -q -overwrite_original -geotag track.gpx '-geotime<${DateTimeOriginal}+00:00' b ;;
  esac
done
