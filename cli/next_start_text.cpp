/*
 * Words the wait for the next start, as a full sentence or as shorter choices for a status line,
 * and the range that start may fall in. Both forms of the wait decide in the same order: nothing
 * unless the expected day has passed, then late, then merely past the expected day. WaitText adds
 * its opening without a test, so it is for callers that know PastExpected is above 0.
 */
#include "cli/next_start_text.h"

#include "core/dates.h"

namespace {
std::string Days(long days) {
    std::string text = std::to_string(days);
    text += days == 1 ? " day" : " days";
    return text;
}
}  // namespace

std::string WaitWords(const NextStartWait& wait, const NextStartRange& range, const CalendarDate& expected) {
    if (wait.PastExpected <= 0) return {};
    // Piece by piece: g++ 12 at -O3 takes a joined temporary here for an overlap.
    std::string words;
    // Prints range.To without looking at range.Known, so Late may be above 0 only when the range
    // is known.
    if (wait.Late > 0) {
        words = "late by ";
        words += Days(wait.Late);
        words += ": its 90 % range ended ";
        words += FullDate(range.To);
        words += " (expected ";
        words += FullDate(expected);
        words += ')';
        return words;
    }
    words = Days(wait.PastExpected);
    words += " past the expected day, ";
    words += FullDate(expected);
    if (range.Known) {
        words += ", inside the 90 % range to ";
        words += FullDate(range.To);
    }
    return words;
}

std::string WaitText(const NextStartWait& wait, const NextStartRange& range, const CalendarDate& expected) {
    std::string text = "The next start is ";
    text += WaitWords(wait, range, expected);
    return text;
}

// The dates come in ready-made, and an empty rangeEnd does the work that range.Known does in
// WaitWords. The late branch uses rangeEnd untested, so it too counts on a range.
std::vector<std::string> ShortWaitWords(const NextStartWait& wait, const std::string& expected,
                                        const std::string& rangeEnd) {
    std::vector<std::string> told;
    if (wait.PastExpected <= 0) return told;
    if (wait.Late > 0) {
        std::string late = "late by ";
        late += Days(wait.Late);
        told.push_back(late + " (expected " + expected + ", 90 % range to " + rangeEnd + ")");
        told.push_back(late + " (expected " + expected + ")");
        told.push_back(late);
        return told;
    }
    const std::string past = Days(wait.PastExpected);
    if (rangeEnd.empty()) {
        told.push_back(past + " past the expected day (" + expected + ")");
        told.push_back(past + " past the expected day");
        return told;
    }
    told.push_back(past + " past the expected day (" + expected + "), inside the 90 % range");
    told.push_back(past + " past the expected day, inside the 90 % range");
    told.push_back(past + " past expected, in the 90 % range");
    return told;
}

std::string RangeReachText(long early, long late) {
    // Character by character: g++ 12 at -O3 warns of an overlap that is not there when a
    // literal is assigned here.
    std::string text(1, early == late ? '+' : '-');
    // 3 and 3 give "+-3"; 2 and 7 give "-2/+7", the minus having been put in already when text was
    // made.
    if (early == late) {
        text.push_back('-');
    } else {
        text.append(std::to_string(early));
        text.push_back('/');
        text.push_back('+');
    }
    text.append(std::to_string(late));
    return text;
}

std::string RangeText(const NextStartRange& range) {
    if (!range.Known) return "none: it needs two complete cycles";
    return DaySpan(range.From, range.To);
}
