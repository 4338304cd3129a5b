# shellcheck shell=bash
# Sourced by the compare scripts: interleaved A/B runs of whole processes and
# the median of their figures.

median() { sort -g | awk '{v[NR]=$1} END {print NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# interleave NAME RUN -- A... ++ B...: PAIRS pairs of runs, the order swapped
# every pair. Each run is "RUN FILE PROG ARG..." with FILE NAME.a for A and
# NAME.b for B; RUN appends the run's figures to FILE, one line of
# "seconds peak_kib rc".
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
  done
}

# row NAME A_TIME B_TIME: the table row of pair NAME run before, the sides'
# median times as the caller writes them (11 characters), then the median of
# the per-pair ratios, each side's peak resident size and the ratio of the
# peaks.
row() {
  local name=$1 ratio ma mb
  ratio=$(paste -d' ' "$name.a" "$name.b" | awk '{print $1 / $4}' | median)
  ma=$(cut -d' ' -f2 "$name.a" | sort -g | tail -1)
  mb=$(cut -d' ' -f2 "$name.b" | sort -g | tail -1)
  printf '%-22s %11s %11s %7.2f %9d MiB %9d MiB %7.2f\n' "$name" "$2" "$3" "$ratio" $((ma / 1024)) \
    $((mb / 1024)) "$(awk "BEGIN {print $ma / ($mb > 0 ? $mb : 1)}")"
}
