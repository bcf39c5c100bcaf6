#!/usr/bin/env bash
# The bash completion, sourced as bash sources it and asked as bash asks it: COMP_WORDS
# and COMP_CWORD set, the function called, COMPREPLY read. No helper of the
# bash-completion package is loaded. With the program given, its own table of commands
# and each command's --help are held against what is offered.
# Usage: completion_test.sh COMPLETION_FILE [LUNAVUE_PROGRAM]
set -u
completion=$(realpath "$1") || exit 1
program=${2:+$(realpath "$2")}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch cycles.DAT try.dat Try.DAT both.dat both.DAT 'my cycles.DAT' notes.txt old.dat.bak data.csv DATA.CSV
mkdir records exports
touch records/april.DAT records/may.txt

# shellcheck source=/dev/null
source "$completion" || exit 1
declare -F _lunavue >/dev/null || { echo "FAIL: $completion defines no _lunavue"; exit 1; }
failures=0
dataFiles='both|cycles|my cycles|try|Try'

# The words bash would offer for the command line given as words, the last one being
# the word completed, sorted and joined by "|".
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _lunavue
    if ((${#COMPREPLY[@]} > 0)); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'; fi
}

check() {
    local expected got
    expected=$(tr '|' '\n' <<<"$1" | LC_ALL=C sort | grep -v '^$' | paste -sd '|')
    shift
    got=$(offered "$@")
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: %s\n  offered:  [%s]\n  expected: [%s]\n' "$*" "$got" "$expected"
        failures=$((failures + 1))
    fi
}

check "add|report|export|import|chart|graph|status|show|help|encrypt|decrypt|undo|log|$dataFiles" lunavue ''
check 'add' lunavue a
check 'chart|cycles' lunavue c
check 'graph' lunavue g
check 'status|show' lunavue s
check 'help' lunavue h
check 'try' lunavue t
check 'encrypt|export' lunavue e
check 'decrypt' lunavue d
check 'undo' lunavue u
check 'log' lunavue l
check 'add|report|export|import|chart|graph|status|show|encrypt|decrypt|undo|log' lunavue help ''
check 'report' lunavue help r
check 'encrypt|export' lunavue help e
check 'decrypt' lunavue help d
check '' lunavue help report '' 
check '--help|--version|--sample|--' lunavue -
check 'records/april' lunavue records/
check '' lunavue --sample ''
check '' lunavue cycles ''
check "$dataFiles" lunavue -- ''

check "$dataFiles" lunavue add ''
check "$dataFiles" lunavue add --date 2027-01-14 ''
check "$dataFiles" lunavue add --create --start ''
check '' lunavue add cycles ''
check '--date|--temp|--no-temp|--start|--no-start|--type|--no-type|--break|--no-break|--count|--create|--force|--identity|--help' lunavue add cycles -
check '--no-break|--no-start|--no-temp|--no-type' lunavue add cycles --no
check '1|2|3|4|5' lunavue add cycles --type ''
check "$(date +%Y-%m-%d)|today|yesterday" lunavue add cycles --date ''
check 'yesterday' lunavue add cycles --date y
check '' lunavue add cycles --temp ''

check '--json|--all|--no-prompt|--identity|--help' lunavue report -
check "$dataFiles" lunavue report ''

check "$dataFiles" lunavue export ''
check 'both.dat|both.DAT|cycles.DAT|data.csv|DATA.CSV|exports|my cycles.DAT|notes.txt|old.dat.bak|records|try.dat|Try.DAT' \
    lunavue export cycles ''
check "$dataFiles" lunavue export --remind 3 ''
check '--ics|--csv|--history|--remind|--all|--identity|--help' lunavue export cycles -
check '' lunavue export cycles --remind ''

check 'data.csv|DATA.CSV|exports/|records/' lunavue import ''
check "$dataFiles" lunavue import data.csv ''
# bash splits COLUMN=DESCRIPTION at the "=".
check "$dataFiles" lunavue import --type 3 = PMS data.csv ''
check '' lunavue import data.csv cycles --type 3 =
check '--type|--force|--identity|--help' lunavue import data.csv cycles -

check "$dataFiles" lunavue chart ''
check '--cycle|--svg|--all|--identity|--help' lunavue chart cycles -
check '' lunavue chart cycles --cycle ''
check 'data.csv' lunavue chart cycles --svg d
check "$dataFiles" lunavue chart --svg out.svg ''
check '' lunavue chart cycles --svg out.svg ''
check "$dataFiles" lunavue graph ''
check '--svg|--identity|--help' lunavue graph cycles -
check 'both.dat|both.DAT|cycles.DAT|data.csv|DATA.CSV|exports|my cycles.DAT|notes.txt|old.dat.bak|records|try.dat|Try.DAT' \
    lunavue graph cycles --svg ''
check "$dataFiles" lunavue status ''
check "$dataFiles" lunavue status --within 2 ''
check '--within|--no-prompt|--identity|--help' lunavue status cycles -
check '--date|--last|--identity|--help' lunavue show cycles -
check "$dataFiles" lunavue show --last 3 ''
check '' lunavue status cycles --within ''
check '' lunavue status cycles ''

check "$dataFiles" lunavue encrypt ''
check "$dataFiles" lunavue decrypt ''
check '--passphrase|--recipient|--recipients-file|--identity|--help' lunavue encrypt cycles -
check '' lunavue encrypt cycles --recipient ''
check 'data.csv' lunavue encrypt cycles --recipients-file d
check 'data.csv' lunavue report cycles --identity d
check "$dataFiles" lunavue report --identity key.txt ''
check '--identity|--help' lunavue decrypt cycles -
check '' lunavue decrypt cycles ''
check "$dataFiles" lunavue encrypt --recipient age1xyz ''
check "$dataFiles" lunavue encrypt --recipients-file keys.txt ''
check "$dataFiles" lunavue decrypt --identity key.txt ''
check 'data.csv' lunavue status cycles --identity d
check 'records/april.DAT|records/may.txt' lunavue add cycles --identity records/
check "$dataFiles" lunavue undo ''
check "$dataFiles" lunavue undo --redo ''
check "$dataFiles" lunavue log --identity key.txt ''
check '--redo|--force|--identity|--help' lunavue undo cycles -
check '' lunavue undo cycles ''
check '--identity|--help' lunavue log cycles -
# status takes no --date: the word after it is no date but the data file.
check "$dataFiles" lunavue status --date ''

if [[ $(complete -p lunavue) != 'complete -F _lunavue lunavue' ]]; then
    echo "FAIL: the function is not registered for lunavue: $(complete -p lunavue 2>&1)"
    failures=$((failures + 1))
fi

# Every command of the program's table is offered, at the top and after help, and each
# one's options are exactly those its --help lists, each at the start of a line (export's
# own under --ics indented further); the top level's too,
# with "--".
if [[ -n $program ]]; then
    listedOptions() { "$program" "$@" --help | sed -n 's/^ *\(--[a-z][a-z-]*\).*/\1/p' | LC_ALL=C sort -u | paste -sd '|'; }
    commands=$("$program" --help | sed -n 's/^  lunavue \([a-z][a-z-]*\).*/\1/p')
    [[ -n $commands ]] || { echo "FAIL: $program --help lists no command"; failures=$((failures + 1)); }
    check "$(paste -sd '|' <<<"$commands")|help|$dataFiles" lunavue ''
    check "$(paste -sd '|' <<<"$commands")" lunavue help ''
    check "$(listedOptions)|--" lunavue -
    for command in $commands; do
        named=$(listedOptions "$command")
        [[ -n $named ]] || { echo "FAIL: lunavue $command --help lists no option"; failures=$((failures + 1)); }
        check "$named" lunavue "$command" cycles -
    done
fi

if ((failures > 0)); then
    echo "$failures completion checks failed"
    exit 1
fi
echo "Every completion check passed."
