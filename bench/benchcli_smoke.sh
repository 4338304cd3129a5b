#!/bin/bash
# The test bench_benchcli: benchcli's steps of bench/compare_open.sh, once,
# at the smallest size (the empty project and the 1,000-point one), so that a
# change that breaks them fails the tests rather than the next comparison
# run. Nothing is timed: the figures are only checked to be there.
#
#   bench/benchcli_smoke.sh BENCHCLI PROGRAM
#
# The program's run is the same as compare_open.sh's without its virtual
# screen: offscreen, from a fresh home, with no CLOSE command (SIGTERM ends
# it). No window can be looked for, so READY waits for the archive's project
# in the workspace instead: on a loaded machine the program can sit under the
# busy mark for the whole quiet time before it has opened anything.
set -euo pipefail

CLI=$1
PROG=$2
CAP=${CAP:-120}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mirelta-benchcli-smoke-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
  echo "benchcli smoke: $*" >&2
  exit 1
}

for n in 0 1000; do
  "$CLI" project "$n" "teeth$n.poi" teeth || fail "project $n failed"
  [ -s "teeth$n.poi" ] || fail "project $n wrote no database"
  "$CLI" archive "teeth$n.poi" "open$n.obm" || fail "archive $n failed"
  [ -s "open$n.obm" ] || fail "archive $n wrote no archive"
done
"$CLI" export gpx teeth1000.poi track.gpx || fail "export gpx failed"
points=$(grep -c '<trkpt ' track.gpx || true)
[ "$points" -eq 1000 ] || fail "the exported track holds $points points, not 1000"

HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR/config" "$HOME_DIR/state" "$HOME_DIR/tmp"
: >"$HOME_DIR/answers.txt"
rc=0
env HOME="$HOME_DIR" TMPDIR="$HOME_DIR/tmp" XDG_CONFIG_HOME="$HOME_DIR/.config" \
  XDG_DATA_HOME="$HOME_DIR/.local/share" XDG_CACHE_HOME="$HOME_DIR/.cache" MIRELTA_CONFIG_DIR="$HOME_DIR/config" \
  MIRELTA_STATE_DIR="$HOME_DIR/state" MIRELTA_ANSWERS="$HOME_DIR/answers.txt" \
  XDG_DOCUMENTS_DIR="$HOME_DIR/Documents" QT_QPA_PLATFORM=offscreen \
  "$CLI" idle figures "$CAP" "test -s '$HOME_DIR/Documents/Mirelta_Workspace/open1000/obuser.poi'" "" -- \
  "$PROG" "$WORK/open1000.obm" || rc=$?
# As compare_open.sh: 124 is a run that hit the cap, still a run.
[ "$rc" -eq 0 ] || [ "$rc" -eq 124 ] || fail "idle failed ($rc)"
[ "$(wc -l <figures)" -eq 1 ] || fail "idle wrote $(wc -l <figures) lines of figures"
# seconds peak_kib rc cpu_seconds: the program ran (a peak), and was idle or
# capped rather than ending on its own.
read -r seconds peak code cpu <figures
awk -v s="$seconds" -v p="$peak" -v c="$cpu" 'BEGIN {exit !(s >= 0 && p > 0 && c >= 0)}' ||
  fail "figures out of range: $(cat figures)"
[ "$code" = 0 ] || [ "$code" = 124 ] || fail "the program ended on its own with $code"
# The program did open the archive: its project was unpacked into the
# workspace (under the fresh home's Documents).
[ -s "$HOME_DIR/Documents/Mirelta_Workspace/open1000/obuser.poi" ] || fail "the program did not open open1000.obm"
echo "benchcli smoke: figures $(cat figures)"
