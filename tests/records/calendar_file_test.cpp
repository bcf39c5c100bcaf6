// The iCalendar text: folding, escaping, and the lines a whole calendar is made of.
// What a real reader makes of it is checked in tests/readers/.
#include "records/calendar_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analysis/processing.h"
#include "core/store.h"
#include "tests/support/calendar_fixture.h"
#include "tests/support/store_day.h"

namespace {
// The physical lines of folded text, each without its CRLF; a missing CRLF fails.
std::vector<std::string> PhysicalLines(const std::string& text) {
    // Walks the text from one CRLF to the next. Two CRLFs in a row give an empty line, and a text
    // ending in CRLF adds no empty line after it.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // ADD_FAILURE records the failure and goes on, which a helper that returns a value
            // needs. The loose tail is reported but not returned, so callers get complete lines
            // only.
            ADD_FAILURE() << "text after the last CRLF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Undoes folding as a reader does: the lines are joined, and every line but the first loses its
// first octet, whatever that octet is. The folding test checks separately that it is a space. A
// line after the first must not be empty, since substr(1) on an empty string throws.
std::string Unfolded(const std::vector<std::string>& lines) {
    std::string line;
    for (size_t i = 0; i < lines.size(); ++i) line += i == 0 ? lines[i] : lines[i].substr(1);
    return line;
}

// In UTF-8 the octets after a character's first have the form 10xxxxxx, and the mask keeps those
// top two bits. For "é", C3 A9, the first octet gives C0 and the second 80, so only A9 counts as a
// continuation.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "é" is two octets, "€" three, "😀" four.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(CalendarFolding, LinesStayWithin75OctetsAndNoCharacterIsSplit) {
    const std::string longDescription =
        "DESCRIPTION:Calendar method: the probable start of the next cycle \u00B12 days, la fin du cycle pr\u00E9vue "
        "\u2014 gesch\u00E4tzt f\u00FCr M\u00E4rz; \U0001F319 and so on until the line is long enough to fold "
        "three times over.";
    // The space that opens a continuation counts towards its 75 octets, so the first line carries
    // up to 75 octets of content and later ones up to 74. With SUMMARY: and 80 two-octet
    // characters, the first line takes 8 + 33 * 2 = 74 octets, the second 1 + 37 * 2 = 75, and the
    // last ten characters need a third line.
    struct Case {
        const char* name;
        std::string line;
        size_t physicalLines;
    } cases[] = {
        {"a short line", "VERSION:2.0", 1},
        {"exactly 75 octets", std::string(75, 'x'), 1},
        {"76 octets", std::string(76, 'x'), 2},
        {"75 + 74 octets", std::string(149, 'x'), 2},
        {"75 + 74 + 1 octets", std::string(150, 'x'), 3},
        // The character at the fold starts at octet 74, 73 or 72 and would run past 75.
        {"a two-octet character across the fold", std::string(74, 'a') + "\u00E9" + "tail", 2},
        {"a three-octet character across the fold", std::string(73, 'a') + "\u20AC" + "tail", 2},
        {"a four-octet character across the fold", std::string(72, 'a') + "\U0001F600" + "tail", 2},
        {"a two-octet character ending on octet 75", std::string(73, 'a') + "\u00E9" + "tail", 2},
        {"nothing but two-octet characters", "SUMMARY:" + Repeat("\u00E9", 80), 3},
        {"nothing but four-octet characters", "SUMMARY:" + Repeat("\U0001F600", 40), 3},
        {"a long description in several scripts", longDescription, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folded = FoldedLine(c.line);
        std::vector<std::string> lines = PhysicalLines(folded);
        EXPECT_EQ(lines.size(), c.physicalLines) << folded;
        // Joining the lines must give back the input octet for octet, which shows that folding
        // adds nothing but the line ends and the leading spaces, and loses nothing.
        EXPECT_EQ(Unfolded(lines), c.line);
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("physical line " + std::to_string(i + 1));
            EXPECT_LE(lines[i].size(), 75u);
            if (i > 0) {
                // These two are ASSERTs because the lines after them index into the string; a
                // failure ends the whole test, not just this case.
                ASSERT_FALSE(lines[i].empty());
                EXPECT_EQ(lines[i][0], ' ');
                // The fold falls between characters: the continuation starts a character.
                ASSERT_GT(lines[i].size(), 1u);
                EXPECT_FALSE(IsContinuationByte(lines[i][1]));
            }
            // A line is cut short only as far as a character needs: at most 3 octets.
            if (i + 1 < lines.size()) {
                // The four-octet case reaches this bound: 72 letters leave room for three octets,
                // the character needs four, so the line ends at 72. The last physical line is
                // exempt, as it holds whatever is left over.
                EXPECT_GE(lines[i].size(), 72u);
            }
        }
    }
}

TEST(CalendarFolding, TheFoldFallsBeforeTheCharacterThatWouldNotFit) {
    // 74 + 2 octets would make 76, so "é" moves whole to the next line although one octet is still
    // free. The second input fills the first line exactly and folds right after it. In both the
    // result ends with the CRLF that closes the line itself.
    std::string line = std::string(74, 'a') + "\u00E9b";
    EXPECT_EQ(FoldedLine(line), std::string(74, 'a') + "\r\n \u00E9b\r\n");
    line = std::string(75, 'a') + "\u20AC";
    EXPECT_EQ(FoldedLine(line), std::string(75, 'a') + "\r\n \u20AC\r\n");
}

TEST(CalendarEscaping, SpecialCharactersAreEscapedAndOnlyCharactersPass) {
    const std::string replacement = "\uFFFD";
    // Bad UTF-8 costs one replacement character per octet, so a three-octet surrogate becomes
    // three of them, and reading goes on with the next octet: the comma after FF is still escaped.
    // Control characters vanish without a replacement. CRLF counts as one line end and must be
    // taken as a pair, or "two\r\nthree" would get two breaks. Some literals are split because a
    // hex escape swallows every hex digit that follows, so "\x80b" would be read as one number.
    struct Case {
        const char* name;
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain text", "Next cycle (estimate)", "Next cycle (estimate)"},
        {"comma, semicolon and backslash", "a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"an escape already there is text", "\\n", "\\\\n"},
        {"line ends of every kind", "one\ntwo\r\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
        {"two line ends stay two", "one\n\ntwo\r\n\r\n", "one\\n\\ntwo\\n\\n"},
        {"a colon and quotes need nothing", "Method: \"calendar\"", "Method: \"calendar\""},
        {"a tab stays, other controls go",
         "a\tb\x01\x1F\x7F"
         "c",
         "a\tbc"},
        {"characters of every length", "\u00B1 \u20AC \U0001F319", "\u00B1 \u20AC \U0001F319"},
        {"a stray continuation byte",
         "a\x80"
         "b",
         "a" + replacement + "b"},
        {"a character cut off at the end", "a\xE2\x82", "a" + replacement + replacement},
        {"an overlong form", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"a byte never in UTF-8", "\xFF,", replacement + "\\,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeCalendarText(c.text), c.escaped);
    }
}

class CalendarTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(22, 12, 2026);
    }

    // Predicts from what the store holds at the moment of the call, so a test fills the store
    // first. Each call predicts again into the same results_ and writes the calendar from it.
    CalendarFile Text(const CalendarRequest& request) {
        EXPECT_TRUE(RunPrediction(results_));
        return CalendarFileText(results_, request);
    }

    PredictionResults results_;
};

TEST_F(CalendarTextTest, EveryLineIsFoldedWithCrlfAndTheCalendarNeedsNoTimeZone) {
    TagVaryingCycles(/*readings=*/true);
    CalendarRequest request;
    request.dataName = "cycles";
    request.stamp = {2026, 12, 22, 8, 30, 5};
    request.history = true;
    request.remindDays = 3;
    CalendarFile calendar = Text(request);
    // Also fails when the text has no line end at all, because npos + 1 wraps round to 0. Once it
    // holds, the first LF cannot stand at index 0, so reading at - 1 in the loop below stays
    // inside the text.
    ASSERT_EQ(calendar.text.find('\n'), calendar.text.find("\r\n") + 1);
    for (size_t at = 0; (at = calendar.text.find('\n', at)) != std::string::npos; ++at)
        ASSERT_EQ(calendar.text[at - 1], '\r') << "a bare LF at " << at;
    std::vector<std::string> lines = PhysicalLines(calendar.text);
    // Makes front, back and the three header lines up to begin() + 4 valid to read.
    ASSERT_GE(lines.size(), 6u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(lines.front(), "BEGIN:VCALENDAR");
    EXPECT_EQ(lines.back(), "END:VCALENDAR");
    // The three properties after BEGIN are compared as a set, so their order among themselves is
    // free; one given twice would leave the set too small and fail.
    std::set<std::string> header(lines.begin() + 1, lines.begin() + 4);
    EXPECT_EQ(header, (std::set<std::string>{"VERSION:2.0", "PRODID:-//Lunavue//Lunavue " LUNAVUE_VERSION "//EN",
                                             "CALSCALE:GREGORIAN"}));
    int events = 0, dates = 0, stamps = 0;
    for (const std::string& line : lines) {
        events += line == "BEGIN:VEVENT";
        if (line.rfind("DTSTART", 0) == 0 || line.rfind("DTEND", 0) == 0) {
            ++dates;
            EXPECT_EQ(line.find(";VALUE=DATE:"), line.find(';')) << line;
            // A date is eight digits, so the line ends nine places after the index of its colon. A
            // time of day such as T083005 would make it longer.
            EXPECT_EQ(line.size(), line.find(':') + 9) << line;
        }
        if (line.rfind("DTSTAMP", 0) == 0) {
            ++stamps;
            // The request's stamp, 2026-12-22 8:30:5, padded with zeros to two digits and marked
            // as UTC by the Z; all events of one calendar carry the same one.
            EXPECT_EQ(line, "DTSTAMP:20261222T083005Z");
        }
        EXPECT_EQ(line.find("TZID"), std::string::npos) << line;
        EXPECT_NE(line, "BEGIN:VTIMEZONE");
    }
    // Six estimates and the six tagged starts.
    EXPECT_EQ(events, 12);
    EXPECT_EQ(calendar.events, events);
    // One DTSTART and one DTEND for each event.
    EXPECT_EQ(dates, 2 * events);
    EXPECT_EQ(stamps, events);
}

// The UIDs follow the data file however its name is typed, and only the data file and
// the kind of event.
TEST_F(CalendarTextTest, UidsComeFromTheDataFilesNameAndTheKindOfEvent) {
    TagVaryingCycles(/*readings=*/true);
    // Writes the calendar under the given name and hour and returns its UIDs in the order of the
    // text. The hour varies so that a UID depending on the time of writing would show up.
    auto uids = [&](const char* name, int stampHour) {
        CalendarRequest request;
        request.dataName = name;
        // The cast is needed because braces refuse to narrow an int to Int16.
        request.stamp = {2026, 12, 22, static_cast<Int16>(stampHour), 0, 0};
        request.history = true;
        std::vector<std::string> found;
        // The loop runs over the vector PhysicalLines returns, which owns copies of the lines, so
        // it does not matter that the calendar itself is gone by then. The longest kind below
        // gives a line of 50 octets, so no UID is folded and lost to the prefix check.
        for (const std::string& line : PhysicalLines(Text(request).text))
            if (line.rfind("UID:", 0) == 0) found.push_back(line.substr(4));
        return found;
    };
    std::vector<std::string> cycles = uids("cycles", 8);
    ASSERT_EQ(cycles.size(), 12u);
    EXPECT_EQ(std::set<std::string>(cycles.begin(), cycles.end()).size(), cycles.size()) << "a UID twice";
    // A UID is 16 hex digits, a dash and the kind of event. The digits are the part that stands
    // for the data file, so they must be the same in all twelve.
    const std::string base = cycles[0].substr(0, 16);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos) << base;
    std::vector<std::string> kinds;
    for (const std::string& uid : cycles) {
        EXPECT_EQ(uid.substr(0, 17), base + "-") << uid;
        kinds.push_back(uid.substr(17));
    }
    // The estimates come first, in a fixed order, and carry no date: a new prediction keeps their
    // UIDs. A tagged start is told from the others by its date, as the seventh kind shows.
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 6),
              (std::vector<std::string>{"next-start@lunavue", "next-start-window@lunavue", "calendar-ovulation@lunavue",
                                        "calendar-fertile@lunavue", "temperature-ovulation@lunavue",
                                        "temperature-fertile@lunavue"}));
    EXPECT_EQ(kinds[6], "start-20260710@lunavue");

    // Folder, letter case and a .dat ending make no difference; neither does the hour, 23 here
    // against 8 above.
    for (const char* same : {"cycles.dat", "CYCLES", "CYCLES.DAT", "./cycles", "/home/someone/backup/Cycles.Dat"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(uids(same, 23), cycles);
    }
    // Only .dat is dropped, so cycles.txt is another file, and of cycles/x the last part counts.
    // The digits alone are compared, since the kinds are alike for every name.
    for (const char* other : {"cycles2", "cycles.txt", "cycle", "cycles/x"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(uids(other, 8)[0].substr(0, 16), base);
    }
}
}  // namespace
