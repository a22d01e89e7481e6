#!/usr/bin/env bash
# Every make target's commands, as `make -n` prints them, may name outputs only
# inside the source tree (the build folders are in it). A tool given an output
# path may create, truncate or unlink it: /dev/null named that way is deleted
# when the tool runs as root. Shell redirections to /dev/null are harmless, the
# shell only opens the device.
set -uo pipefail
root=$(cd "${1:?usage: make_outputs_test.sh <source tree>}" && pwd -P)
cd "$root"

targets=$(sed -n 's/^\.PHONY: *//p' Makefile)
[ -n "$targets" ] || { echo "no .PHONY targets in the Makefile"; exit 1; }

status=0
inside() {
  local path=$1 dir
  [[ $path == /* ]] || path="$root/$path"
  dir=$(dirname "$path")
  while [ ! -d "$dir" ]; do dir=$(dirname "$dir"); done
  dir=$(cd "$dir" && pwd -P)
  [[ $dir == "$root" || $dir == "$root"/* ]]
}
for target in $targets; do
  commands=$(make -n -B "$target" 2>/dev/null) || true
  # Arguments of output options, then redirection targets other than /dev/null.
  outputs=$(printf '%s\n' "$commands" | grep -oE -- '(^| )(-o|--output|--html|--html-details|--xml|--json|--csv|--txt|--sonarqube|--cobertura|--coveralls)(=| +)[^ ;|&]+' |
              sed -E 's/^ ?[^ =]+(=| +)//')
  redirects=$(printf '%s\n' "$commands" | grep -oE '[0-9]?>>? *[^ ;|&>]+' | sed -E 's/^[0-9]?>>? *//' | grep -vxE '/dev/null|&[0-9]' || true)
  for path in $outputs $redirects; do
    if ! inside "$path"; then
      echo "make $target names $path as an output, outside $root"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "every make target's outputs lie inside $root"
exit $status
