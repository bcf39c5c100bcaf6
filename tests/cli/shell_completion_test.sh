#!/usr/bin/env bash
# The zsh and fish completions, loaded as each shell loads them and asked as each shell
# asks: zsh finds _lunavue on its fpath through compinit and completes a line typed into
# an interactive zsh on a pseudo-terminal (zpty), whose compadd is wrapped to write down
# what is added; fish answers `complete -C LINE`. With the program given, its own table
# of commands and each command's --help are held against what is offered.
# Usage: shell_completion_test.sh ZSH_COMPLETION FISH_COMPLETION [LUNAVUE_PROGRAM]
set -u
zshCompletion=$(realpath "$1") || exit 1
fishCompletion=$(realpath "$2") || exit 1
program=${3:+$(realpath "$3")}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# zsh takes a completion function from a file of its name on fpath.
mkdir "$scratch/fpath" "$scratch/work"
cp "$zshCompletion" "$scratch/fpath/_lunavue"
cd "$scratch/work" || exit 1
touch cycles.DAT try.dat Try.DAT both.dat both.DAT 'my cycles.DAT' notes.txt old.dat.bak data.csv DATA.CSV
mkdir records exports
touch records/april.DAT records/may.txt
failures=0
today=$(date +%Y-%m-%d)
dataFiles='both|cycles|my cycles|try|Try'
commands='add|chart|decrypt|encrypt|export|graph|import|log|report|show|status|undo'

# Each line of the answer is a line that was completed, a tab and what was offered for
# it, joined by "|".
askZsh() {
    timeout 60 zsh -f -c '
        zmodload zsh/zpty || exit 1
        folder=$1 capture=$2
        shift 2
        zpty z zsh -f -i
        # A line is typed only once the shell waits at its prompt: what is typed earlier
        # may be dropped as the line editor sets the terminal up.
        ready() { zpty -r -m z out "*$1*READY> " || { print -u2 "zsh did not answer: $1"; exit 1; } }
        zpty -w z "PS1=\"READY> \"; unsetopt autolist; setopt nobeep; LISTMAX=100000; print __S\"\"TART__"
        ready __START__
        zpty -w z "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D; print __L\"\"OADED__"
        ready __LOADED__
        # What compadd is given to add, as completion would match it; the calls that
        # only ask (-O, -A, -D) are passed on untouched.
        zpty -w z "compadd() { local -a m; if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi; builtin compadd -O m \"\$@\"; (( \$#m )) && print -rl -- \$m >> ${(q)capture}; builtin compadd \"\$@\"; }; print __H\"\"OOKED__"
        ready __HOOKED__
        for line in "$@"; do
            : > $capture
            zpty -w -n z "$line"$'\''\t\C-u'\''
            zpty -w z "print -r -- __E\"\"ND__"
            ready __END__
            print -r -- "$line"$'\''\t'\''"${(j:|:)${(f)"$(<$capture)"}}"
        done
        zpty -d z
    ' zsh "$scratch/fpath" "$scratch/capture" "$@"
}

askFish() {
    timeout 60 fish --no-config -c '
        source $argv[1]; or exit 1
        for line in $argv[2..-1]
            printf "%s\t%s\n" $line (complete -C $line | string replace -r "\t.*" "" | string join "|")
        end
    ' "$fishCompletion" "$@"
}

# The cases: a line as typed, what both shells offer, and what fish offers where it
# differs (fish keeps a folder's slash; zsh shows it but adds it after the name).
cases=(
    "lunavue rep"                                   "report"
    "lunavue export x --"                           "--csv|--help|--history|--ics|--remind|--all|--identity"
    "lunavue "                                      "$commands|help|$dataFiles"
    "lunavue -"                                     "--help|--version|--sample|--"
    "lunavue a"                                     "add"
    "lunavue c"                                     "chart|cycles"
    "lunavue e"                                     "encrypt|export"
    "lunavue d"                                     "decrypt"
    "lunavue records/"                              "records/april"
    "lunavue --sample "                             ""
    "lunavue cycles "                               ""
    "lunavue -- "                                   "$dataFiles"
    "lunavue add "                                  "$dataFiles"
    "lunavue add --date 2027-01-14 "                "$dataFiles"
    "lunavue add --create --start "                 "$dataFiles"
    "lunavue add cycles "                           ""
    "lunavue add cycles -"                          "--date|--temp|--no-temp|--start|--no-start|--type|--no-type|--break|--no-break|--count|--create|--force|--identity|--help"
    "lunavue add cycles --no"                       "--no-break|--no-start|--no-temp|--no-type"
    "lunavue add cycles --type "                    "1|2|3|4|5"
    "lunavue add cycles --date "                    "$today|today|yesterday"
    "lunavue add cycles --date y"                   "yesterday"
    "lunavue add --identity key.txt "               "$dataFiles"
    "lunavue add cycles --identity d"               "data.csv"
    "lunavue add cycles --temp "                    ""
    "lunavue add -- --odd "                         ""
    "lunavue report -"                              "--json|--all|--no-prompt|--identity|--help"
    "lunavue report "                               "$dataFiles"
    "lunavue export --remind 3 "                    "$dataFiles"
    "lunavue export cycles --remind "               ""
    "lunavue import data.csv "                      "$dataFiles"
    "lunavue import --type 3 data.csv "             "$dataFiles"
    "lunavue import data.csv cycles -"              "--type|--force|--identity|--help"
    "lunavue import --identity key.txt data.csv "   "$dataFiles"
    "lunavue chart cycles -"                        "--cycle|--svg|--all|--identity|--help"
    "lunavue chart cycles --cycle "                 ""
    "lunavue chart cycles --svg d"                  "data.csv"
    "lunavue chart --svg out.svg "                  "$dataFiles"
    "lunavue graph cycles -"                        "--svg|--identity|--help"
    "lunavue graph "                                "$dataFiles"
    "lunavue status "                               "$dataFiles"
    "lunavue status cycles -"                       "--within|--no-prompt|--identity|--help"
    "lunavue show cycles -"                         "--date|--last|--identity|--help"
    "lunavue status cycles --within "               ""
    "lunavue status --within 3 "                    "$dataFiles"
    "lunavue status cycles --identity d"            "data.csv"
    # status takes no --date: the word after it is no date but the data file.
    "lunavue status --date "                        "$dataFiles"
    "lunavue encrypt "                              "$dataFiles"
    "lunavue encrypt cycles -"                      "--passphrase|--recipient|--recipients-file|--identity|--help"
    "lunavue encrypt cycles --recipient "           ""
    "lunavue encrypt --recipient age1xyz "          "$dataFiles"
    "lunavue encrypt cycles --recipients-file d"    "data.csv"
    "lunavue encrypt --recipients-file keys.txt "   "$dataFiles"
    "lunavue encrypt cycles "                       ""
    "lunavue decrypt "                              "$dataFiles"
    "lunavue decrypt cycles -"                      "--identity|--help"
    "lunavue decrypt --identity key.txt "           "$dataFiles"
    "lunavue decrypt cycles "                       ""
    "lunavue u"                                     "undo"
    "lunavue l"                                     "log"
    "lunavue undo "                                 "$dataFiles"
    "lunavue undo cycles -"                         "--redo|--force|--identity|--help"
    "lunavue undo --redo "                          "$dataFiles"
    "lunavue undo cycles "                          ""
    "lunavue log "                                  "$dataFiles"
    "lunavue log cycles -"                          "--identity|--help"
    "lunavue help "                                 "$commands"
    "lunavue help re"                               "report"
    "lunavue help e"                                "encrypt|export"
    "lunavue help report "                          ""
)
declare -A fishOnly=(
    ["lunavue import "]="data.csv|DATA.CSV|exports/|records/"
    ["lunavue add cycles --type="]="--type=1|--type=2|--type=3|--type=4|--type=5"
    ["lunavue add cycles --date="]="--date=$today|--date=today|--date=yesterday"
    ["lunavue decrypt cycles --identity=d"]="--identity=data.csv"
)
declare -A zshOnly=(
    ["lunavue import "]="data.csv|DATA.CSV|exports|records"
    ["lunavue add cycles --type="]="1|2|3|4|5"
    ["lunavue add cycles --date="]="$today|today|yesterday"
    ["lunavue decrypt cycles --identity=d"]="data.csv"
)

sorted() { tr '|' '\n' <<<"$1" | grep -v '^$' | LC_ALL=C sort | paste -sd '|'; }

# Checks each answer of the shell in $1 against its expected line in the array named $2.
checkAnswers() {
    local shell=$1 line got
    local -n expected=$2
    local -A seen=()
    while IFS=$'\t' read -r line got; do
        seen[$line]=1
        if [[ $(sorted "$got") != "$(sorted "${expected[$line]}")" ]]; then
            printf 'FAIL (%s): %s\n  offered:  [%s]\n  expected: [%s]\n' "$shell" "$line" "$(sorted "$got")" \
                "$(sorted "${expected[$line]}")"
            failures=$((failures + 1))
        fi
    done
    for line in "${!expected[@]}"; do
        if [[ -z ${seen[$line]:-} ]]; then
            echo "FAIL ($shell): no answer for \"$line\""
            failures=$((failures + 1))
        fi
    done
}

declare -A zshExpected=() fishExpected=()
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    zshExpected[${cases[i]}]=${cases[i + 1]}
    fishExpected[${cases[i]}]=${cases[i + 1]}
done
for line in "${!zshOnly[@]}"; do zshExpected[$line]=${zshOnly[$line]}; done
for line in "${!fishOnly[@]}"; do fishExpected[$line]=${fishOnly[$line]}; done

checkAnswers zsh zshExpected < <(askZsh "${!zshExpected[@]}")
checkAnswers fish fishExpected < <(askFish "${!fishExpected[@]}")

# Every command of the program's table is offered by both shells, at the top and after
# help, and the options they offer for each are exactly those its --help lists, each at
# the start of a line (export's own under --ics indented further).
if [[ -n $program ]]; then
    listedOptions() { "$program" "$@" --help | sed -n 's/^ *\(--[a-z][a-z-]*\).*/\1/p' | LC_ALL=C sort -u | paste -sd '|'; }
    listed=$("$program" --help | sed -n 's/^  lunavue \([a-z][a-z-]*\).*/\1/p')
    [[ -n $listed ]] || { echo "FAIL: $program --help lists no command"; failures=$((failures + 1)); }
    declare -A fromProgram=(
        ["lunavue "]="$(paste -sd '|' <<<"$listed")|help|$dataFiles"
        ["lunavue help "]="$(paste -sd '|' <<<"$listed")"
    )
    for command in $listed; do
        fromProgram["lunavue $command cycles -"]=$(listedOptions "$command")
        [[ -n ${fromProgram["lunavue $command cycles -"]} ]] ||
            { echo "FAIL: lunavue $command --help lists no option"; failures=$((failures + 1)); }
    done
    checkAnswers zsh fromProgram < <(askZsh "${!fromProgram[@]}")
    checkAnswers fish fromProgram < <(askFish "${!fromProgram[@]}")
fi

if ((failures > 0)); then
    echo "$failures completion checks failed"
    exit 1
fi
echo "Every zsh and fish completion check passed."
