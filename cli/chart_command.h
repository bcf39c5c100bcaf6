#pragma once

// lunavue chart NAME [--cycle N] shows the temperature chart of a complete cycle in the
// terminal; with --svg OUT it, or with --all every cycle's, goes to an SVG file instead.
inline constexpr const char* ChartSynopsis = "chart NAME [--svg OUT] [--cycle N | --all]";
int RunChartCommand(int argc, const char* const* argv);

// lunavue graph NAME --svg OUT: the six-panel graph of day types that V shows, as an SVG file.
inline constexpr const char* GraphSynopsis = "graph NAME --svg OUT";
int RunGraphCommand(int argc, const char* const* argv);

// The width of the pictures on paper: an A4 or a Letter page with margins.
constexpr double SvgWidthMm = 180.0;
