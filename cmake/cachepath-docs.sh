#!/usr/bin/env bash
# Generates the bash completion and the man page of cachepath from the tool's
# own output: the --help of every subcommand (found by walking the Subcommands
# lists), `cachepath layouts`, and the role names that a usage error lists.
# Nothing here names a subcommand, an option, a layout or a role.
#
# usage: cachepath-docs.sh TOOL VERSION COMPLETION_TEMPLATE COMPLETION_OUT [HELP2MAN MANPAGE_OUT]
set -euo pipefail
tool=$1 version=$2 template=$3 completion=$4 help2man=${5:-} manpage=${6:-}

# The tool as a user runs it: its usage lines then say "cachepath".
run() { (exec -a cachepath "$tool" "$@"); }

# Subcommand paths ("", "version", "version parse", ...), parents first.
paths=("")
for ((i = 0; i < ${#paths[@]}; i++)); do
  # shellcheck disable=SC2086  # a path is words
  while read -r child; do
    paths+=("${paths[i]:+${paths[i]} }$child")
  done < <(run ${paths[i]} --help |
           awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }')
done

# One help text in, shell assignments out, keyed by the command ("cachepath
# version compare"): the subcommands, every option name, the options that take
# a value, the choices an option lists ({a,b,c}) and the positional names.
describe() {
  awk -v key="$1" '
    function quote(s) { return "'\''" s "'\''" }  # names hold no quotes
    /^[^ ]/ { section = $0 }
    /^$/ { section = "" }
    section == "Subcommands:" && /^  [^ ]/ { subs = subs " " $1; next }
    section == "Positionals:" && /^  [^ ]/ { positionals = positionals " " $1; next }
    /^ +-/ {
      split($1, names, ",")
      valued = $0 ~ /^ +-[^ ]+ [A-Z]/  # "--name TYPE": one space, then the type
      for (n in names) {
        options = options " " names[n]
        if (valued) valuedOptions = valuedOptions " " names[n]
      }
      if (valued && match($2, /:\{[^}]*\}/)) {
        list = substr($2, RSTART + 2, RLENGTH - 3)
        gsub(/,/, " ", list)
        for (n in names) choices = choices "_cachepath_choices[" quote(key " " names[n]) "]=" quote(list) "\n"
      }
    }
    END {
      k = quote(key)
      printf "_cachepath_subcommands[%s]=%s\n", k, quote(substr(subs, 2))
      printf "_cachepath_options[%s]=%s\n", k, quote(substr(options, 2))
      printf "_cachepath_valued[%s]=%s\n", k, quote(substr(valuedOptions, 2))
      printf "_cachepath_positionals[%s]=%s\n", k, quote(substr(positionals, 2))
      printf "%s", choices
    }'
}

# The role names that `locate` lists when it refuses one.
roles() {
  local message
  message=$(run locate "$1" '?' --os x 2>&1 >/dev/null || true)
  case $message in
    *"valid roles: "*) echo "${message##*valid roles: }" | tr -d ',' ;;
    *) echo "cachepath-docs: no role list in: $message" >&2; exit 1 ;;
  esac
}

data=$(
  echo 'declare -gA _cachepath_subcommands _cachepath_options _cachepath_valued _cachepath_positionals _cachepath_choices'
  for path in "${paths[@]}"; do
    # shellcheck disable=SC2086
    run $path --help | describe "cachepath${path:+ $path}"
  done
  layouts=$(run layouts | awk '{ printf "%s%s", sep, $1; sep = " " }')
  [ -n "$layouts" ] || { echo "cachepath-docs: 'cachepath layouts' listed nothing" >&2; exit 1; }
  echo "_cachepath_layouts='$layouts'"
  echo "_cachepath_directory_roles='$(roles --folder)'"
  echo "_cachepath_file_roles='$(roles --file)'"
)
awk -v data="$data" '$0 == "@CACHEPATH_COMPLETION_DATA@" { print data; next } { print }' \
  "$template" >"$completion.tmp"
mv "$completion.tmp" "$completion"

[ -n "$manpage" ] || exit 0

# Each subcommand's help as a man page subsection: its usage as the title, its
# description, then its positionals and options as tagged paragraphs.
include=$manpage.h2m
{
  echo "[SUBCOMMANDS]"
  for path in "${paths[@]:1}"; do
    # shellcheck disable=SC2086
    run $path --help | awk '
      # Plain text as roff: backslashes and minus signs escaped (so that an
      # option copied from the page still works), and no line read as a roff
      # request or a help2man section.
      function roff(s) {
        gsub(/\\/, "\\\\e", s); gsub(/-/, "\\\\-", s)
        if (s ~ /^[.'\''[/]/) s = "\\&" s
        return s
      }
      NR == 1 && !/^Usage:/ { description = $0; next }
      /^Usage: / { sub(/^Usage: /, ""); printf ".SS \"%s\"\n%s\n", roff($0), roff(description); next }
      /^$/ { next }
      /^[^ ]/ || /^  [^ -].*:$/ { sub(/^ +/, ""); printf ".PP\n\\fB%s\\fR\n", roff($0); next }
      /^      / { sub(/^ +/, ""); print roff($0); next }
      {
        sub(/^ +/, ""); sub(/ +$/, "")
        tag = $0; text = ""
        if (match($0, /   */)) { tag = substr($0, 1, RSTART - 1); text = substr($0, RSTART + RLENGTH) }
        if (tag !~ /^-/ && text == "") { printf ".PP\n%s\n", roff(tag); next }
        printf ".TP\n\\fB%s\\fR\n", roff(tag)
        if (text != "") print roff(text)
      }'
  done
} >"$include"

# help2man runs "cachepath --help" itself; the tool's directory goes first on PATH.
PATH="$(dirname "$tool"):$PATH" "$help2man" --no-info \
  --version-string="$version" --include="$include" \
  --name="$(run --help | sed -n '1s/^cachepath: //p')" \
  --output="$manpage.tmp" cachepath
mv "$manpage.tmp" "$manpage"
