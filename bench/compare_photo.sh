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
# run gets a fresh copy of the photos (untimed). Prints, as compare.sh does,
# the medians of both sides' wall and processor time (user + system of the
# whole process tree: exiftool's runs are a Perl process under ours), the
# medians of the per-pair ratios (ours / peer), each side's peak resident
# size and the ratio of the peaks; on a loaded machine the ratios are what
# count. PHOTOS sets the number of photos (500),
# PATHS the paths compared ("inprocess exiftool"; "inprocess_each" is the
# in-process path with the folder synced after every photo). Goals: the
# in-process path at most 1.0x gpscorrelate, the exiftool path at most 1.2x
# exiftool -geotag.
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
  row "$name"
  printf '%-24s %s\n' "  pairs (ours/peer s)" "$(paste -d' ' "$name.a" "$name.b" | awk '{printf "%s/%s ", $1, $5}')"
}

header
for path in $PATHS; do
  case $path in
  inprocess)
    pair geotag_inprocess -- "$PHOTO" geotag "$WORK" "$WORK/a" inprocess \
      ++ /bin/sh -c 'exec "$0" -i -z +00:00 -g track.gpx b/*' "$GPSC"
    goal "geotag $PHOTOS photos in process / gpscorrelate (wall)" "$(ratio geotag_inprocess 1)" 1.0 ;;
  inprocess_each)
    pair geotag_inprocess_each -- "$PHOTO" geotag "$WORK" "$WORK/a" inprocess each \
      ++ /bin/sh -c 'exec "$0" -i -z +00:00 -g track.gpx b/*' "$GPSC" ;;
  exiftool)
    pair geotag_exiftool -- "$PHOTO" geotag "$WORK" "$WORK/a" exiftool \
      ++ "$EXIFTOOL" -q -overwrite_original -geotag track.gpx '-geotime<${DateTimeOriginal}+00:00' b
    goal "geotag $PHOTOS photos through exiftool / exiftool -geotag (wall)" "$(ratio geotag_exiftool 1)" 1.2 ;;
  esac
done
summary
