#!/bin/sh
# Runs one cachepath command line for a CTest case and prints what it wrote,
# then "rc=<exit code>", so that one regular expression checks both.
#   run.sh STREAMS CACHEPATH ARG...
# STREAMS: both (stderr joined to stdout), out (stdout only), err (stderr only).
# Each ARG goes through printf %b, so that a case can pass bytes that are not
# UTF-8 (\377) or not text at all.
streams=$1
program=$2
shift 2
for arg do
  set -- "$@" "$(printf '%b' "$arg")"
  shift
done
case $streams in
  both) "$program" "$@" 2>&1 ;;
  out) "$program" "$@" 2>/dev/null ;;
  err) "$program" "$@" 2>&1 >/dev/null ;;
  *) echo "run.sh: STREAMS is both, out or err, not '$streams'" >&2; exit 99 ;;
esac
echo "rc=$?"
