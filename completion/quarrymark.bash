# Bash completion for quarrymark: its options, and files and directories for LOG (a file, or a
# directory that holds CALLERS). The texts of --find and --caller and the dates of --since and
# --until are the user's own: nothing is offered there.
# Installed as share/bash-completion/completions/quarrymark.

_quarrymark() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  COMPREPLY=()
  case $prev in
    -f | --find | -u | --caller | -S | --since | -U | --until) return 0 ;;
  esac
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -h | --help | -V | --version) return 0 ;;
      --) break ;;
    esac
  done
  if [[ $cur == -* ]] && ((i == COMP_CWORD)); then
    mapfile -t COMPREPLY < <(compgen -W '--find --caller --since --until --session --count
      --json --follow --ignore-case --view --help --version' -- "$cur")
    return 0
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quarrymark quarrymark
