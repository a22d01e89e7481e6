# bash completion for morvex
#
# Option names are matched without regard to case, in full or by their
# capital letters, as the program matches them; a word is completed to the
# spelling the usage sheet shows.

_morvex_options=(-Help -H -Replace -R -SKip -SK -SubFolders -SF -NoCheck -NC
  -Set16 -S16 -SetAlpha -SA -LookUp -LU -PALette -PAL -Folder -F -Source -S
  -Update -U -PreView -PV -DownScale -DS)

# Files ending in one of the extensions $1 (space-separated, any case) and
# folders, below the word $2.
_morvex_files() {
  local extensions=$1 word=$2 candidate extension
  local IFS=$'\n'
  for candidate in $(compgen -f -- "$word"); do
    if [[ -d $candidate ]]; then
      COMPREPLY+=("$candidate")
      continue
    fi
    for extension in ${extensions// /$'\n'}; do
      if [[ ${candidate,,} == *."$extension" ]]; then
        COMPREPLY+=("$candidate")
        break
      fi
    done
  done
}

_morvex() {
  local word=${COMP_WORDS[COMP_CWORD]}
  local previous=""
  ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  local extension
  case ${previous,,} in
    -palette | -pal) extension="act pcx pak" ;;
    -lookup | -lu) extension=dat ;;
    -source | -s) extension=bsp ;;
    -preview | -pv) extension=html ;;
    -folder | -f)
      compopt -o filenames 2>/dev/null
      local IFS=$'\n'
      COMPREPLY=($(compgen -d -- "$word"))
      return
      ;;
    -setalpha | -sa) return ;;
    -downscale | -ds)
      local divisor
      for divisor in 1 2 4 8 16 32 64; do
        [[ $divisor == "$word"* ]] && COMPREPLY+=("$divisor")
      done
      return
      ;;
  esac
  if [[ -n ${extension-} ]]; then
    compopt -o filenames 2>/dev/null
    _morvex_files "$extension" "$word"
    return
  fi

  local option
  for option in "${_morvex_options[@]}"; do
    [[ ${option,,} == "${word,,}"* ]] && COMPREPLY+=("$option")
  done
}

complete -F _morvex morvex
