# shellcheck shell=bash
# Sourced by the compare scripts: interleaved A/B runs of whole processes, the
# medians of their figures, the table row and the goals.
#
# On a virtual machine whose processors run at different speeds (some share
# their host's cores with other guests: the same run can take 1.6 times as
# long on one as on another, and which ones are slow changes over minutes),
# an unpinned pair may time the processors rather than the programs. Run the
# script pinned to one processor (taskset -c N bench/compare.sh): every run
# inherits it, and both sides of a pair meet the same processor.

median() { sort -g | awk '{v[NR]=$1} END {print NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# interleave NAME RUN -- A... ++ B...: PAIRS pairs of runs, the order swapped
# every pair. Each run is "RUN FILE PROG ARG..." with FILE NAME.a for A and
# NAME.b for B; RUN appends the run's figures to FILE, one line of
# "seconds peak_kib rc cpu_seconds" (benchcli measure and idle write them;
# cpu_seconds is user + system time of the run's whole process tree).
# /proc/loadavg is read after every run into loadavg.log.
interleave() {
  local name=$1 run=$2
  shift 3
  local a=() b=()
  while [ "$1" != "++" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  rm -f "$name.a" "$name.b"
  for ((i = 0; i < PAIRS; ++i)); do
    if ((i % 2 == 0)); then
      "$run" "$name.a" "${a[@]}"
      "$run" "$name.b" "${b[@]}"
    else
      "$run" "$name.b" "${b[@]}"
      "$run" "$name.a" "${a[@]}"
    fi
    cut -d' ' -f1 /proc/loadavg >>loadavg.log
  done
}

# col FILE N: the median of column N of a side's figures (1 wall, 4 processor).
col() { cut -d' ' -f"$2" "$1" | median; }
# ratio NAME N: the median of the per-pair ratios A / B of column N.
ratio() { paste -d' ' "$1.a" "$1.b" | awk -v c="$2" '{print $c / ($(c + 4) > 0 ? $(c + 4) : 0.001)}' | median; }
# peak FILE: a side's largest peak resident size in KiB.
peak() { cut -d' ' -f2 "$1" | sort -g | tail -1; }

# header: the column titles of row.
header() {
  printf '%-24s %11s %11s %6s %10s %10s %6s %9s %9s %6s\n' "work" "ours wall" "peer wall" "ratio" "ours cpu" \
    "peer cpu" "cpu r" "ours MiB" "peer MiB" "mem r"
}

# row NAME [A_WALL B_WALL]: the table row of pair NAME run before: each
# side's median wall time (or as the caller writes it, 11 characters), the
# median of the per-pair wall ratios, each side's median processor time and
# the median of the per-pair processor-time ratios, each side's peak resident
# size and the ratio of the peaks.
row() {
  local name=$1 wa=${2:-} wb=${3:-} ma mb
  [ -n "$wa" ] || wa=$(printf '%9.2f s' "$(col "$name.a" 1)")
  [ -n "$wb" ] || wb=$(printf '%9.2f s' "$(col "$name.b" 1)")
  ma=$(peak "$name.a")
  mb=$(peak "$name.b")
  printf '%-24s %11s %11s %6.2f %8.2f s %8.2f s %6.2f %9d %9d %6.2f\n' "$name" "$wa" "$wb" "$(ratio "$name" 1)" \
    "$(col "$name.a" 4)" "$(col "$name.b" 4)" "$(ratio "$name" 4)" $((ma / 1024)) $((mb / 1024)) \
    "$(awk "BEGIN {print $ma / ($mb > 0 ? $mb : 1)}")"
}

# judged VERDICT: the verdict, or "not judged" when the script asks for more
# pairs (JUDGE_PAIRS) than ran.
judged() {
  if ((PAIRS < ${JUDGE_PAIRS:-0})); then echo "not judged ($PAIRS pairs, $JUDGE_PAIRS needed)"; else echo "$1"; fi
}

# goal TEXT VALUE LIMIT: the goal "VALUE at most LIMIT", met or not met,
# printed at once (beside the row it judges) and kept in goals.log for the
# summary at the end.
goal() {
  local verdict
  verdict=$(judged "$(awk -v v="$2" -v l="$3" 'BEGIN {print (v + 0 <= l + 0 ? "met" : "NOT MET")}')")
  printf '  goal: %-58s %9.2f <= %-6s %s\n' "$1" "$2" "$3" "$verdict" | tee -a goals.log
}

# summary: the goals checked and the load the runs ran under.
summary() {
  printf '\ngoals (ours at most the limit)\n'
  cat goals.log 2>/dev/null || echo "(none checked)"
  [ -s loadavg.log ] && printf 'load (1-minute average read after each pair) median %.1f, %s to %s, on %d cores\n' \
    "$(median <loadavg.log)" "$(sort -g loadavg.log | head -1)" "$(sort -g loadavg.log | tail -1)" "$(nproc)"
  return 0
}

# goal_either TEXT V1 L1 V2 L2: a goal met when either V1 <= L1 or V2 <= L2.
goal_either() {
  local verdict
  verdict=$(judged "$(awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" 'BEGIN {print (a + 0 <= b + 0 || c + 0 <= d + 0 ? "met" : "NOT MET")}')")
  printf '  goal: %-58s %9.2f <= %-6s or %.2f <= %s: %s\n' "$1" "$2" "$3" "$4" "$5" "$verdict" | tee -a goals.log
}
