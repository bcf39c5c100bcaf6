/*
 * Reports a failed index check on standard error and aborts, so callers never resume.
 */
#include "core/bounds.h"

#include <cstdio>
#include <cstdlib>

void IndexFault(const char* what, long index, long low, long high) {
    std::fprintf(stderr, "lunavue: internal error: %s index %ld outside %ld..%ld\n", what, index, low, high);
    std::abort();
}
