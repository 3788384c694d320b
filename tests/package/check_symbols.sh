#!/bin/sh
# Checks the dynamic symbols the shared library defines against the reviewed
# list of what its public headers declare: every listed symbol exported, no
# other symbol exported, and every exported name declared in a public header
# (so no std::, boost:: or internal name; the headers are read after the
# preprocessor, so names their macros make count). With --update, rewrites the
# list from the library instead.
#
# The list is that of an optimised build. Without optimisation the compiler
# also emits, and so exports, what the headers define inline (the messages'
# field constants, vtables of classes without an out-of-line virtual
# function); --subset, for such builds, lets those extra symbols pass as long
# as their names are public.
#
# usage: check_symbols.sh [--update] [--exact | --subset] LIBRARY LIST INCLUDE_DIR CXX
set -eu
update= subset=
while :; do
  case $1 in
    --update) update=1; shift ;;
    --subset) subset=1; shift ;;
    --exact) subset=; shift ;;
    *) break ;;
  esac
done
library=$1 list=$2 include=$3 cxx=$4
regenerate="cmake --build <build dir> --target update_exported_symbols"

actual=$(mktemp)
headers=$(mktemp --suffix=.cpp)
trap 'rm -f "$actual" "$headers"' EXIT
# Demangled names, one a line: "address type name" with spaces inside the name.
nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | LC_ALL=C sort >"$actual"

if [ -n "$update" ]; then
  if [ -n "$subset" ]; then
    echo "regenerate the list from an optimised build (RelWithDebInfo, as ./scripts/test makes)" >&2
    exit 1
  fi
  cp "$actual" "$list"
  echo "wrote $(wc -l <"$list") symbols to $list; review the change before committing it"
  exit 0
fi

status=0
if [ -n "$subset" ]; then
  missing=$(LC_ALL=C comm -23 "$list" "$actual")
  if [ -n "$missing" ]; then
    echo "listed but not exported:"; echo "$missing"
    status=1
  fi
elif ! diff -u --label "listed ($list)" --label "exported ($library)" "$list" "$actual"; then
  echo
  echo "The exported symbols differ from the list: a line with + is exported but not listed,"
  echo "a line with - is listed but no longer exported. If the public headers changed on"
  echo "purpose, regenerate the list with"
  echo "  $regenerate"
  echo "and review its diff."
  status=1
fi

# The entity each exported symbol names (its qualified name, without return type,
# parameters or template arguments) must be spelled in the public headers,
# every scope of it, and lie outside the standard library and Boost.
(cd "$include" && find . -name '*.h' | sed 's|^\./\(.*\)|#include <\1>|') >"$headers"
"$cxx" -std=c++17 -E -I "$include" "$headers" |
  awk -v dir="\"$include/" '/^# [0-9]+ "/ { ours = index($3, dir) == 1; next } ours' |
  awk -v exported="$actual" '
  function entity(s,    depth, i, c, operator) {
    sub(/^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for|(non-)?virtual thunk to) /, "", s)
    gsub(/\[abi:[^]]*\]/, "", s)
    if (s ~ /\)[ a-z&]*$/) {  # a function: drop its parameter list and qualifiers
      depth = 0
      for (i = length(s); i > 0; i--) {
        c = substr(s, i, 1)
        if (c == ")") depth++
        else if (c == "(" && --depth == 0) break
      }
      s = substr(s, 1, i - 1)
    }
    operator = ""
    if (match(s, /operator[^A-Za-z0-9_].*$/)) { operator = substr(s, RSTART); s = substr(s, 1, RSTART - 1) }
    while (gsub(/<[^<>]*>/, "", s)) {}
    sub(/^.* /, "", s)  # a template instance starts with its return type
    return s operator
  }
  {
    line = $0
    while (match(line, /operator *[^A-Za-z0-9_ (][^ (]*/)) {
      op = substr(line, RSTART, RLENGTH); gsub(/ /, "", op); declared[op] = 1
      line = substr(line, RSTART + RLENGTH)
    }
    gsub(/[^A-Za-z0-9_]+/, " ")
    for (i = 1; i <= NF; i++) declared[$i] = 1
  }
  END {
    bad = 0
    while ((getline symbol < exported) > 0) {
      name = entity(symbol)
      n = split(name, scopes, "::")
      why = ""
      if (scopes[1] ~ /^(std|boost|__gnu_cxx|__cxxabiv1)$/) why = "a standard-library or Boost name"
      for (i = 1; i <= n && why == ""; i++) {
        scope = scopes[i]; sub(/^~/, "", scope)
        if (scope == "" || !(scope in declared)) why = "\"" scopes[i] "\" is not declared in a public header"
      }
      if (why != "") { print "exported but not public: " symbol "\n  (" name ": " why ")"; bad = 1 }
    }
    exit bad
  }' || status=1

[ "$status" -eq 0 ] && echo "$(wc -l <"$actual") exported symbols, $(wc -l <"$list") listed, all public"
exit "$status"
