#pragma once
#include <string_view>

// lunavue export NAME FORMAT ...: the estimates of a data file in another format. The
// format's option comes after the name and takes the arguments that follow it.
int RunExportCommand(int argc, const char* const* argv);

// An argument that reads as an option rather than a name ("-" alone is a name).
inline bool IsExportOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }
