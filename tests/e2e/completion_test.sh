#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shell completion that is installed with karvent offers every option
# its --help names, and the values of --dir.
source "$(dirname "$0")/lib.sh" "$@"

COMPLETIONS=$(realpath "$(dirname "$0")/../../packaging/completions")

# Every option --help shows: --init, --dir, -h and the rest, one a line.
help_options() {
  "$KARVENT" --help | grep -oE -- '(^|[ (])--?[A-Za-z][A-Za-z-]*' | sed -E 's/^[ (]//' | sort -u
}

# What bash's completion offers for the words typed, the last being the one
# completed, one a line.
bash_offers() {
  bash -c 'source "$1/karvent.bash"; shift; COMP_WORDS=(karvent "$@"); COMP_CWORD=$#; _karvent
           printf "%s\n" "${COMPREPLY[@]}"' completion "$COMPLETIONS" "$@"
}

case_bash_offers_every_option_of_help() {
  local options offered
  options=$(help_options)
  [ "$(wc -l <<<"$options")" -ge 8 ] || fail_without_screen "--help names too few options: $options"
  offered=$(bash_offers "" | sort -u)
  [ "$offered" = "$options" ] || fail_without_screen "bash offers $(echo $offered), --help names $(echo $options)"
  [ "$(bash_offers --d)" = "--dir" ] || fail_without_screen "--d does not complete to --dir"
  [ "$(bash_offers --dir "" | tr '\n' ' ')" = "1 2 3 4 5 " ] || fail_without_screen "--dir is not offered 1 to 5"
  [ "$(bash_offers --find x "")" = "--dir" ] || fail_without_screen "after --find TEXT, --dir is not offered"
  [ "$(bash_offers --dir 2 "" | tr '\n' ' ')" = "--find --list --show --versions --prune-versions " ] ||
    fail_without_screen "after --dir N, the queries are not offered"
  [ "$(bash_offers --show 12 "" | tr '\n' ' ')" = "--dir --kept " ] ||
    fail_without_screen "after --show N, --dir and --kept are not offered"
  [ -z "$(bash_offers --versions "")" ] || fail_without_screen "the entry number of --versions is offered something"
  [ -z "$(bash_offers --find "")" ] || fail_without_screen "the text of --find is offered something"
  [ -z "$(bash_offers --init "")" ] || fail_without_screen "something is offered after --init"
}

case_zsh_names_every_option_of_help() {
  local option
  for option in $(help_options); do
    case $option in
      -h | --help) grep -qF -- "{-h,--help}" "$COMPLETIONS/_karvent" || fail_without_screen "zsh lacks $option" ;;
      -V | --version) grep -qF -- "{-V,--version}" "$COMPLETIONS/_karvent" || fail_without_screen "zsh lacks $option" ;;
      *) grep -qF -- ")$option[" "$COMPLETIONS/_karvent" || fail_without_screen "zsh's completion does not name $option" ;;
    esac
  done
  if command -v zsh > /dev/null; then zsh -n "$COMPLETIONS/_karvent" || fail_without_screen "_karvent is not valid zsh"; fi
}

run_cases
