#pragma once
#include <string_view>

// lunavue export NAME FORMAT ...: the estimates of a data file in another format. The
// format's option comes after the name and takes the arguments that follow it.
int RunExportCommand(int argc, const char* const* argv);
