// The iCalendar writer on arbitrary bytes. The input's first bytes choose the request
// (history, the reminder, the moment of the export) and the lengths of two texts: a data
// file name and a free text; the rest is a data file. The name goes into the UIDs, the
// free text through the TEXT escape and the fold as a description would, and the data
// file's estimates become the calendar.
//
// What must hold of every line written:
// - it ends in CRLF, and no CR or LF stands anywhere else;
// - it holds at most 75 octets before its CRLF, a continuation begins with a space, and
//   no fold cuts a UTF-8 character in two (each physical line is valid UTF-8 by itself);
// - no control byte but HTAB is in it;
// - a TEXT value has every backslash, semicolon and comma escaped, and unescaped it
//   gives back the text: line ends as LF, other controls left out, bytes that are no
//   UTF-8 as U+FFFD;
// - BEGIN and END pair up, and the events counted are the VEVENTs written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "core/store.h"
#include "fuzz/fuzz_input.h"
#include "records/calendar_file.h"
#include "records/record_text.h"
#include "tests/support/independent_utf8.h"
#include "tests/support/store_day.h"

namespace {
constexpr size_t MostOctets = 75;

[[noreturn]] void Fail(const char* stage, const std::string& detail, std::string_view text = {}) {
    std::fprintf(stderr, "ics_export_fuzz: %s: %s\n", stage, detail.c_str());
    if (!text.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size() > 4000 ? 4000 : text.size()), text.data());
    std::abort();
}

// What a TEXT value should read as once unescaped.
std::string ExpectedText(std::string_view text) {
    std::string expected;
    for (size_t at = 0; at < text.size();) {
        size_t length = independent_utf8::WellFormedLength(text, at);
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            expected += "\xEF\xBF\xBD";
            length = 1;
        } else if (c == '\r' || c == '\n') {
            expected += '\n';
            if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') length = 2;
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            expected.append(text.substr(at, length));
        }
        at += length;
    }
    return expected;
}

// Unescapes a TEXT value; fails on a backslash that escapes nothing it may, or on a
// semicolon or comma left bare.
std::string Unescaped(std::string_view value, std::string_view whole) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == ';' || c == ',') Fail("a TEXT value", "a bare semicolon or comma", whole);
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == value.size()) Fail("a TEXT value", "a backslash at its end", whole);
        char next = value[i];
        if (next == 'n' || next == 'N')
            text += '\n';
        else if (next == '\\' || next == ';' || next == ',')
            text += next;
        else
            Fail("a TEXT value", std::string("a backslash before ") + next, whole);
    }
    return text;
}

// Checks the physical lines and returns the content lines they unfold into.
std::vector<std::string> UnfoldedLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) Fail("a line", "no CRLF at its end", text);
        std::string_view line = text.substr(at, end - at);
        if (line.size() > MostOctets) Fail("a line", std::to_string(line.size()) + " octets before its CRLF", text);
        for (char c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7F) Fail("a line", "control byte " + std::to_string(u), text);
        }
        if (!independent_utf8::WellFormed(line)) Fail("a line", "a UTF-8 character cut by a fold, or no UTF-8", text);
        if (!line.empty() && line[0] == ' ') {
            if (lines.empty()) Fail("a line", "a continuation of nothing", text);
            lines.back().append(line.substr(1));
        } else {
            if (line.empty()) Fail("a line", "an empty line", text);
            lines.emplace_back(line);
        }
        at = end + 2;
    }
    return lines;
}

// The whole calendar: the lines, the TEXT values, BEGIN and END, the events counted.
void CheckCalendar(const CalendarFile& calendar) {
    const std::string& text = calendar.text;
    std::vector<std::string> open;
    int events = 0;
    for (const std::string& line : UnfoldedLines(text)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) Fail("a content line", "no name before a colon", line);
        std::string_view name = std::string_view(line).substr(0, colon);
        std::string_view value = std::string_view(line).substr(colon + 1);
        if (name == "BEGIN") {
            if (value == "VEVENT") ++events;
            open.emplace_back(value);
        } else if (name == "END") {
            if (open.empty() || open.back() != value) Fail("END", "ends what was not begun: " + std::string(value), text);
            open.pop_back();
        } else if (name == "SUMMARY" || name == "DESCRIPTION") {
            std::string plain = Unescaped(value, text);
            if (!independent_utf8::WellFormed(plain)) Fail("a TEXT value", "no UTF-8 once unescaped", text);
        }
        if (open.empty() && name != "END") Fail("a content line", "outside the calendar", text);
    }
    if (!open.empty()) Fail("the calendar", open.back() + " is never ended", text);
    if (events != calendar.events) Fail("the calendar", "counted " + std::to_string(calendar.events) + " events", text);
}

// The free text as a description's value, folded; and the bytes as they are through the
// fold alone, which must unfold to themselves.
void CheckText(std::string_view bytes) {
    std::string escaped = EscapeCalendarText(bytes);
    std::string line = "DESCRIPTION:" + escaped;
    std::vector<std::string> lines = UnfoldedLines(FoldedLine(line));
    if (lines.size() != 1 || lines[0] != line) Fail("the fold", "a description does not unfold to itself", line);
    if (Unescaped(escaped, line) != ExpectedText(bytes)) Fail("the escape", "unescaped, the text differs", line);

    if (bytes.find_first_of("\r\n") != std::string_view::npos) return;
    std::string folded = FoldedLine(bytes);
    std::string unfolded;
    for (size_t at = 0; at < folded.size();) {
        size_t end = folded.find("\r\n", at);
        if (end == std::string::npos) Fail("the fold of raw bytes", "no CRLF at the end", folded);
        if (end - at > MostOctets) Fail("the fold of raw bytes", "a line too long", folded);
        size_t from = at == 0 ? at : at + 1;
        if (at != 0 && folded[at] != ' ') Fail("the fold of raw bytes", "a continuation without its space", folded);
        unfolded.append(folded, from, end - from);
        at = end + 2;
    }
    if (unfolded != bytes) Fail("the fold of raw bytes", "does not unfold to the bytes", folded);
}

using Reader = FuzzInput;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetStoreDay(15, 6, 2024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Reader in{std::string_view(reinterpret_cast<const char*>(data), size)};
    std::uint8_t flags = in.Byte();
    CalendarRequest request;
    request.history = (flags & 1) != 0;
    request.remindDays = (flags >> 1) % 32 - 1;  // -1 (none) .. 30, as the command takes it
    std::uint8_t moment = in.Byte();
    request.stamp = UtcReading{static_cast<Int16>(1990 + moment % 80), static_cast<Int16>(1 + moment % 12),
                               static_cast<Int16>(1 + moment % 28), static_cast<Int16>(moment % 24),
                               static_cast<Int16>(moment % 60), static_cast<Int16>(moment % 61)};
    std::string name(in.Take(in.Byte()));
    request.dataName = name;
    std::string_view freeText = in.Take(in.Byte() * 4);
    CheckText(freeText);

    ReadRecordsText(in.rest);
    BuildCycleLengths();
    static PredictionResults results;
    results = PredictionResults();
    if (!RunPrediction(results)) return 0;
    CheckCalendar(CalendarFileText(results, request));
    return 0;
}
