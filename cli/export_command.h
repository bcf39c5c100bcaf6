#pragma once

// lunavue export NAME --csv [OUT]
int RunExportCommand(int argc, const char* const* argv);
