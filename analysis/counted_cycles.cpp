#include "analysis/counted_cycles.h"

#include <algorithm>

#include "analysis/cycle_lengths.h"

Int16 MedianLength(std::vector<Int16> lengths) {
    if (lengths.empty()) return 0;
    std::sort(lengths.begin(), lengths.end());
    const size_t middle = lengths.size() / 2;
    if (lengths.size() % 2 == 1) return lengths[middle];
    return static_cast<Int16>((lengths[middle - 1] + lengths[middle] + 1) / 2);
}

std::vector<CycleCounting> CountCycles(const std::vector<Int16>& lengths, const std::vector<CycleMarkKind>& marks,
                                    const std::vector<std::string>& reasons) {
    auto markOf = [&](size_t k) { return k < marks.size() ? marks[k] : CycleMarkKind::None; };
    std::vector<Int16> usual;
    // Cycles under 15 days are wrong tags far more often than cycles: they would pull her
    // usual length down and push her real ones out.
    for (size_t k = 0; k < lengths.size(); ++k)
        if (markOf(k) != CycleMarkKind::LeftOut && lengths[k] >= ShortestPlausibleCycle) usual.push_back(lengths[k]);
    const Int16 median = MedianLength(usual);
    std::vector<CycleCounting> counts(lengths.size());
    for (size_t k = 0; k < lengths.size(); ++k) {
        CycleCounting& count = counts[k];
        switch (markOf(k)) {
            case CycleMarkKind::LeftOut:
                count.counted = false;
                count.marked = true;
                count.reason = k < reasons.size() ? reasons[k] : "";
                break;
            case CycleMarkKind::Counted:
                count.marked = true;
                break;
            case CycleMarkKind::None:
                if (lengths[k] > median + LeftOutAboveMedianDays) {
                    count.counted = false;
                    count.reason = "far above your usual ";
                    count.reason += std::to_string(median);
                    count.reason += " days";
                }
                break;
        }
    }
    return counts;
}
