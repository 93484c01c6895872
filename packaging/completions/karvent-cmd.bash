# SPDX-License-Identifier: MIT
# bash completion for karvent-cmd: its options, then /C and a command line,
# whose words are file names.
_karvent_cmd() {
  local current=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W '/C --help --version -h -V' -- "$current")
  elif [ "${COMP_WORDS[1],,}" = /c ]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
  fi
}
complete -F _karvent_cmd karvent-cmd
