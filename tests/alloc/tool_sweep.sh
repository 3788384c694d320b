#!/bin/sh
# Makes each allocation of one cachepath run fail in turn (through the
# preloaded fail_new_at library) and checks how the run ends: with the answer
# of a run without failures, or with exit 1 and a message on stderr; never an
# abort, a crash or another answer.
#   tool_sweep.sh PRELOAD CACHEPATH ARG...
# Every allocation among the last 600 of the run fails once (rendering comes
# last), and one in every (count / 150) before them.
set -u
preload=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

OXICU_COUNT_NEW=1 LD_PRELOAD=$preload "$@" >"$scratch/expected" 2>"$scratch/count"
expected_rc=$?
count=$(sed -n 's/^allocations=//p' "$scratch/count")
[ -n "$count" ] || { echo "no allocation count: is $preload preloaded?"; exit 1; }
tail=600
stride=$((count / 150))
[ "$stride" -ge 1 ] || stride=1

failures=0
runs=0
n=1
while [ "$n" -le "$count" ]; do
  OXICU_FAIL_NEW_AT=$n LD_PRELOAD=$preload "$@" >"$scratch/out" 2>"$scratch/err"
  rc=$?
  runs=$((runs + 1))
  if [ "$rc" -eq "$expected_rc" ] && cmp -s "$scratch/out" "$scratch/expected"; then
    :  # the failure was absorbed without changing the answer
  elif [ "$rc" -eq 1 ] && grep -q '^cachepath: ' "$scratch/err" && ! grep -q 'terminate' "$scratch/err"; then
    :
  else
    failures=$((failures + 1))
    echo "allocation $n of $count: exit $rc"
    head -c 400 "$scratch/err"
  fi
  if [ "$n" -gt $((count - tail)) ]; then n=$((n + 1)); else n=$((n + stride)); fi
done
echo "$runs runs over $count allocations, $failures failed"
[ "$failures" -eq 0 ]
