# SPDX-License-Identifier: MIT
# bash completion for karvent: its options, each alone on the command line.
_karvent() {
  local current=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  # --from-dos takes the DOS directory the catalogue was in (C:\KARVENT),
  # which no local name completes; the other options take nothing.
  [ "$COMP_CWORD" -eq 1 ] || return 0
  mapfile -t COMPREPLY < <(compgen -W '--init --from-dos --help --version -h -V' -- "$current")
}
complete -F _karvent karvent
