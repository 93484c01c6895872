# SPDX-License-Identifier: MIT
# bash completion for karvent: every option of --help, and after --dir the
# five data directories. --find takes a text, --show an entry number and
# --from-dos the DOS directory the catalogue was in (C:\KARVENT), which no
# local name completes.
_karvent() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $previous in
    --dir)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5' -- "$current")
      return 0
      ;;
    --find | --show | --from-dos) return 0 ;;
  esac
  local options='' word query=0 directory=0
  if [ "$COMP_CWORD" -eq 1 ]; then
    options='--init --from-dos --find --list --show --dir --help --version -h -V'
  else
    # --dir goes with one of --find, --list and --show, before or after it.
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
      case $word in
        --find | --list | --show) query=1 ;;
        --dir) directory=1 ;;
      esac
    done
    if [ "$query" = 1 ] && [ "$directory" = 0 ]; then options='--dir'; fi
    if [ "$query" = 0 ] && [ "$directory" = 1 ]; then options='--find --list --show'; fi
  fi
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
}
complete -F _karvent karvent
