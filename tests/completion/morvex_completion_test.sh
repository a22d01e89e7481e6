#!/usr/bin/env bash
# Drives the bash completion as bash itself would (COMP_WORDS, COMP_CWORD) over
# a table of command lines, in a scratch folder of sample files.
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir maps pics
touch q2.act GAME.ACT colormap.pcx PAK0.PAK q2.dat OLD.DAT base1.bsp maps/e1m1.BSP notes.txt actual page.html OLD.HTML maps/e1m1.htm
# shellcheck source=/dev/null
source "$script"

failures=0
# expect "<words>" "<expected replies, sorted, space-separated>"
expect() {
  local line=$1 wanted=$2
  read -ra COMP_WORDS <<<"$line"
  # A trailing space means a new, empty word is being completed.
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _morvex
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: '$line' gave '$got', expected '$wanted'"
    failures=$((failures + 1))
  fi
}

expect "morvex -" "-DS -DownScale -F -Folder -H -Help -LU -LookUp -NC -NoCheck -PAL -PALette -PV -PreView -R -Replace -S -S16 -SA -SF -SK -SKip -Set16 -SetAlpha -Source -SubFolders -U -Update"
expect "morvex -pa" "-PAL -PALette"
expect "morvex -PALETTE" "-PALette"
expect "morvex -sk" "-SK -SKip"
expect "morvex -set" "-Set16 -SetAlpha"
expect "morvex -x" ""
expect "morvex -PALette " "GAME.ACT PAK0.PAK colormap.pcx maps pics q2.act"
expect "morvex -pal q" "q2.act"
expect "morvex -LU " "OLD.DAT maps pics q2.dat"
expect "morvex -lookup O" "OLD.DAT"
expect "morvex -Source " "base1.bsp maps pics"
expect "morvex -s maps/" "maps/e1m1.BSP"
expect "morvex -F " "maps pics"
expect "morvex -folder p" "pics"
expect "morvex -SA " ""
expect "morvex -p" "-PAL -PALette -PV -PreView"
expect "morvex -u" "-U -Update"
expect "morvex -UPDATE" "-Update"
expect "morvex -PreView " "OLD.HTML maps page.html pics"
expect "morvex -pv maps/" ""
expect "morvex -PV p" "page.html pics"
expect "morvex -d" "-DS -DownScale"
expect "morvex -DS " "1 16 2 32 4 64 8"
expect "morvex -downscale 1" "1 16"
expect "morvex -PAL q2.act -" "-DS -DownScale -F -Folder -H -Help -LU -LookUp -NC -NoCheck -PAL -PALette -PV -PreView -R -Replace -S -S16 -SA -SF -SK -SKip -Set16 -SetAlpha -Source -SubFolders -U -Update"

[[ $failures -eq 0 ]] && echo "all completions as expected"
exit $((failures > 0))
