/*
 * Draws recorded cycles and day types as pictures for two commands, chart and graph. Both read
 * their arguments through one reader, load the data file into the shared Data, register the
 * built-in displays and fonts, and only then draw. A picture meant for a file is drawn into a
 * graphics recording, kept in a list and written out with the others as one SVG document; a chart
 * without --svg is browsed on the terminal instead. Usage errors are answered before the file is
 * loaded, and failures found later return 1.
 */
#include "cli/chart_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/day_type_tally.h"
#include "analysis/processing.h"
#include "cli/commands.h"
#include "console/console.h"
#include "console/graphics/graphics.h"
#include "console/graphics/registry.h"
#include "console/graphics/svg_picture.h"
#include "console/graphics_terminal.h"
#include "console/terminal_device.h"
#include "core/store.h"
#include "graphs/combination_graph.h"
#include "graphs/temperature_chart.h"
#include "records/record_file.h"

// The promises made here are kept further down: WriteSvg refuses to replace a file that is no SVG,
// and RunChartCommand returns the statuses listed. A change to either needs a change to this text.
const CommandHelp ChartHelp = {
    "Usage: lunavue chart [NAME] [--cycle N]\n"
    "       lunavue chart [NAME] --svg OUT [--cycle N | --all]\n",
    "\n"
    "Loads the data file NAME as G does and shows the temperature chart of one\n"
    "complete cycle, the latest unless --cycle says which, on the graphics\n"
    "screen of the terminal, as V shows its graph: a picture in terminals that\n"
    "show sixel or kitty images, coloured character cells in any other. The\n"
    "chart shows the waking temperatures day by day, the reference level of the\n"
    "temperature method, the rise and the day the shift was recognised, and the\n"
    "probable days of ovulation (the method's day of ovulation give or take its\n"
    "spread), or why no shift was found.\n"
    "Left or PgUp shows the cycle before, Right or PgDn the one after, Home the\n"
    "first and End the last; any other key ends the chart and gives the\n"
    "terminal back as it was.\n"
    "\n",
    "\n"
    "An existing OUT that is no SVG file is left alone.\n"
    "Exit status: 0 done; 1 the file was not loaded, it holds no complete cycle,\n"
    "there is no cycle N, the terminal is missing or OUT could not be written;\n"
    "2 a usage error. The manual: man lunavue\n",
};

const CommandHelp GraphHelp = {
    nullptr,
    "\n"
    "Loads the data file NAME as G does and writes the six-panel graph of day\n"
    "types that V shows to the SVG file OUT, as V draws it on a 640 x 480\n"
    "screen (without its prompt), 180 mm wide, for printing.\n"
    "\n",
    "\n"
    "Exit status: 0 done; 1 the file was not loaded, it holds too few day types\n"
    "or OUT could not be written; 2 a usage error. The manual: man lunavue\n",
};

namespace {
// Handed to ParseCount as the limit on a cycle number's length; four digits reach 9999 at most,
// well inside an Int16.
constexpr int MostCycleDigits = 4;

// The two views borrow their characters from the arguments, so this must not outlive them.
struct PictureArguments {
    std::string_view name;
    std::string_view svg;
    bool svgGiven = false;
    bool all = false;
    int cycle = 0;  // 0: the latest
};

// Zero is refused because PictureArguments uses it for "no cycle given": --cycle 0 is a usage
// error, not another way to ask for the latest. The output may have been written even when the
// result is false.
bool ParseCycle(std::string_view text, int& cycle) { return ParseCount(text, MostCycleDigits, cycle) && cycle >= 1; }

// What the command line asks for; the problem of a usage error, or empty. Only chart
// takes --cycle and --all.
std::string ReadArguments(const Arguments& given, PictureArguments& a) {
    // Find returns only the first occurrence, so without this count a second --svg would be
    // dropped silently.
    if (given.Count("--svg") > 1) return "--svg is given once at most";
    if (const Argument* svg = given.Find("--svg")) {
        a.svg = svg->value;
        a.svgGiven = true;
        // svgGiven is already set at this point, so an empty value let through would reach
        // WriteSvg as a path.
        if (a.svg.empty()) return "an empty file name after --svg";
    }
    if (given.Count("--cycle") > 1) return "--cycle is given once at most";
    // ParseCycle runs only when the option is there; without it a.cycle keeps its 0 and the latest
    // cycle is meant.
    if (const Argument* cycle = given.Find("--cycle"); cycle != nullptr && !ParseCycle(cycle->value, a.cycle)) {
        // A refused text may have left a number behind; back to the value for "not given".
        a.cycle = 0;
        return "--cycle takes a cycle's number, 1 for the oldest, not " + std::string(cycle->value);
    }
    a.all = given.Has("--all");
    const std::vector<std::string_view> names = given.Names();
    if (names.size() > 1) return "one name at most; this is one more: " + std::string(names[1]);
    if (names.empty()) return NameMissing;
    a.name = names[0];
    if (a.name.empty()) return "an empty name";
    // Tested before the clash with --cycle, so --all --cycle 3 without --svg is told about the
    // missing --svg first.
    if (a.all && !a.svgGiven) return "--all goes with --svg OUT: the terminal shows one cycle at a time";
    if (a.all && a.cycle > 0) return "--cycle and --all exclude each other";
    return "";
}

// The displays and fonts the pictures need, which the program carries; false, with the
// reason told, when one cannot be registered.
bool RegisterGraphics(const char* command) {
    // Set by the registration to say whether the refused item is a font, so that the message can
    // add the word; the returned name alone does not tell.
    bool font = false;
    const char* refused = RegisterBuiltInGraphics(font);
    if (refused == nullptr) return true;
    TellError(command, std::string(refused) + (font ? " font" : "") + ": " + GraphicsErrorText());
    return false;
}

// Puts all the pictures into one document under title and returns the exit status; what is the
// description used in the line printed on success.
int WriteSvg(const char* command, std::string_view out, const std::vector<DrawingRecord>& pictures,
             const std::string& title, const std::string& what) {
    // With "-" the document itself goes to standard output, so no "Wrote" line follows: it would
    // end up inside the SVG.
    if (out == "-") {
        if (WriteToStandardOutput(SvgDocument(pictures, SvgWidthMm, title))) return 0;
        TellError(command, std::string("standard output could not be written: ") + std::strerror(errno));
        return 1;
    }
    std::string path(out);
    // An empty refusal means the path may be written. The check must come before the save, or a
    // mistyped OUT that names some other existing file could be overwritten.
    std::string refusal = WhyNotReplace(path, {"<?xml", "<svg"}, "an SVG file");
    if (!refusal.empty()) {
        TellError(command, path + " is left alone: " + refusal);
        return 1;
    }
    SaveResult saved = SaveTextFile(path, SvgDocument(pictures, SvgWidthMm, title));
    if (!saved.saved) {
        TellError(command, std::string(saved.path) + " could not be written: " + SaveProblemText(saved));
        return 1;
    }
    std::printf("Wrote %s: %s.\n", Printable(saved.path).c_str(), what.c_str());
    // printf may only have filled a buffer, so success counts once the flush has worked; the SVG
    // file is already saved even when this returns 1.
    return Flushed(stdout) ? 0 : 1;
}

// Records one chart for each cycle from first to last. With five complete cycles, --all runs from
// 1 to 5, while cycle 3 alone runs from 3 to 3. Writing starts after the loop, so one cycle that
// cannot be drawn means no file is written.
int ChartFile(const PictureArguments& a, Int16 cycle, double lutealSpread) {
    std::vector<DrawingRecord> pictures;
    Int16 first = a.all ? 1 : cycle, last = a.all ? Data.CycleCount : cycle;
    for (Int16 k = first; k <= last; ++k) {
        ChartCycle chart;
        if (!DescribeChartCycle(k, lutealSpread, chart) || !OpenGraphicsRecording()) {
            TellError("chart", "cycle " + std::to_string(k) + " could not be drawn");
            CloseGraphicsScreen();
            return 1;
        }
        DrawTemperatureChart(chart, false);
        // Taken before the screen is closed; the next turn opens a recording of its own, which
        // keeps every cycle a separate picture.
        pictures.push_back(GraphicsRecording());
        CloseGraphicsScreen();
    }
    std::string count = std::to_string(Data.CycleCount);
    if (a.all)
        return WriteSvg("chart", a.svg, pictures, "Lunavue: temperature charts of " + std::string(a.name),
                        "the temperature charts of " + count + (Data.CycleCount == 1 ? " cycle" : " cycles"));
    std::string which = std::to_string(cycle) + " of " + count;
    return WriteSvg("chart", a.svg, pictures, "Lunavue: temperature chart of cycle " + which + ", " + std::string(a.name),
                    "the temperature chart of cycle " + which);
}

// Lends one local terminal device to both the console and the graphics, then undoes the steps in
// reverse order. The return value is the exit status.
int ChartOnTerminal(Int16 cycle, double lutealSpread) {
    // Raw mode and the signals are the device's, as for the menu, and given back when it
    // goes. The chart is drawn for the window it finds: no window is asked to grow for it.
    TerminalDevice terminal(TerminalDevice::Growth::KeepSize);
    InstallConsoleDevice(&terminal);
    InstallGraphicsTerminal(&terminal);
    terminal.EnterAlternateScreen();
    bool shown = BrowseTemperatureCharts(cycle, lutealSpread);
    terminal.LeaveAlternateScreen();
    // Both installed pointers refer to a local object, so they must be cleared before it is
    // destroyed on return.
    InstallGraphicsTerminal(nullptr);
    InstallConsoleDevice(nullptr);
    // Told after the alternate screen is left, so that the message stays on the ordinary screen.
    if (!shown) TellError("chart", "the terminal has no display for the chart");
    return shown ? 0 : 1;
}
}  // namespace

int RunChartCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    PictureArguments a;
    std::string problem = ReadArguments(arguments, a);
    if (!problem.empty()) return CommandUsageError(command, problem);
    // Browsing needs keys from standard input and a picture on standard output, so redirecting
    // either one stops here, before the file is loaded. With --svg neither has to be a terminal.
    if (!a.svgGiven && (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1)) {
        TellError(command.name,
                  "the chart is shown in a terminal, and standard input or output is none; --svg OUT writes it to a "
                  "file");
        return 1;
    }
    if (!LoadForCommand(command.name, a.name)) return 1;
    PredictionResults results;
    // Needed even when an older cycle is asked for, because the chart is drawn with the luteal
    // spread found here.
    if (!RunPrediction(results)) {
        TellError(command.name, std::string(a.name) + ": no complete cycle is recorded, so there is no chart to show");
        return 1;
    }
    // A cycle of 0 passes. With five complete cycles, --cycle 5 passes and --cycle 6 is refused.
    if (a.cycle > Data.CycleCount) {
        TellError(command.name, std::string(a.name) + " has " + std::to_string(Data.CycleCount) + " complete cycle" +
                                    (Data.CycleCount == 1 ? "" : "s") + "; there is no cycle " + std::to_string(a.cycle));
        return 1;
    }
    // The check above bounds a given number by CycleCount; without one, the count itself is the
    // number of the latest cycle, as counting starts at 1.
    Int16 cycle = static_cast<Int16>(a.cycle > 0 ? a.cycle : Data.CycleCount);
    if (!RegisterGraphics(command.name)) return 1;
    return a.svgGiven ? ChartFile(a, cycle, results.LutealSpread) : ChartOnTerminal(cycle, results.LutealSpread);
}

// Shares the argument reader with chart but has no terminal view, so --svg, optional there, is
// required here.
int RunGraphCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    PictureArguments a;
    std::string problem = ReadArguments(arguments, a);
    if (problem.empty() && !a.svgGiven) problem = "the graph is written to a file: --svg OUT";
    if (!problem.empty()) return CommandUsageError(command, problem);
    if (!LoadForCommand(command.name, a.name)) return 1;
    if (!Data.HaveDayTypes || Data.CycleCount < 1) {
        TellError(command.name, std::string(a.name) +
                                    ": Not enough day types have been entered! The graph needs a complete cycle and "
                                    "day types.");
        return 1;
    }
    if (!RegisterGraphics(command.name)) return 1;
    TallyDayTypes();
    if (!OpenGraphicsRecording()) {
        TellError(command.name, "the graph could not be drawn");
        return 1;
    }
    // The largest coordinates are asked for only once the recording is open, since the layout has
    // to fit the screen being drawn on.
    DrawCombinationPicture(ComputeCharacterLayout(LargestX(), LargestY()));
    std::vector<DrawingRecord> pictures{GraphicsRecording()};
    CloseGraphicsScreen();
    return WriteSvg(command.name, a.svg, pictures, "Lunavue: graph of day types, " + std::string(a.name),
                    "the graph of day types");
}
