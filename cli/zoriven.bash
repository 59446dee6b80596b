# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for zoriven: its options, their values, and files.
_zoriven() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --to) mapfile -t COMPREPLY < <(compgen -W 'latin cyrillic' -- "$cur"); return ;;
    --rules) mapfile -t COMPREPLY < <(compgen -W 'classic official' -- "$cur"); return ;;
    --apostrophe) mapfile -t COMPREPLY < <(compgen -W 'modifier ascii' -- "$cur"); return ;;
    --encoding) mapfile -t COMPREPLY < <(compgen -W 'utf-8 cp1251' -- "$cur"); return ;;
    -o | --output) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--to --rules --apostrophe --encoding -o --output
      --help --version' -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _zoriven zoriven
