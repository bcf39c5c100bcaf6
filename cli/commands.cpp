/*
 * Holds the table of the program's commands and the helpers that the commands share for messages,
 * loading and output. RunCommand carries one command from its arguments to its exit code: it joins
 * the command's options with the shared --identity, parses, answers faults and --help itself,
 * fills in a default data file, sets the day and moment as shared state, and only then calls the
 * command's function. Parsing and help take their options from the same joined list, so they
 * cannot drift apart. Errors leave through TellError as one prefixed, escaped line, and wrong
 * usage gives exit code 2. The character type of the locale is read once, on first need, and
 * decides how text and signs are written from then on.
 */
#include "cli/commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "cli/add_command.h"
#include "cli/show_command.h"
#include "cli/chart_command.h"
#include "cli/csv_commands.h"
#include "cli/export_command.h"
#include "cli/history_commands.h"
#include "cli/report_command.h"
#include "cli/seal_commands.h"
#include "cli/status_command.h"
#include "console/locale_charset.h"
#include "core/edit_distance.h"
#include "core/retry_io.h"
#include "core/store.h"
#include "core/text_controls.h"
#include "records/age_file.h"
#include "records/change_history.h"
#include "records/data_file_name.h"
#include "records/outcome_text.h"
#include "records/record_file.h"

namespace {
// The options of each command, in the order its help lists them; a help line that
// begins with a blank line opens a group of options.
constexpr OptionSpec ReportOptions[] = {
    {"--json", nullptr, nullptr, "  --json   the same figures as one JSON object (fields: man lunavue)\n"},
    {"--all", nullptr, nullptr,
     "  --all    the whole history instead of the 24 months: the cycles, the\n"
     "           calendar method and the look back take every start the file\n"
     "           holds; the temperature method stays on the 24 months\n"},
    {"--no-prompt", nullptr, nullptr,
     "  --no-prompt\n"
     "           never ask a passphrase: an encrypted file without a key file\n"
     "           is told in one line\n"},
    {"--help", nullptr, nullptr, "  --help   show this help\n"},
};

// The table gives spelling, value and help only. That --history and --remind go with --ics shows
// here in nothing but their deeper indentation, so a rule on which options combine cannot be read
// from an entry.
constexpr OptionSpec ExportOptions[] = {
    {"--ics", nullptr, nullptr,
     "  --ics            an iCalendar file (RFC 5545) of all-day events: the\n"
     "                   probable start of the next cycle and the days of its\n"
     "                   90 % range, the probable ovulation and the potentially\n"
     "                   fertile phase by each method that has an answer; the\n"
     "                   events keep their UIDs from one export to the next, so a\n"
     "                   calendar that matches UIDs updates them (calcurse adds\n"
     "                   them again: man lunavue); an existing OUT that is no\n"
     "                   iCalendar file is left alone\n"},
    {"--history", nullptr, nullptr, "    --history      the tagged cycle starts of the 24 months as events too\n"},
    {"--remind", "DAYS", "--remind takes a number of days from 0 to 30",
     "    --remind DAYS  a reminder DAYS days (0 to 30) before the next start\n"},
    {"--csv", nullptr, nullptr,
     "  --csv            the records themselves as the CSV of the cycle tracker\n"
     "                   drip: a row for each day with a cycle start, a reading\n"
     "                   or a day type, which lunavue import reads back as it\n"
     "                   was; an existing OUT is never overwritten\n"},
    {"--all", nullptr, nullptr,
     "  --all            the whole history instead of the 24 months: with --csv a\n"
     "                   row for every day the file holds; with --ics every\n"
     "                   tagged cycle start as an event (as --history), the\n"
     "                   estimates staying those of the 24 months\n"},
    {"--help", nullptr, nullptr, "  --help           show this help\n"},
};

// An option without a value has null for both its second and third strings. One with a value gives
// the word that stands for it in the help and the sentence for when it is wrong or left out.
constexpr OptionSpec ImportOptions[] = {
    {"--type", "COLUMN[=DESCRIPTION]", "--type needs a COLUMN",
     "  --type COLUMN[=DESCRIPTION]\n"
     "                 a day type: a day whose COLUMN holds anything but nothing or\n"
     "                 \"false\" gets it; up to five, numbered in the order given.\n"
     "                 DESCRIPTION (up to 15 letters and spaces) defaults to COLUMN\n"},
    {"--force", nullptr, nullptr, "  --force        replace NAME if it exists (otherwise it is never overwritten)\n"},
    {"--help", nullptr, nullptr, "  --help         show this help\n"},
};

constexpr OptionSpec AddOptions[] = {
    {"--temp", "VALUE", "--temp needs a reading, as 36.55",
     "  --temp VALUE   the morning's temperature, as the calendar's entry takes it:\n"
     "                 digits and at most one point, 34.5 to 40.0 in degrees\n"
     "                 Celsius or 94.5 to 104.4 in Fahrenheit (the entry takes\n"
     "                 40.1 to 40.4 too, as Fahrenheit: above 40.0 is\n"
     "                 Fahrenheit); not on a start or the two days after it\n"},
    {"--no-temp", nullptr, nullptr, "  --no-temp      remove the day's reading\n"},
    {"--start", nullptr, nullptr,
     "  --start        tag the day as the first day of a cycle; a reading on it,\n"
     "                 and on the two days after it, is set aside in the file\n"},
    {"--no-start", nullptr, nullptr,
     "  --no-start     untag it; what its tag set aside comes back, so a start\n"
     "                 tagged on the wrong day is moved by --no-start on it and\n"
     "                 --start on the right one\n"},
    {"--type", "N", "--type needs a day type, 1 to 5",
     "  --type N       give the day the day type N, 1 to 5 (days after the first\n"
     "                 cycle start)\n"},
    {"--no-type", nullptr, nullptr, "  --no-type      take its day type away\n"},
    {"--break", "REASON", "--break needs a reason: pregnancy, breastfeeding, contraception, illness, atypical or none",
     "  --break REASON mark the cycle the day lies in (from its start) as a break,\n"
     "                 left out of the estimates: pregnancy, breastfeeding,\n"
     "                 contraception, illness, atypical or none; on the latest\n"
     "                 start, no next start is expected until the next is tagged\n"},
    {"--no-break", nullptr, nullptr, "  --no-break     take the cycle's mark away\n"},
    {"--count", nullptr, nullptr,
     "  --count        count the cycle in the estimates, however far above her\n"
     "                 usual ones it is\n"},
    {"--date", "DAY", "--date needs a day: YYYY-MM-DD, today, yesterday or -N",
     "\n"
     "  --date DAY     the day (default: today): YYYY-MM-DD, today, yesterday or\n"
     "                 -N for N days ago; within the 24 months kept and not after\n"
     "                 today\n"},
    {"--create", nullptr, nullptr, "  --create       start the data file NAME.DAT when there is none yet\n"},
    {"--force", nullptr, nullptr, "  --force        save even though NAME ends early, with the records it holds\n"},
    {"--help", nullptr, nullptr, "  --help         show this help\n"},
};

constexpr OptionSpec ChartOptions[] = {
    {"--cycle", "N", "--cycle takes a cycle's number, 1 for the oldest",
     "  --cycle N   cycle N, counted from 1 for the oldest complete cycle of the\n"
     "              24 months\n"},
    {"--svg", "OUT", "--svg needs the name of the file to write",
     "  --svg OUT   write the chart to the SVG file OUT instead (- for standard\n"
     "              output), 180 mm wide, for printing; no terminal is needed\n"},
    {"--all", nullptr, nullptr,
     "  --all       with --svg: every complete cycle, oldest first, one below\n"
     "              the other in one taller file\n"},
    {"--help", nullptr, nullptr, "  --help      show this help\n"},
};

constexpr OptionSpec GraphOptions[] = {
    {"--svg", "OUT", "--svg needs the name of the file to write",
     "  --svg OUT   the file to write (- for standard output); an existing OUT\n"
     "              that is no SVG file is left alone\n"},
    {"--help", nullptr, nullptr, "  --help      show this help\n"},
};

constexpr OptionSpec EncryptOptions[] = {
    {"--passphrase", nullptr, nullptr, "  --passphrase          with a passphrase, asked twice on the terminal\n"},
    {"--recipient", "AGE1...", "--recipient needs an age public key, as age-keygen writes it (age1...)",
     "  --recipient AGE1...   to this age public key; give it again for more keys\n"},
    {"--recipients-file", "FILE", "--recipients-file needs a file of age public keys",
     "  --recipients-file FILE  to the keys of FILE, one age1... a line, as age -R reads it\n"},
    {"--help", nullptr, nullptr, "  --help                show this help\n"},
};

// Even a command without options of its own lists --help: WithIdentity only moves an entry it
// finds, so the joined list here becomes --identity, then --help.
constexpr OptionSpec DecryptOptions[] = {
    {"--help", nullptr, nullptr, "  --help   show this help\n"},
};

constexpr OptionSpec UndoOptions[] = {
    {"--redo", nullptr, nullptr, "  --redo   take back the newest undo not taken back yet\n"},
    {"--force", nullptr, nullptr,
     "  --force  undo even though another program changed NAME since Lunavue\n"
     "           last wrote it (what it holds then is kept too)\n"},
    {"--help", nullptr, nullptr, "  --help   show this help\n"},
};

constexpr OptionSpec LogOptions[] = {
    {"--help", nullptr, nullptr, "  --help   show this help\n"},
};

// Every command reads data files, and any of them may be encrypted: the key file goes
// with each, before its own --help.
constexpr OptionSpec IdentityOption = {
    "--identity", "FILE", "--identity needs an age key file, as age-keygen writes it",
    "  --identity FILE  the age key file that opens an encrypted data file\n"
    "                   (default: $LUNAVUE_IDENTITY; else its passphrase is asked)\n"};

// Returns a new list with --identity put in front of --help and the other options in their own
// order. For the report that is --json, --all, --no-prompt, --identity, --help. The copies still
// point at the string literals of the tables, so they stay valid after the list is gone.
std::vector<OptionSpec> WithIdentity(std::span<const OptionSpec> options) {
    std::vector<OptionSpec> all;
    // Two passes over the same options: the first leaves --help out, the second adds it back at
    // the end, wherever the table had it.
    for (const OptionSpec& option : options)
        if (std::string_view(option.name) != "--help") all.push_back(option);
    all.push_back(IdentityOption);
    for (const OptionSpec& option : options)
        if (std::string_view(option.name) == "--help") all.push_back(option);
    return all;
}

// These entries reach the parser only through WithIdentity, so --identity must not be listed here
// as well, or the help would show it twice.
constexpr OptionSpec StatusOptions[] = {
    {"--within", "DAYS", "--within needs a number of days, as 2",
     "  --within DAYS  exit with 0 only when the next start, or a potentially\n"
     "                 fertile phase, begins within DAYS days from today\n"},
    {"--no-prompt", nullptr, nullptr,
     "  --no-prompt    never ask a passphrase (nor does it when its output is no\n"
     "                 terminal, as in a shell prompt): an encrypted file\n"
     "                 without a key file is told in one line\n"},
    {"--help", nullptr, nullptr, "  --help         show this help\n"},
};

constexpr OptionSpec ShowOptions[] = {
    {"--date", "DAY", "--date needs a day: YYYY-MM-DD, today, yesterday or -N",
     "  --date DAY     the one day: YYYY-MM-DD, today, yesterday or -N for N days\n"
     "                 ago\n"},
    {"--last", "N", "--last needs a number of days, as 7",
     "  --last N       the last N days that hold something (default 7)\n"},
    {"--help", nullptr, nullptr, "  --help         show this help\n"},
};

// The options of the program itself, without a command. ProgramOptions hands them out as they
// stand, without the --identity that each command gets.
constexpr OptionSpec TopLevelOptions[] = {
    {"--sample", "NAME", "--sample needs the name of the file to write",
     "  --sample NAME  write NAME.DAT, two years of sample records ending today\n"
     "                 (never over an existing file); then: lunavue NAME\n"},
    {"--help", nullptr, nullptr, "  --help         show this help\n"},
    {"--version", nullptr, nullptr, "  --version      show the version\n"},
};

// Each command's file adds its line here, in the order the usage lists them.
const CommandEntry Commands[] = {
    {"report", "report [NAME] [--json] [--all]", ReportOptions, &ReportHelp, RunReportCommand, 0},
    {"export", "export [NAME [OUT]] --ics|--csv [--history] [--remind DAYS]", ExportOptions, &ExportHelp,
     RunExportCommand, 0},
    {"import", "import FILE.csv [NAME] [--type COLUMN[=DESCRIPTION]]... [--force]", ImportOptions, &ImportHelp,
     RunImportCommand, 1},
    {"add", "add [NAME] [--date DAY] [--create] CHANGE", AddOptions, &AddHelp, RunAddCommand, 0},
    {"chart", "chart [NAME] [--svg OUT] [--cycle N | --all]", ChartOptions, &ChartHelp, RunChartCommand, 0},
    {"graph", "graph [NAME] --svg OUT", GraphOptions, &GraphHelp, RunGraphCommand, 0},
    {"status", "status [NAME] [--within DAYS]", StatusOptions, &StatusHelp, RunStatusCommand, 0},
    {"show", "show [NAME] [--date DAY | --last N]", ShowOptions, &ShowHelp, RunShowCommand, 0},
    {"encrypt", "encrypt [NAME] --passphrase | --recipient AGE1... [--recipient ...] | --recipients-file FILE",
     EncryptOptions, &EncryptHelp, RunEncryptCommand, 0},
    {"decrypt", "decrypt [NAME]", DecryptOptions, &DecryptHelp, RunDecryptCommand, 0},
    {"undo", "undo [NAME] [--redo] [--force]", UndoOptions, &UndoHelp, RunUndoCommand, 0},
    {"log", "log [NAME]", LogOptions, &LogHelp, RunLogCommand, 0},
};

// Follows the options of a command that takes NAME in its help.
constexpr const char* DefaultFileHelp =
    "\n"
    "Without NAME, the data file that the environment variable LUNAVUE_FILE\n"
    "names (a name or a path) is used.\n";
}  // namespace

// The match is exact, in case too, and null means no such command. The pointer leads into the
// constant table, so a caller may keep it and must not free it.
const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry& entry : Commands)
        if (name == entry.name) return &entry;
    return nullptr;
}

// Visits in table order, which is the order of the usage. Since visit is a plain function pointer
// and can capture nothing, context is handed through untouched for whatever the caller wants to
// collect.
void ForEachCommand(void (*visit)(const CommandEntry& entry, void* context), void* context) {
    for (const CommandEntry& entry : Commands) visit(entry, context);
}

std::span<const OptionSpec> ProgramOptions() { return TopLevelOptions; }

// Writes the usage line, the about text, the options, the note on the default file where the
// command takes NAME, and the end text. A command with a usage text of its own gets that in place
// of the line made from its synopsis. The single writes go unchecked because a failure stays
// marked on the stream, where Flushed finds it at the end.
bool PrintCommandHelp(const CommandEntry& command, std::FILE* to) {
    if (command.help->usage != nullptr)
        std::fputs(command.help->usage, to);
    else
        std::fprintf(to, "Usage: lunavue %s\n", command.synopsis);
    std::fputs(command.help->about, to);
    for (const OptionSpec& option : WithIdentity(command.options)) std::fputs(option.help, to);
    if (command.dataNameAt >= 0) std::fputs(DefaultFileHelp, to);
    std::fputs(command.help->end, to);
    return Flushed(to);
}

// The order of the steps matters: a fault in the arguments ends with 2 before --help is looked at,
// and both end before any shared state is touched. So the key file, the day and the change moment
// are set only for a command that will really run.
int RunCommand(const CommandEntry& command, int argc, const char* const* argv, const Moment& now) {
    Arguments arguments;
    const std::vector<OptionSpec> options = WithIdentity(command.options);
    std::string fault = ParseArguments(options, argc, argv, arguments);
    if (!fault.empty()) return OptionError(command.name, fault);
    if (arguments.Has("--help")) return PrintCommandHelp(command, stdout) ? 0 : 1;
    // Must come before command.run, since loading an encrypted file inside the command needs the
    // key file to be known by then.
    if (const Argument* identity = arguments.Find("--identity")) SetIdentityFile(identity->value);
    // Only the names before NAME given: NAME was left out, not any name after it.
    const std::string_view defaultName = DefaultDataName();
    // dataNameAt is the place of NAME among the names, and the default goes in only when exactly
    // the names before it were given. For import it is 1: "import a.csv" has one name, so the
    // default becomes the second, while a bare "import" has none and gets nothing, as the default
    // would pass for the CSV file. A negative place means the command takes no NAME; testing that
    // first keeps the cast from turning it into a huge number.
    if (command.dataNameAt >= 0 && !defaultName.empty() &&
        arguments.Names().size() == static_cast<size_t>(command.dataNameAt))
        arguments.given.push_back({nullptr, defaultName, {}});
    // The store's window and the moment of changes come from the same now, so a run that crosses
    // midnight still works with one day throughout.
    Data.WindowDay = now.local;
    SetChangeMoment(now);
    return command.run(command, arguments, now);
}

// An unset variable and an empty one give the same empty answer, which RunCommand takes as no
// default. The view points into the environment itself, so it holds only while that variable is
// left unchanged.
std::string_view DefaultDataName() {
    const char* value = std::getenv(DefaultFileVariable);
    return value != nullptr ? value : "";
}

// An unknown name gives 2 without a word on standard error; a caller that wants a message has to
// look the name up first.
int RunCommand(std::string_view name, int argc, const char* const* argv, const Moment& now) {
    const CommandEntry* command = FindCommand(name);
    return command == nullptr ? 2 : RunCommand(*command, argc, argv, now);
}

bool Utf8Output() {
    // Decided once: only the character type is taken from the locale, as the screens do.
    static const bool utf8 = [] {
        // Until this call a program runs in the C locale, and nl_langinfo would answer for that
        // instead of the user's. Numbers stay in the C locale, so a decimal point remains a point.
        std::setlocale(LC_CTYPE, "");
        return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }();
    return utf8;
}

namespace {
// The code page 437 bytes the screens write for the two signs.
constexpr std::uint8_t DegreeByte = 0xF8;
constexpr std::uint8_t PlusMinusByte = 0xF1;

// The charset is looked up on the first call and the same reference is returned after that, so a
// later change of locale does not alter the signs.
const LocaleCharset& OutputCharset() {
    static const LocaleCharset& charset = []() -> const LocaleCharset& {
        // Kept as a statement of its own: inside the argument list below, the compiler could call
        // nl_langinfo before the locale is set, since the order of arguments is not fixed.
        const bool utf8 = Utf8Output();  // sets the character type from the locale first
        return CharsetNamed(nl_langinfo(CODESET), utf8);
    }();
    return charset;
}
}  // namespace

std::string_view DegreeSignIn(const LocaleCharset& charset) { return charset.Glyph(DegreeByte); }

// Only a single byte below 0x80 is replaced by "+-". A single byte such as 0xB1, the sign in
// Latin-1, and the two bytes of UTF-8 pass as they are. The cast is needed because plain char may
// be signed, and 0xB1 would then be negative and count as ASCII.
std::string_view PlusMinusSignIn(const LocaleCharset& charset) {
    std::string_view glyph = charset.Glyph(PlusMinusByte);
    // A one-column ASCII stand-in ("+") would read as a plus; the table's two are plain.
    return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80 ? std::string_view("+-") : glyph;
}

std::string_view DegreeSign() { return DegreeSignIn(OutputCharset()); }
std::string_view PlusMinusSign() { return PlusMinusSignIn(OutputCharset()); }

std::string Printable(std::string_view text) { return EscapeControls(text, Utf8Output()); }

// Gives "lunavue add: problem", or "lunavue: problem" when command is empty. The whole line is
// escaped at once, so callers may put file names and arguments into problem as they came.
void TellError(std::string_view command, std::string_view problem) {
    std::string line = "lunavue";
    if (!command.empty()) {
        line += ' ';
        line += command;
    }
    line += ": ";
    line += problem;
    std::string shown = Printable(line);
    // Added after the escaping, so that it stays a real line end.
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

namespace {
// A data file beside where name leads whose own name lies a slip of the keyboard away
// ("cycles" for "cycle"), as the folder spells it, with name's folder; empty for none.
std::string NearDataFile(std::string_view name) {
    // Splits behind the last slash: "data/cycles" gives the folder "data/" and the leaf "cycles".
    // A name without a slash has an empty folder, which is opened as "." but keeps the suggestion
    // free of a "./".
    const size_t slash = name.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "" : name.substr(0, slash + 1));
    const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // A name that ends in a slash has no leaf to compare, and one with a full stop already spells
    // an extension, which the stems compared below do not have.
    if (leaf.empty() || leaf.find('.') != std::string_view::npos) return "";
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) return "";
    // One edit for names of up to four characters, two for longer ones, since two edits would turn
    // a short name into almost any other.
    const size_t allowed = leaf.size() <= 4 ? 1 : 2;
    std::string best;
    // Starting one above the limit lets the single test in the loop reject both what is too far
    // and what is no better than the best so far.
    size_t bestDistance = allowed + 1;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view file(entry->d_name);
        // A name of four characters or fewer has no stem before its extension; this test also
        // keeps the subtraction below from wrapping. Hidden files are not suggested.
        if (file.size() <= 4 || file[0] == '.') continue;
        // The extension in any case, as a load finds it.
        const std::string_view extension = file.substr(file.size() - 4);
        if (EditDistance(extension, ".dat") != 0) continue;
        const std::string_view stem = file.substr(0, file.size() - 4);
        const size_t distance = EditDistance(stem, leaf);
        // Distance 0 would suggest the very name that was just not found. Among equally near files
        // the first one read stays, so a tie is settled by the order of the folder.
        if (distance == 0 || distance >= bestDistance) continue;
        bestDistance = distance;
        // Copied, because the entry's text may be overwritten by the next readdir.
        best = std::string(stem);
    }
    closedir(directory);
    return best.empty() ? "" : folder + best;
}
}  // namespace

// For a missing file the text reads "NAME: no such file (looked for PATH, in any case; did you
// mean NEAR? HINT)", where the suggestion and the hint each appear only if there is one. Other
// errors name the path that was tried, except a name that is too long, which is told by the name
// as given.
std::string LoadProblemText(std::string_view name, const LoadResult& result, std::string_view hint) {
    if (result.fileError == ENOENT) {
        std::string text(name);
        text += ": no such file (looked for ";
        text += result.tried;
        text += ", in any case";
        const std::string near = NearDataFile(name);
        if (!near.empty()) {
            text += "; did you mean ";
            text += near;
            text += '?';
        }
        if (!hint.empty()) {
            // After a suggestion the question mark already ends the clause, so the hint follows a
            // space; without one it needs the semicolon.
            text += near.empty() ? "; " : " ";
            text += hint;
        }
        return text + ")";
    }
    if (result.fileError == ENAMETOOLONG) return std::string(name) + ": " + std::strerror(ENAMETOOLONG);
    return result.path + " " + FileProblemText(result.fileError);
}

// Each of the three texts says that nothing was changed, so this is only for a lock that failed
// before anything was written.
std::string LockProblemText(std::string_view name, int error) {
    if (error == EWOULDBLOCK)
        return std::string(name) + ": another Lunavue is changing a file in its folder; nothing was changed, try again "
                                   "in a moment";
    if (error == EACCES)
        return std::string(name) +
               ": its folder cannot be locked (it may not be read): give yourself read permission on it; nothing was "
               "changed";
    return std::string(name) + ": its folder could not be locked: " + std::strerror(error) + "; nothing was changed";
}

// Returns true when there are records to work with, even if something was told on standard error.
// A file that ends early counts as loaded, so a caller that must not go on with one, such as one
// about to save, has to look at outcome, which is set on failure too.
bool LoadForCommand(std::string_view command, std::string_view name, LoadStatus* outcome) {
    LoadResult result = LoadRecordsFile(name);
    if (outcome != nullptr) *outcome = result.outcome;
    bool loaded = result.outcome == LoadStatus::Loaded || result.outcome == LoadStatus::LinesSkipped ||
                  result.outcome == LoadStatus::EndedEarly;
    // One message at most comes from this chain. Skipped lines that have notes are left out of it,
    // because TellKeptLines names them one by one; skipped lines without notes still get the
    // general text.
    if (result.outcome == LoadStatus::NotFound)
        TellError(command, LoadProblemText(name, result));
    else if (IsSealProblem(result.outcome))
        TellError(command, LoadOutcomeText(result));  // it names the file itself
    else if (result.outcome != LoadStatus::Loaded && !(result.outcome == LoadStatus::LinesSkipped && !result.notes.empty()))
        TellError(command, std::string(name) + ": " + LoadOutcomeText(result));
    if (loaded) TellKeptLines(command, name, result.notes);
    if (loaded) TellOtherSpelling(command, name, result);
    // Done only after a load that gave records and before returning, so a caller that gets true
    // finds the cycle lengths already built.
    if (loaded) BuildCycleLengths();
    return loaded;
}

// Names the first five lines and sums up the rest: seven notes give five messages and "and 2 more
// lines like these", six end with "and 1 more line like these", and no notes give no message.
void TellKeptLines(std::string_view command, std::string_view name, const std::vector<LineNote>& notes) {
    constexpr size_t MostNamed = 5;
    for (size_t i = 0; i < notes.size() && i < MostNamed; ++i) {
        const LineNote& note = notes[i];
        std::string line(name);
        line += ": line ";
        line += std::to_string(note.number);
        line += " \"";
        line += Printable(note.text);
        line += note.setAside ? "\" is set aside after the records, not counted: "
                              : "\" is kept in the file as it is, not counted: ";
        line += note.why;
        TellError(command, line);
    }
    // The test also guards the subtractions below, which are unsigned and would wrap for fewer
    // than five notes.
    if (notes.size() > MostNamed) {
        std::string line(name);
        line += ": and ";
        line += std::to_string(notes.size() - MostNamed);
        line += notes.size() - MostNamed == 1 ? " more line like these" : " more lines like these";
        TellError(command, line);
    }
}

// Says nothing unless OtherSpelling finds another file for the same name. The path in brackets is
// the one that was loaded, so the user can tell which of the two was taken.
void TellOtherSpelling(std::string_view command, std::string_view name, const LoadResult& loaded) {
    const std::string other = OtherSpelling(name, loaded.path.c_str());
    if (!other.empty())
        TellError(command, std::string(name) + ": " + other + std::string(OtherSpellingWords) + " (" + loaded.path + " was)");
}

// Sets name only when it returns true and usageCode only when it returns false, so the caller
// returns usageCode on false and must not read the other. RunCommand has already added the default
// name by now, so no names means that neither the arguments nor the environment gave one.
bool TakeOneName(const CommandEntry& command, const Arguments& arguments, std::string_view& name, int& usageCode) {
    const std::vector<std::string_view> names = arguments.Names();
    if (names.size() > 1)
        usageCode = CommandUsageError(command, "one name at most; this is one more: " + std::string(names[1]));
    else if (names.empty())
        usageCode = CommandUsageError(command, NameMissing);
    else if (names[0].empty())
        usageCode = CommandUsageError(command, "an empty name");
    else
        name = names[0];
    return names.size() == 1 && !names[0].empty();
}

// Tells the problem and then the usage line, both on standard error, and returns the exit code so
// that a caller can return the call itself.
int CommandUsageError(const CommandEntry& command, std::string_view problem) {
    TellError(command.name, problem);
    std::fprintf(stderr, "Usage: lunavue %s\n", command.synopsis);
    return 2;
}

// Points to the help instead of printing the usage: "lunavue add: PROBLEM; try 'lunavue add
// --help'". With an empty command both places drop the word, giving "lunavue: PROBLEM; try
// 'lunavue --help'".
int OptionError(std::string_view command, std::string_view problem) {
    std::string line(problem);
    line += "; try 'lunavue ";
    if (!command.empty()) {
        line += command;
        line += ' ';
    }
    line += "--help'";
    TellError(command, line);
    return 2;
}

// An empty answer means there is no objection to writing over path; anything else is the reason to
// leave it alone, worded to follow the file's name. Only the beginning of the file is compared,
// byte for byte, so a file of the right kind that starts with something else, even a blank, is
// refused.
std::string WhyNotReplace(const std::string& path, std::initializer_list<std::string_view> beginnings,
                          std::string_view kind) {
    struct stat status {};
    // Devices, pipes and other things that are no regular file hold no content to protect, and
    // reading from a pipe would take data from it. As stat follows links, a link is judged by what
    // it leads to.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return "";
    // Without O_NONBLOCK, opening a pipe that took the file's place after the stat would wait for
    // a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // No file means nothing to lose. With any other error the content cannot be judged, so that is
    // a reason not to replace it.
    if (fd < 0) return errno == ENOENT ? "" : std::string("it cannot be read: ") + std::strerror(errno);
    // A beginning longer than this could never match, so one added by a caller must fit in 64
    // bytes.
    char start[64];
    ssize_t got = ReadRetrying(fd, start, sizeof start);
    close(fd);
    if (got == 0) return "";
    // A failed read leaves head empty, so it matches no beginning and ends in the refusal below.
    const std::string_view head(start, got > 0 ? static_cast<size_t>(got) : 0);
    for (std::string_view beginning : beginnings)
        if (head.starts_with(beginning)) return "";
    std::string why = "it exists and is not ";
    why += kind;
    return why;
}

// Both tests are needed: fflush reports only what is still in the buffer, while ferror remembers a
// write that failed earlier, as on a disk that filled up halfway through.
bool Flushed(std::FILE* to) { return std::fflush(to) == 0 && !std::ferror(to); }

// Writes by length, so text may hold zero bytes. True only when all of it was taken and the flush
// went through, which is when an exit code may claim success.
bool WriteToStandardOutput(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && Flushed(stdout);
}
