#pragma once
#include <string>
#include <vector>

#include "core/types.h"

// Which complete cycles the commands' estimates count. A cycle she marked as left out
// (a pregnancy, a pause, one she calls atypical) is not counted, nor one far longer than
// her own usual cycles, unless she marked it to count; the rest count, however long:
// for a woman whose cycles run 45 to 60 days those are her norm.

// A cycle more than this many days above the median of her cycles is left out unless
// she marks it to count.
constexpr Int16 LeftOutAboveMedianDays = 10;

// Her word on a cycle, kept with the start that begins it.
enum class CycleMarkKind { None, LeftOut, Counted };

struct CycleCounting {
    bool counted = true;
    bool marked = false;  // her own word decided it
    std::string reason;   // for one left out: "pregnancy", ..., "far above your usual 28 days"
};

// lengths[k] is the k-th complete cycle; marks[k] and reasons[k] her word on it (reasons
// of marks left out: "" for none given). The median is taken over the cycles she did not
// mark as left out, of 15 days or more.
std::vector<CycleCounting> CountCycles(const std::vector<Int16>& lengths, const std::vector<CycleMarkKind>& marks,
                                    const std::vector<std::string>& reasons);

// The median of the lengths, halves rounded up; 0 for none.
Int16 MedianLength(std::vector<Int16> lengths);
