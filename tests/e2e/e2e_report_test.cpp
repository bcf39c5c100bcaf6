// `lunavue report`: the answers it prints are those the results table of P shows for the
// same file on the same day, in the text and in the JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"
#include "tests/support/json_reader.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* SampleDate = "2026-12-22 10:00:00";  // as the results test has it

using Ended = CommandRun;

// ---------------------------------------------------------------- the screen of P

struct Answers {
    std::string mean;               // "28.44 days"
    std::string calendarOvulation;  // "btw 1/1 & 1/5"
    std::string nextStart;          // "1/15 +- 0 days"
    std::string calendarFertile;
    std::string temperatureOvulation;  // empty when the method has no estimate
    std::string temperatureFertile;
    std::string temperatureMean;  // "-", the column's only entry in row 22
};

void PrintTo(const Answers& a, std::ostream* out) {
    *out << "{" << a.mean << " | " << a.calendarOvulation << " | " << a.nextStart << " | " << a.calendarFertile << " | "
         << a.temperatureOvulation << " | " << a.temperatureFertile << " | " << a.temperatureMean << "}";
}

bool operator==(const Answers& a, const Answers& b) {
    return a.mean == b.mean && a.calendarOvulation == b.calendarOvulation && a.nextStart == b.nextStart &&
           a.calendarFertile == b.calendarFertile && a.temperatureOvulation == b.temperatureOvulation &&
           a.temperatureFertile == b.temperatureFertile && a.temperatureMean == b.temperatureMean;
}

std::string Trim(std::string text) {
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Columns 40 to 62 hold the calendar method, 63 on the temperature method.
std::string CalendarPart(const std::string& row) { return Trim(row.size() > 39 ? row.substr(39, 23) : ""); }
std::string TemperaturePart(const std::string& row) { return Trim(row.size() > 62 ? row.substr(62) : ""); }

// Starts the program with the file named, as G would load it, and presses P.
Answers AnswersOfP(const SessionOptions& base, const std::string& name) {
    SessionOptions options = base;
    options.command = {LUNAVUE_BINARY, name};
    PtySession session(options);
    Answers answers;
    EXPECT_TRUE(session.Start());
    EXPECT_TRUE(session.PassStartPages()) << session.ScreenText();
    EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(24).rfind("  File has been retrieved", 0) == 0; }))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(24).empty(); }, 8000ms)) << session.ScreenText();
    session.Send("P");
    EXPECT_TRUE(session.WaitForText("Questions adressed")) << session.ScreenText();
    session.Settle();
    std::string row22 = session.RowText(22);
    answers.mean = CalendarPart(row22);
    answers.temperatureMean = TemperaturePart(row22);
    answers.calendarOvulation = CalendarPart(session.RowText(23));
    answers.temperatureOvulation = TemperaturePart(session.RowText(23));
    answers.nextStart = Trim(session.RowText(24).substr(39));
    answers.calendarFertile = CalendarPart(session.RowText(25));
    answers.temperatureFertile = TemperaturePart(session.RowText(25));
    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    return answers;
}

// ---------------------------------------------------------------- the text report

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const WeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Date {
    int day = 0, month = 0, year = 0;
};

// Gregorian, 0 = Sunday: the real calendar, not the program's own count.
int Weekday(const Date& date) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = date.month < 3 ? date.year - 1 : date.year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[date.month - 1] + date.day) % 7;
}

// "Friday 15 January 2027", with the weekday checked.
Date ParseFullDate(const std::string& text) {
    std::istringstream in(text);
    std::string weekday, month;
    Date date;
    in >> weekday >> date.day >> month >> date.year;
    for (int m = 0; m < 12; ++m)
        if (month == MonthNames[m]) date.month = m + 1;
    EXPECT_GE(date.month, 1) << text;
    EXPECT_TRUE(in.eof() || in.peek() == ' ') << text;
    if (date.month >= 1) {
        EXPECT_EQ(weekday, WeekdayNames[Weekday(date)]) << text;
    }
    return date;
}

std::string MonthDay(const Date& date) { return std::to_string(date.month) + "/" + std::to_string(date.day); }

std::string Iso(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

constexpr size_t AnswerColumn = 38;  // where the report's answers begin
constexpr const char* SpanIndent = "                                   to ";

// The lines of one section of the text report, from its heading to the blank line.
std::vector<std::string> Section(const std::string& report, const std::string& heading) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside && line.empty()) break;
        if (inside) lines.push_back(line);
        if (line == heading) inside = true;
    }
    EXPECT_FALSE(lines.empty()) << "no section " << heading << " in\n" << report;
    return lines;
}

// The answer after the label; a span continues on the next line.
struct Found {
    std::string value;
    std::string to;  // the end of a span, empty for a single answer
};
Found Answer(const std::vector<std::string>& lines, const std::string& label) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("  " + label, 0) != 0 || lines[i].size() < AnswerColumn) continue;
        Found found{lines[i].substr(AnswerColumn), ""};
        if (i + 1 < lines.size() && lines[i + 1].rfind(SpanIndent, 0) == 0)
            found.to = lines[i + 1].substr(std::string(SpanIndent).size());
        return found;
    }
    ADD_FAILURE() << "no answer " << label;
    return {};
}

// A span in the screen's words: "btw 1/1 & 1/5"; the two ISO dates go to iso.
std::string Between(const Found& found, std::vector<std::string>& iso) {
    EXPECT_FALSE(found.to.empty()) << found.value;
    Date from = ParseFullDate(found.value), to = ParseFullDate(found.to);
    iso.push_back(Iso(from));
    iso.push_back(Iso(to));
    return "btw " + MonthDay(from) + " & " + MonthDay(to);
}

// What the text report says, in the words of the screen, and its dates in ISO form in
// the order: calendar ovulation, next start, calendar fertile, then temperature.
Answers AnswersOfText(const std::string& report, std::vector<std::string>& iso) {
    Answers answers;
    std::vector<std::string> calendar = Section(report, "Calendar method");
    answers.mean = Answer(calendar, "Average length of menstrual cycle").value;
    answers.calendarOvulation = Between(Answer(calendar, "Probable day of ovulation"), iso);
    // "Friday 15 January 2027 ± 0 days" in the sessions' UTF-8 locale; the screen writes
    // the sign "+-".
    const std::string sign = " \u00b1 ";
    std::string next = Answer(calendar, "Probable beginning of next cycle").value;
    size_t plusMinus = next.find(sign);
    EXPECT_NE(plusMinus, std::string::npos) << next;
    Date start = ParseFullDate(next.substr(0, plusMinus));
    iso.push_back(Iso(start));
    std::string spread = plusMinus == std::string::npos ? "" : " +- " + next.substr(plusMinus + sign.size());
    if (spread == " +- 1 day") spread = " +- 1 days";  // the screen has one word for all
    answers.nextStart = MonthDay(start) + spread;
    answers.calendarFertile = Between(Answer(calendar, "Potentially fertile phase"), iso);

    std::vector<std::string> temperature = Section(report, "Temperature method");
    answers.temperatureMean = Answer(temperature, "Average length of menstrual cycle").value;
    EXPECT_EQ(Answer(temperature, "Probable beginning of next cycle").value, "-");
    Found ovulation = Answer(temperature, "Probable day of ovulation");
    Found fertile = Answer(temperature, "Potentially fertile phase");
    if (ovulation.to.empty()) {
        // The screen leaves the column blank; the report says why.
        EXPECT_TRUE(ovulation.value == "no temperature shift found" || ovulation.value == "no temperatures")
            << ovulation.value;
        EXPECT_EQ(fertile.value, ovulation.value);
    } else {
        answers.temperatureOvulation = Between(ovulation, iso);
        answers.temperatureFertile = Between(fertile, iso);
    }
    return answers;
}

// The same answers from the JSON object, in the screen's words and ISO order.
std::string JsonBetween(const JsonValue& span, std::vector<std::string>& iso) {
    if (span.IsNull()) return "";
    iso.push_back(span["from"].text);
    iso.push_back(span["to"].text);
    auto monthDay = [](const std::string& date) {
        return std::to_string(std::stoi(date.substr(5, 2))) + "/" + std::to_string(std::stoi(date.substr(8, 2)));
    };
    return "btw " + monthDay(span["from"].text) + " & " + monthDay(span["to"].text);
}

Answers AnswersOfJson(const JsonValue& json, std::vector<std::string>& iso) {
    Answers answers;
    const JsonValue& calendar = json["calendar_method"];
    EXPECT_EQ(calendar["average_cycle_length_days"].kind, JsonValue::Kind::Number);
    answers.mean = calendar["average_cycle_length_days"].numberText + " days";
    answers.calendarOvulation = JsonBetween(calendar["ovulation"], iso);
    const std::string& next = calendar["next_cycle_start"].text;
    iso.push_back(next);
    answers.nextStart = std::to_string(std::stoi(next.substr(5, 2))) + "/" +
                        std::to_string(std::stoi(next.substr(8, 2))) + " +- " +
                        calendar["next_cycle_start_spread_days"].numberText + " days";
    answers.calendarFertile = JsonBetween(calendar["fertile_phase"], iso);
    const JsonValue& temperature = json["temperature_method"];
    EXPECT_TRUE(temperature["average_cycle_length_days"].IsNull());
    EXPECT_TRUE(temperature["next_cycle_start"].IsNull());
    answers.temperatureMean = "-";
    answers.temperatureOvulation = JsonBetween(temperature["ovulation"], iso);
    answers.temperatureFertile = JsonBetween(temperature["fertile_phase"], iso);
    return answers;
}

// ---------------------------------------------------------------- the files

std::string SampleBytes() { return ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"); }

// Rewrites the value of each line of the temperature section: a reading "36.45" goes in,
// the new text (or nothing, to drop the line) comes out.
template <typename Rewrite>
std::string WithReadings(const std::string& bytes, Rewrite rewrite) {
    std::string out;
    std::istringstream in(bytes);
    std::string line;
    bool inside = false;
    int index = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Temperatures for days", 0) == 0) {
            inside = true;
        } else if (inside && line.rfind("0\r", 0) == 0) {
            inside = false;
        } else if (inside) {
            size_t equals = line.find('=');
            std::string reading = Trim(line.substr(equals + 1, line.size() - equals - 2));
            std::string written = rewrite(reading, index++);
            if (written.empty()) continue;
            line = line.substr(0, equals + 2) + written + "\r";
        }
        out += line + "\n";
    }
    return out;
}

enum class Variant { Shipped, HalfFahrenheit, FlatReadings, NoReadings, WrittenBySampleOption };

struct FileCase {
    const char* label;
    Variant variant;
    const char* date;
    const char* status;  // what the temperature method should have to say
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.label; }

std::string MakeFile(const FileCase& c, const SessionOptions& options) {
    switch (c.variant) {
        case Variant::Shipped:
            return SampleBytes();
        case Variant::HalfFahrenheit:
            // Every second reading in Fahrenheit, as a user mixing two thermometers enters them.
            return WithReadings(SampleBytes(), [](const std::string& reading, int index) {
                if (index % 2 == 1) return reading;
                char text[16];
                std::snprintf(text, sizeof text, "%6.2f", std::stod(reading) * 9 / 5 + 32);
                return std::string(text);
            });
        case Variant::FlatReadings:
            return WithReadings(SampleBytes(), [](const std::string&, int) { return std::string(" 36.50"); });
        case Variant::NoReadings:
            return WithReadings(SampleBytes(), [](const std::string&, int) { return std::string(); });
        case Variant::WrittenBySampleOption: {
            Ended written = RunCommand(options, {"--sample", "try"}, "try.DAT");
            EXPECT_EQ(written.exitCode, 0) << written.err;
            EXPECT_FALSE(written.kept.empty());
            return written.kept;
        }
    }
    return "";
}

class ReportMatchesTheResultsTable : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReportMatchesTheResultsTable, InTheTextAndTheJson) {
    const FileCase& c = GetParam();
    SessionOptions options;
    options.date = c.date;
    const std::string bytes = MakeFile(c, options);
    ASSERT_FALSE(bytes.empty());
    options.extraFiles.emplace_back("CYCLES.DAT", bytes);

    Answers screen = AnswersOfP(options, "cycles");
    // The table must have shown something to compare with.
    ASSERT_NE(screen.mean.find(" days"), std::string::npos);
    ASSERT_EQ(screen.calendarOvulation.rfind("btw ", 0), 0u);

    Ended text = RunCommand(options, {"report", "cycles"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_TRUE(text.settingsKept);
    std::vector<std::string> textDates;
    EXPECT_EQ(AnswersOfText(text.out, textDates), screen) << text.out;

    Ended json = RunCommand(options, {"report", "--json", "cycles"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(json.out, value, error)) << error << "\n" << json.out;
    std::vector<std::string> jsonDates;
    EXPECT_EQ(AnswersOfJson(value, jsonDates), screen) << json.out;
    // The years, which the screen never shows, agree between the two.
    EXPECT_EQ(jsonDates, textDates);
    EXPECT_EQ(value["today"].text, std::string(c.date).substr(0, 10));
    EXPECT_EQ(value["temperature_method"]["status"].text, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReportMatchesTheResultsTable,
    ::testing::Values(FileCase{"TheShippedSample", Variant::Shipped, SampleDate, "estimated"},
                      FileCase{"HalfTheReadingsInFahrenheit", Variant::HalfFahrenheit, SampleDate, "estimated"},
                      FileCase{"FlatReadings", Variant::FlatReadings, SampleDate, "no_temperature_shift"},
                      FileCase{"NoReadings", Variant::NoReadings, SampleDate, "no_temperatures"},
                      // Early in a year, so the dates of the answers cross into it.
                      FileCase{"WrittenBySampleOption", Variant::WrittenBySampleOption, "2027-01-03 09:00:00",
                               "estimated"}),
    [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.label); });

// The look back over the shipped sample, worked out from its 26 start dates alone: each
// start from the fifth on, foretold as the latest start before it plus the rounded mean
// of the cycles before that.
TEST(Report, TheLookBackOverTheShippedSample) {
    SessionOptions options;
    options.date = SampleDate;
    options.extraFiles.emplace_back("SAMPLE.DAT", SampleBytes());
    Ended json = RunCommand(options, {"report", "sample", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(json.out, value, error)) << error;
    const JsonValue& past = value["look_back"];
    const std::vector<int> errors = {1, -2, 1, -1, 2, 1, 0, 1, -2, 1, 2, 3, -2, 2, 0, 0, 1, 0, -3, -1, -1, 2};
    ASSERT_EQ(past["starts"].items.size(), errors.size());
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(past["starts"].items[i]["error_days"].number, errors[i]) << i;
        EXPECT_EQ(past["starts"].items[i]["cycles_before"].number, static_cast<double>(i + 3)) << i;
    }
    EXPECT_EQ(past["starts"].items[0]["tagged_start"].text, "2025-04-30");
    EXPECT_EQ(past["starts"].items[0]["predicted_start"].text, "2025-05-01");
    EXPECT_EQ(past["starts"].items.back()["tagged_start"].text, "2026-12-18");
    EXPECT_EQ(past["starts_judged"].number, 22);
    EXPECT_EQ(past["within_0_days"].number, 4);
    EXPECT_EQ(past["within_1_days"].number, 13);
    EXPECT_EQ(past["within_2_days"].number, 20);
    EXPECT_EQ(past["within_3_days"].number, 22);
    EXPECT_EQ(past["mean_absolute_error_days"].numberText, "1.32");  // 29 days over 22 starts

    // The text tells the same.
    Ended text = RunCommand(options, {"report", "sample"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    std::vector<std::string> lines =
        Section(text.out, "Look back: the calendar method on the day before each of your starts");
    EXPECT_EQ(Answer(lines, "Within 1 day").value, "13 of 22");
    EXPECT_EQ(Answer(lines, "Mean absolute error").value, "1.32 days");
    EXPECT_EQ(Answer(lines, "Shift inside the ovulation window").value,
              past["shifts_in_ovulation_window"].numberText + " of " + past["cycles_with_shift"].numberText +
                  " cycles with a temperature shift");
}

// What goes wrong is told on standard error, with the exit status a script can test;
// nothing touches the terminal's modes.
TEST(Report, ExitStatusAndMessages) {
    const std::string sample = SampleBytes();
    std::string skipped = sample;
    skipped.insert(skipped.find("Temperatures for days between cycles.\r\n") + 39, "13 / 45 / 2026 =  36.50\r\n");
    const std::string oneStart =
        "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n12 /  1 / 2026\r\n"
        "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
        "The days that have been categorized\r\n0\r\n";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // the start of standard output
        std::string err;  // a part of standard error; empty for none at all
    } cases[] = {
        {{"report", "--help"}, 0, "Usage: lunavue report [NAME] [--json] [--all]\n", ""},
        {{"report", "sample", "--help"}, 0, "Usage: lunavue report [NAME] [--json] [--all]\n", ""},
        {{"report"}, 2, "", "lunavue report: the name of a data file is missing: give NAME or set LUNAVUE_FILE\nUsage: lunavue report [NAME] [--json] [--all]"},
        {{"report", "sample", "more"}, 2, "", "lunavue report: one name at most; this is one more: more\n"},
        {{"report", "--xml", "sample"}, 2, "", "lunavue report: unknown option --xml; try 'lunavue report --help'\n"},
        {{"report", "--json=yes", "sample"}, 2, "", "lunavue report: --json takes no value; try 'lunavue report --help'\n"},
        {{"report", ""}, 2, "", "lunavue report: an empty name\n"},
        {{"report", "nothing"}, 1, "", "lunavue report: nothing: no such file (looked for nothing.dat and nothing.DAT, in any case)\n"},
        {{"report", "page2.txt"},
         1,
         "",
         "lunavue report: page2.txt: This is not a Lunavue data file; nothing has been loaded.\n"},
        {{"report", "skipped"},
         0,
         "Lunavue report on skipped, Tuesday 22 December 2026\n",
         "lunavue report: skipped: line 30 \"13 / 45 / 2026 =  36.50\" is kept in the file as it is, not counted: it "
         "names no real date\n"},
        {{"report", "one"}, 1, "", "lunavue report: one: Not enough data has been entered to process!"},
        {{"report", "one", "--json"},
         1,
         "{\n  \"format_version\": 1,\n  \"file\": \"one\",\n",
         "lunavue report: one: Not enough data has been entered to process!"},
        {{"report", "--", "-odd"}, 0, "Lunavue report on -odd, Tuesday 22 December 2026\n", ""},
    };
    SessionOptions options;
    options.date = SampleDate;
    options.extraFiles = {
        {"SAMPLE.DAT", sample}, {"skipped.dat", skipped}, {"one.dat", oneStart}, {"-odd.dat", sample}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ended run = RunCommand(options, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        if (c.out.empty()) {
            EXPECT_EQ(run.out, "");
        }
        if (c.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_TRUE(run.settingsKept);
    }
    // The JSON of too little data is whole.
    Ended json = RunCommand(options, {"report", "one", "--json"});
    JsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(json.out, value, error)) << error;
    EXPECT_FALSE(value["enough_data"].boolean);
}

// Written straight to the terminal, the report leaves its modes as they were.
TEST(Report, OnTheTerminalItself) {
    SessionOptions options;
    options.date = SampleDate;
    options.extraFiles.emplace_back("SAMPLE.DAT", SampleBytes());
    options.command = {LUNAVUE_BINARY, "report", "sample"};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(DescribeSettings(session.TerminalSettings()), DescribeSettings(session.InitialSettings()));
    // The end of the report is what stays on the screen.
    EXPECT_NE(session.ScreenText().find("temperature shift fell inside the ovulation window foretold for it.)"),
              std::string::npos)
        << session.ScreenText();
}
}  // namespace
