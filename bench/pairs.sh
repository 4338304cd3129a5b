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
