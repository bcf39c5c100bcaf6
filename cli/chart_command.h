#pragma once
#include "cli/commands.h"

// lunavue chart NAME [--cycle N] shows the temperature chart of a complete cycle in the
// terminal; with --svg OUT it, or with --all every cycle's, goes to an SVG file instead.
int RunChartCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp ChartHelp;

// lunavue graph NAME --svg OUT: the six-panel graph of day types that V shows, as an SVG file.
int RunGraphCommand(const CommandEntry& command, const Arguments& arguments, const Moment& now);
extern const CommandHelp GraphHelp;

// The width of the pictures on paper: an A4 or a Letter page with margins.
constexpr double SvgWidthMm = 180.0;
