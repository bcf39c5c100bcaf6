/*
 * Carries out the undo and log commands: each takes one data file name, gets a HistoryResult for
 * it and turns that into printed lines or an error message with an exit status. UndoChange has
 * finished its work before anything is printed, so RunUndoCommand only tells how it went.
 * ProblemText words a failure for both commands and ends with what did not happen. Text for
 * standard output passes through Printable, and the status is 0 only when the final flush worked
 * too.
 */
#include "cli/history_commands.h"

#include <cstdio>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "records/outcome_text.h"

// The 15 follows from the 30: an undo takes a place among the kept changes itself, so 15 changes
// and the 15 undos of them fill the 30. Change both figures together.
const CommandHelp UndoHelp = {
    nullptr,
    "\n"
    "Takes back the newest change of the data file NAME that is not undone yet,\n"
    "putting back exactly the bytes it replaced: a change by add, import,\n"
    "encrypt, decrypt, the program's save, or an undo. Each undo goes one change\n"
    "further back. An undo is a change too, kept like the others: --redo takes\n"
    "back the newest undo instead, one at a time, until a change of your own.\n"
    "Undoing the change that made the file removes the file; --redo brings it\n"
    "back. The newest 30 changes, undos included, are kept (so undo goes at\n"
    "least 15 back), beside the file in .NAME.DAT.lunavue-history, encrypted for\n"
    "the same readers as the file; lunavue log lists them.\n"
    "\n",
    "\n"
    "Exit status: 0 undone; 1 it was not (the file is as it was); 2 a usage\n"
    "error.\n",
};

// The sample shows the line that RunLogCommand and ChangeLine build, with two spaces after the
// number and after the time; keep it in step with them.
const CommandHelp LogHelp = {
    nullptr,
    "\n"
    "Prints the kept changes of the data file NAME, one a line, oldest first:\n"
    "its number, the local date and time of the run that made it, the command\n"
    "and what it changed; \"(undone)\" marks a change an undo took back:\n"
    "\n"
    "  3  Thu 14 Jan 2027 07:31  add: Thursday 14 January 2027: a start tagged\n"
    "  4  Thu 14 Jan 2027 07:40  undo: undid change 3, add: Thursday 14 January\n"
    "     2027: a start tagged\n"
    "\n",
    "\n"
    "Exit status: 0 done, also when no change is kept yet; 1 the history could\n"
    "not be read; 2 a usage error.\n",
};

namespace {

// Why the history could not be used, in the command's words.
std::string ProblemText(std::string_view name, const HistoryResult& result, std::string_view nothing) {
    std::string text;
    // A case that breaks leaves a half sentence, which the end of the function completes: "no
    // change of X is kept" becomes "no change of X is kept; nothing was undone". A case that
    // returns hands back its text as it is, without that ending.
    switch (result.problem) {
        case HistoryProblem::NotFound: {
            // The fields are carried over into a LoadResult so that a missing file is worded by
            // LoadProblemText.
            LoadResult looked;
            looked.outcome = LoadStatus::NotFound;
            looked.fileError = result.fileError;
            looked.path = result.path;
            looked.tried = result.tried;
            return LoadProblemText(name, looked);
        }
        case HistoryProblem::Busy:
            return LockProblemText(name, result.lockError);
        case HistoryProblem::NothingKept:
            text = "no change of ";
            text += result.path;
            text += " is kept";
            break;
        case HistoryProblem::NothingToUndo:
            text = "every kept change of ";
            text += result.path;
            text += " is undone already (lunavue log lists them)";
            break;
        case HistoryProblem::NothingToRedo:
            text = "no undo of ";
            text += result.path;
            text += " to take back since its last change";
            break;
        case HistoryProblem::Changed:
            text = result.path;
            text +=
                " was changed since Lunavue last wrote it, by another program; give --force to undo all the "
                "same (what it holds now is kept, and undo --redo brings it back)";
            break;
        case HistoryProblem::NotOpened: {
            LoadResult opened;
            opened.outcome = LoadStatusOf(result.opened.status);
            opened.path = result.historyPath;
            opened.problem = result.opened.problem;
            text = LoadOutcomeText(opened);
            break;
        }
        case HistoryProblem::Damaged:
            text = result.historyPath;
            text += ": ";
            text += result.detail;
            break;
        case HistoryProblem::Unreadable:
            // An empty historyPath means there is no history file to name, so the message names
            // the data file instead.
            text = result.historyPath.empty() ? result.path : result.historyPath;
            text += " ";
            text += FileProblemText(result.fileError);
            break;
        case HistoryProblem::Refused:
            text = result.path;
            text += ": ";
            text += result.detail;
            break;
        case HistoryProblem::Save:
            text = result.detail;
            break;
        case HistoryProblem::None:
            return "";
    }
    text += "; ";
    text += nothing;
    return text;
}
}  // namespace

std::string ChangeLine(const KeptChange& change) {
    // The month is tested first, and && stops there, so DaysInMonth is asked only about months 1
    // to 12. 30 February 2027 passes the month test and fails the day test.
    const bool known = change.month >= 1 && change.month <= 12 && change.day >= 1 &&
                       change.day <= DaysInMonth(change.month, change.year);
    // The usual " 07:31" needs 7 bytes with its end. Hour and minute are not checked here;
    // snprintf cuts a longer text to fit.
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", change.hour, change.minute);
    std::string line;
    if (known) {
        line = AbbreviatedDate({change.day, change.month, change.year}, true);
    } else {
        // The weekday and the month cannot be told for an impossible date, so each becomes a
        // question mark and the numbers stay: 30 February 2027 gives "? 30 ? 2027".
        line = "? ";
        line += std::to_string(change.day);
        line += " ? ";
        line += std::to_string(change.year);
    }
    line += time;
    line += "  ";
    line += change.command;
    if (!change.what.empty()) {
        line += ": ";
        line += change.what;
    }
    return line;
}

int RunUndoCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    std::string_view name;
    if (int usage = 0; !TakeOneName(command, arguments, name, usage)) return usage;
    const bool redo = arguments.Has("--redo");
    const HistoryResult result = UndoChange(name, redo, arguments.Has("--force"));
    if (result.problem != HistoryProblem::None) {
        TellError(command.name, ProblemText(name, result, redo ? "nothing was redone" : "nothing was undone"));
        return 1;
    }
    std::string line = result.path;
    line += ": ";
    line += result.done.what;
    if (result.removed) {
        line += "; the file is removed, as it was before that change (lunavue undo --redo brings it back)";
    }
    std::printf("%s\n", Printable(line).c_str());
    return Flushed(stdout) ? 0 : 1;
}

int RunLogCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    std::string_view name;
    if (int usage = 0; !TakeOneName(command, arguments, name, usage)) return usage;
    const HistoryResult result = ReadChangeLog(name);
    // An empty history is an ordinary answer for log, with status 0, so it must be caught before
    // the general test below, which would make it an error. RunUndoCommand has no such exception:
    // there it ends in status 1.
    if (result.problem == HistoryProblem::NothingKept) {
        std::printf("No change of %s is kept yet.\n", Printable(result.path).c_str());
        return Flushed(stdout) ? 0 : 1;
    }
    if (result.problem != HistoryProblem::None) {
        TellError(command.name, ProblemText(name, result, "nothing is listed"));
        return 1;
    }
    for (const KeptChange& change : result.changes) {
        std::string line = std::to_string(change.number);
        line += "  ";
        line += ChangeLine(change);
        if (change.undone) line += "  (undone)";
        std::printf("%s\n", Printable(line).c_str());
    }
    return Flushed(stdout) ? 0 : 1;
}
