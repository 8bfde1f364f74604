#!/usr/bin/env bash
# The options and the commands that `ppiterm --help` lists are the ones the
# manual page describes (the tags of OPTIONEN and BEFEHLE) and the ones the
# README's two tables list: no more, no fewer, in any of the three.
#   documented_lists_test.sh PPITERM SOURCE_DIR
set -euo pipefail
ppiterm=$1
source_dir=$2
page=$source_dir/doc/ppiterm.1
readme=$source_dir/README.md

help=$("$ppiterm" --help)

# --help: an option or a command opens a line indented by two blanks.
help_options=$(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' <<<"$help" | sort -u)
help_commands=$(sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' <<<"$help" | sort -u)

# The manual page: the tag line after each .TP of a section, its first word
# with the font macros and roff's escaped hyphens taken away.
page_tags() {
  awk -v section="$1" '
    /^\.SH / { inside = ($0 == ".SH " section) ; next }
    inside && /^\.TP/ { tag = 1; next }
    inside && tag {
      tag = 0
      line = $0
      sub(/^\.[A-Z]+ +/, "", line)
      gsub(/\\-/, "-", line)
      gsub(/"/, "", line)
      gsub(/\\f[BIRP]/, "", line)
      split(line, words, /[ ,]+/)
      for (i in words) if (words[i] ~ /^--?[a-z]/) print words[i]
      if (words[1] !~ /^-/) print words[1]
    }
  ' "$page" | sort -u
}
page_options=$(page_tags OPTIONEN | grep -- '^--' || true)
page_commands=$(page_tags BEFEHLE)

# The README: the first cell of each row of the options table and of the
# commands table (the first word in backticks).
readme_options=$(sed -n 's/^| \(`--[^|]*\)|.*/\1/p' "$readme" | grep -o -- '--[a-z][a-z-]*' | sort -u)
readme_commands=$(sed -n 's/^| `\([a-z][a-z-]*\)[ `].*/\1/p' "$readme" | sort -u)

status=0
compare() {
  local what=$1 expected=$2 where=$3 listed=$4
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$listed") | paste -sd' ')
  extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$listed") | paste -sd' ')
  if [ -n "$missing" ]; then
    echo "documented lists: $where lacks the $what that --help lists: $missing" >&2
    status=1
  fi
  if [ -n "$extra" ]; then
    echo "documented lists: $where lists $what that --help does not: $extra" >&2
    status=1
  fi
}

[ -n "$help_options" ] || { echo "documented lists: --help lists no option" >&2; exit 1; }
[ -n "$help_commands" ] || { echo "documented lists: --help lists no command" >&2; exit 1; }
compare options "$help_options" "the manual page's OPTIONEN" "$page_options"
compare commands "$help_commands" "the manual page's BEFEHLE" "$page_commands"
compare options "$help_options" "the README's table of options" "$readme_options"
compare commands "$help_commands" "the README's table of commands" "$readme_commands"
exit $status
