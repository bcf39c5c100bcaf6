#pragma once
#include <string>

// The cost of encrypted data files, printed after the terminal's figures: the morning's
// add on the sample encrypted to a key (the key file given) beside the same add on it
// plain, and one scrypt at the work factor age writes, which a passphrase file costs
// once per run. Figures, not a pass or a fail. folder holds the sample try.DAT.
void PrintEncryptedFigures(const std::string& folder, const char* program);
