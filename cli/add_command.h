#pragma once

// lunavue add: one change to one day of a data file, by the rules of the calendar's
// passes, saved by the safe save; then the next start the calendar method expects.
// CHANGE is one of --temp VALUE, --start, --no-start, --type N, --no-type.
inline constexpr const char* AddSynopsis = "add NAME [--date YYYY-MM-DD] [--create] CHANGE";

// The arguments after "add"; returns the exit code.
int RunAddCommand(int argc, const char* const* argv);
