#!/bin/sh
# The installed cachepath runs without LD_LIBRARY_PATH, from its prefix and from
# a copy of the installed tree elsewhere: its runtime path is relative.
# usage: installed_cachepath.sh PREFIX COPY BINDIR VERSION
set -eu
prefix=$1 copy=$2 bindir=$3 version=$4
rm -rf "$copy"
cp -a "$prefix" "$copy"
for root in "$prefix" "$copy"; do
  out=$(env -u LD_LIBRARY_PATH "$root/$bindir/cachepath" --version) ||
    { echo "$root/$bindir/cachepath --version exited with $?" >&2; exit 1; }
  case $out in
    *"$version") echo "$root/$bindir/cachepath --version: $out" ;;
    *) echo "$root/$bindir/cachepath --version printed '$out', not the version $version" >&2; exit 1 ;;
  esac
done
