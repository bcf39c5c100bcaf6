#include "console/graphics/registry.h"

// Kept alone in its file so that a test program can link its own in place of it.
const char* RegistrationRefusal(const char*) { return nullptr; }
