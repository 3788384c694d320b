#!/bin/sh
# The installed man page renders without warnings and has a section for every
# subcommand that the tool lists.
# usage: manpage.sh MANPAGE TOOL
set -eu
page=$1 tool=$2
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
# A fixed locale: man complains on stderr about one that is not installed.
text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$page" 2>"$warnings") ||
  { echo "man -l $page failed" >&2; cat "$warnings" >&2; exit 1; }
if [ -s "$warnings" ]; then
  echo "man -l $page warns:" >&2; cat "$warnings" >&2; exit 1
fi
echo "$text" | grep -q '^NAME' || { echo "no NAME section in $page" >&2; exit 1; }
status=0
for sub in $("$tool" --help | awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on { print $1 }'); do
  if echo "$text" | grep -q "^   cachepath $sub "; then
    echo "section: cachepath $sub"
  else
    echo "no section for 'cachepath $sub' in $page" >&2; status=1
  fi
done
exit "$status"
