# fish completion for lunavue: the commands, their options and values, and the data files
# of a folder, offered without their extension as the program adds it.

# The data files (*.dat, *.DAT) of the folder the word in $argv[1] names, without the
# extension; fish shows name.dat and name.DAT once.
function __lunavue_data_files
    set -l folder ''
    string match -q -- '*/*' $argv[1]; and set folder (string replace -r '[^/]*$' '' -- $argv[1])
    for file in $folder*.dat $folder*.DAT
        test -f $file; and string replace -r '\.[^.]*$' '' -- $file
    end
end

# The CSV files (*.csv, *.CSV) and the folders whose names begin with $argv[1].
function __lunavue_csv_files
    for file in $argv[1]*
        if test -d $file
            echo $file/
        else if string match -qr -- '\.(csv|CSV)$' $file
            echo $file
        end
    end
end

# The value the option $argv[2] of the command $argv[1] takes, for the word $argv[3].
function __lunavue_value
    switch $argv[1]:$argv[2]
        case add:--date show:--date
            date +%Y-%m-%d
            printf '%s\n' today yesterday
        case add:--type
            printf '%s\n' 1 2 3 4 5
        case add:--break
            printf '%s\n' pregnancy breastfeeding contraception illness atypical none
        case chart:--svg graph:--svg '*:--identity' encrypt:--recipients-file
            __fish_complete_path $argv[3]
    end
end

function __lunavue_complete
    set -l words (commandline -opc)
    set -l word (commandline -ct)
    # The program's commands; "help" names any of them.
    set -l commands add report export import chart graph status show encrypt decrypt undo log
    if test (count $words) -eq 1
        if string match -q -- '-*' $word
            printf '%s\n' --help --version --sample --
        else
            printf '%s\n' $commands help
            __lunavue_data_files $word
        end
        return
    end

    set -l command $words[2]
    set -l options
    set -l valued
    switch $command
        case add
            set options --date --temp --no-temp --start --no-start --type --no-type --break --no-break --count --create --force --identity --help
            set valued --date --temp --type --break --identity
        case report
            set options --json --all --no-prompt --identity --help
            set valued --identity
        case export
            set options --ics --csv --history --remind --all --identity --help
            set valued --remind --identity
        case import
            set options --type --force --identity --help
            set valued --type --identity
        case chart
            set options --cycle --svg --all --identity --help
            set valued --cycle --svg --identity
        case graph
            set options --svg --identity --help
            set valued --svg --identity
        case status
            set options --within --no-prompt --identity --help
            set valued --within --identity
        case show
            set options --date --last --identity --help
            set valued --date --last --identity
        case encrypt
            set options --passphrase --recipient --recipients-file --identity --help
            set valued --recipient --recipients-file --identity
        case decrypt
            set options --identity --help
            set valued --identity
        case undo
            set options --redo --force --identity --help
            set valued --identity
        case log
            set options --identity --help
            set valued --identity
        case help
            test (count $words) -eq 2; and printf '%s\n' $commands
            return
        case --
            test (count $words) -eq 2; and __lunavue_data_files $word
            return
        case '*'
            # --sample NAME names a new file; lunavue NAME takes nothing more.
            return
    end

    # --opt=VALUE: the value after the "=".
    if string match -qr -- '^--[^=]+=' $word
        set -l option (string replace -r '=.*' '' -- $word)
        set -l value (string replace -r '^[^=]*=' '' -- $word)
        for candidate in (__lunavue_value $command $option $value)
            echo $option=$candidate
        end
        return
    end
    # The word after an option that takes a value is that value.
    if contains -- $words[-1] $valued
        __lunavue_value $command $words[-1] $word
        return
    end
    if string match -q -- '-*' $word
        printf '%s\n' $options
        return
    end

    # Which of the command's names this word is: options and their values are passed
    # over, and everything after "--" is a name.
    set -l names 0
    set -l ended 0
    set -l skip 0
    for given in $words[3..-1]
        if test $skip -eq 1
            set skip 0
        else if test $ended -eq 1; or not string match -q -- '-*' $given
            set names (math $names + 1)
        else if test $given = --
            set ended 1
        else if contains -- $given $valued
            set skip 1
        end
    end
    switch $command:$names
        case add:0 report:0 export:0 chart:0 graph:0 status:0 show:0 encrypt:0 decrypt:0 undo:0 log:0 import:1
            __lunavue_data_files $word
        case import:0
            __lunavue_csv_files $word
        case export:1
            __fish_complete_path $word
    end
end

complete -c lunavue -f -a '(__lunavue_complete)'
