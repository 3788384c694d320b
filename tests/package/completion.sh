#!/usr/bin/env bash
# The installed bash completion of cachepath: each case is a command line
# (the last word is being completed) and the candidates expected, exactly.
# usage: completion.sh COMPLETION_SCRIPT SCRATCH
set -euo pipefail
script=$1 scratch=$2
# shellcheck disable=SC1090
source "$script"

rm -rf "$scratch"
mkdir -p "$scratch"
touch "$scratch/layout.xml" "$scratch/layout.txt"

layouts="local local-sbs dc dc-sbs dc-new"
status=0
while IFS='|' read -r line expected; do
  [ -n "$line" ] || continue
  read -r -a COMP_WORDS <<<"$line"
  # A trailing space starts a new, empty word.
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _cachepath
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  want=$(printf '%s\n' $expected | sort | xargs)
  if [ "$got" = "$want" ]; then
    echo "ok   '$line' -> $got"
  else
    echo "FAIL '$line' -> '$got', expected '$want'"
    status=1
  fi
done <<EOF_CASES
cachepath locate --layout |$layouts
cachepath table --os WinX64 --layout |$layouts
cachepath show |$layouts
cachepath show --xml dc|dc dc-sbs dc-new
cachepath locate --layout =|$layouts
cachepath locate --layout = d|dc dc-sbs dc-new
cachepath locate --folder HOT|HOTFIXES_INSTALLER_ROOT HOTFIXES_ROOT
cachepath locate --layout dc --file VERSION|VERSION_FILE
cachepath locate --all CUMULATIVEUPDATEPACK_CONFIG|CUMULATIVEUPDATEPACK_CONFIG_FILE CUMULATIVEUPDATEPACK_CONFIG_XML_FILE
cachepath locate --la|--layout --layout-file
cachepath show --|--help --xml
cachepath ver|version
cachepath version |parse compare
cachepath version compare --depth |major-minor transaction revision update-pack
cachepath version compare SP16 --depth t|transaction
cachepath read $scratch/layout.x|$scratch/layout.xml
cachepath table --layout-file $scratch/layout.t|$scratch/layout.txt
EOF_CASES
exit "$status"
