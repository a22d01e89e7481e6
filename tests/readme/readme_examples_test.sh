#!/usr/bin/env bash
# The README's examples on the bundled example, run as written with the built
# program as `morvex` on the PATH: the demo's command prints the lines the
# README shows, and the texture-set commands run, their -Update run after an
# edit printing what the README shows.
set -euo pipefail
root=$(cd "${1:?usage: readme_examples_test.sh <source tree> <program>}" && pwd)
program=$(realpath "${2:?usage: readme_examples_test.sh <source tree> <program>}")
readme="$root/README.md"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir "$home/bin"
ln -s "$program" "$home/bin/morvex"
export HOME="$home" PATH="$home/bin:$PATH"
status=0

# The fenced block that follows the first line matching `marker`.
block_after() {
  awk -v marker="$1" 'index($0, marker) { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next } inside' "$readme"
}
# The last lines of what a command printed, as many as `expected` has.
check() {
  local what=$1 expected=$2 output=$3
  local got
  # The run's time in seconds is the load's, not the README's.
  got=$(printf '%s\n' "$output" | tail -n "$(printf '%s\n' "$expected" | wc -l)" | sed -E 's/ in [0-9]+s/ in 0s/')
  if [ "$got" != "$expected" ]; then
    echo "$what printed, at its end:"
    printf '%s\n' "$got"
    echo "where the README shows:"
    printf '%s\n' "$expected"
    status=1
  fi
}

# The demo, as the README says make demo runs it, up to its exit status.
demo=$(grep -o '`morvex -PALette example.act[^`]*`' "$readme" | head -n 1 | tr -d '`')
[ -n "$demo" ] || { echo "the README names no demo command"; exit 1; }
shown=$(block_after 'which prints after the banner' | sed '/^(exit status/,$d')
cp -r "$root/example" "$home/demo"
output=$(cd "$home/demo" && eval "$demo" < /dev/null)
check "$demo" "$shown" "$output"

# Working on a texture set: every command in turn, from the checkout; the
# look at the page becomes an edit of one picture's pixels.
cd "$root"
while IFS= read -r line; do
  command=${line%%#*}
  case $command in
    xdg-open*) printf '\x7f' | dd of=textures/e1u1/panel.tga bs=1 seek=200 conv=notrunc status=none ;;
    *-U*) output=$(eval "$command" < /dev/null) ;;
    *) eval "$command" < /dev/null > /dev/null ;;
  esac
done < <(block_after '## Working on a texture set')
check "the -Update run" "$(block_after 'after an edit of `panel.tga` alone')" "$output"

[ $status -eq 0 ] && echo "the README's examples print what it shows"
exit $status
