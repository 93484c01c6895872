# SPDX-License-Identifier: MIT
# bash completion for karvent: every option of --help, and after --dir the
# five data directories. --find takes a text, --show and --versions an entry
# number, --kept a version, --prune-versions a number of days and --from-dos
# the DOS directory the catalogue was in (C:\KARVENT), which no local name
# completes.
_karvent() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $previous in
    --dir)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3 4 5' -- "$current")
      return 0
      ;;
    --find | --show | --from-dos | --versions | --kept | --prune-versions) return 0 ;;
  esac
  local options='' word query=0 directory=0 show=0 kept=0
  local queries='--find --list --show --versions --prune-versions'
  if [ "$COMP_CWORD" -eq 1 ]; then
    options="--init --from-dos $queries --dir --help --version -h -V"
  else
    # --dir goes with one of the queries, before or after it; --kept with --show.
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
      case $word in
        --show) query=1 show=1 ;;
        --find | --list | --versions | --prune-versions) query=1 ;;
        --kept) kept=1 ;;
        --dir) directory=1 ;;
      esac
    done
    if [ "$query" = 1 ] && [ "$directory" = 0 ]; then options='--dir'; fi
    if [ "$show" = 1 ] && [ "$kept" = 0 ]; then options="$options --kept"; fi
    if [ "$query" = 0 ] && [ "$directory" = 1 ]; then options=$queries; fi
  fi
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
}
complete -F _karvent karvent
