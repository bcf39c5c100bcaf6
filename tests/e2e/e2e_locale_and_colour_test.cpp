// The program in the locales and at the colour depths users have: what the terminal
// reads back of the pages, of a typed name and of the colours.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path Pages = PAGES_DIR;
constexpr const char* EnterKey = "\r";
constexpr const char* CtrlQ = "\x11";
constexpr int PcBrown = 6;

bool LocaleInstalled(const char* name) {
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    freelocale(locale);
    return true;
}

// Waits for the rows of a page as the locale shows them; on a timeout fails with the
// rows that differ.
void ExpectPage(PtySession& session, const std::vector<PageRow>& rows) {
    auto shows = [&] {
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row].known && session.RowText(static_cast<int>(row) + 1) != rows[row].text) return false;
        return session.RowText(25).find("Press Return") != std::string::npos;
    };
    if (session.WaitUntil(shows)) return;
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        EXPECT_EQ(session.RowText(static_cast<int>(row) + 1), rows[row].text);
    }
    ADD_FAILURE() << session.ScreenText();
}

void ReachMenu(PtySession& session) {
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(19, "  <Q>uit")) << session.ScreenText();
}

// Today tagged as a cycle start, no readings: what E asks next is the question given.
void TagTodayAndAnswer(PtySession& session, const char* question, const std::string& answers) {
    session.Send("E");
    ASSERT_TRUE(session.WaitForText("tag/untag day")) << session.ScreenText();
    session.Send(std::string(EnterKey) + CtrlQ);
    ASSERT_TRUE(session.WaitForText("Do you have complete information")) << session.ScreenText();
    session.Send(answers);
    ASSERT_TRUE(session.WaitForText(question)) << session.ScreenText();
}

// A start page with box drawing and a description with degree signs, then a name with
// a umlaut typed at the save prompt: in each locale the terminal reads clean text, and
// the file gets the locale's spelling of the name.
TEST(Locales, PagesAndATypedNameReadCleanlyInEachLocale) {
    struct LocaleCase {
        const char* name;
        std::vector<const char*> locales;  // the first one installed; none: skipped
        bool latin1Terminal;
        enum { AnyByte, NoC1, AsciiOnly } bytes;                // what the program may send there
        std::vector<std::pair<unsigned char, char32_t>> shownAs;  // what the pages' bytes show as there
        std::string typed;                                      // a umlaut, as the terminal sends it
        std::string echoed;                                     // as the terminal shows it, in UTF-8
        std::string onDisk;
    };
    const LocaleCase cases[] = {
        {"UTF-8", {"C.UTF-8"}, false, LocaleCase::AnyByte, {}, "m\xc3\xa4rz", "m\xc3\xa4rz", "m\xc3\xa4rz.DAT"},
        {"C",
         {"C"},
         false,
         LocaleCase::AsciiOnly,
         {{0xC4, U'-'}, {0xCD, U'='}, {0xF8, U'o'}},
         "m\xe4rz",
         "mrz",
         "mrz.DAT"},
        {"ISO-8859-1",
         {"de_DE.ISO-8859-1", "en_US.ISO-8859-1"},
         true,
         LocaleCase::NoC1,
         {{0xC4, U'-'}, {0xCD, U'='}},
         "m\xe4rz",
         "m\xc3\xa4rz",
         "m\xe4rz.DAT"},
    };
    std::string missing;
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* locale = nullptr;
        for (const char* candidate : c.locales)
            if (locale == nullptr && LocaleInstalled(candidate)) locale = candidate;
        if (locale == nullptr) {
            missing += std::string(missing.empty() ? "" : ", ") + c.locales[0];
            continue;
        }
        SessionOptions options;
        options.environment = {{"LC_ALL", locale}};
        options.latin1Terminal = c.latin1Terminal;
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ExpectPage(session, PageAsShown(Pages / "start2.txt", c.shownAs));
        ASSERT_NO_FATAL_FAILURE(ReachMenu(session));
        session.Send("D");
        ExpectPage(session, PageAsShown(Pages / "lunavue.txt", c.shownAs));
        session.Send(EnterKey);
        ASSERT_TRUE(session.WaitForRow(19, "  <Q>uit")) << session.ScreenText();

        ASSERT_NO_FATAL_FAILURE(TagTodayAndAnswer(session, "Do you want to save your data on the disc ?", "nn"));
        session.Send("y");
        ASSERT_TRUE(session.WaitForText("Filename:")) << session.ScreenText();
        session.Send(c.typed);
        EXPECT_TRUE(session.WaitForRow(23, "  Filename: " + c.echoed)) << session.ScreenText();
        session.Send(EnterKey);
        ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
        EXPECT_TRUE(std::filesystem::is_regular_file(session.Directory() / c.onDisk)) << c.onDisk;

        session.Send("Q");
        EXPECT_EQ(session.WaitForExit(), 0);
        // Nothing a terminal of that set takes as a control, nor what it cannot show.
        int outside = 0;
        for (char byte : session.Received()) {
            auto b = static_cast<unsigned char>(byte);
            if ((c.bytes == LocaleCase::NoC1 && b >= 0x80 && b <= 0x9F) || (c.bytes == LocaleCase::AsciiOnly && b >= 0x80))
                ++outside;
        }
        EXPECT_EQ(outside, 0);
    }
    // scripts/setup.sh generates the locale, so CI runs every case.
    if (!missing.empty()) GTEST_SKIP() << "not installed here, so not tried: " << missing
                                       << " (bash scripts/setup.sh generates it)";
}

// A brown day-type cell, the bright title and the normal rule under it at each colour
// depth: brown is brown, not yellow, where the colour reaches the terminal as sent (GNU
// screen makes 130 red for an outer terminal of eight colours: there it is ANSI 3), high
// intensity is the bright white without bold where the terminal is known to show it, and
// normal text is the PC's grey where the terminal's own colour 7 would stand next to the
// bright white (xterm's E5E5E5).
TEST(Colours, BrownAndBrightAtEachDepth) {
    struct DepthCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        bool directColour;  // 24 bits, else one of the 256 beyond the sixteen a theme changes
        bool boldBright;    // high intensity in bold too, for a terminal that may need it
        int greyIndex;      // the palette index of normal text; -1 for 24 bits
        bool brownAnsi;     // brown as ANSI colour 3 (GNU screen would make 130 red)
    };
    const DepthCase cases[] = {
        {"24-bit colour", {{"COLORTERM", "truecolor"}}, true, false, -1, false},
        {"256 colours", {{"TERM", "xterm-256color"}}, false, false, 248, false},
        {"xterm at sixteen colours", {{"TERM", "xterm"}}, false, false, 248, false},
        {"GNU screen at sixteen colours", {{"TERM", "screen"}}, false, true, 248, true},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.environment = c.environment;
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ASSERT_NO_FATAL_FAILURE(ReachMenu(session));
        EXPECT_TRUE(session.Bright(25, 1)) << "the title";
        EXPECT_EQ(session.Bold(25, 1), c.boldBright);
        EXPECT_FALSE(session.Bright(25, 2)) << "the rule under it";
        EXPECT_EQ(session.ForegroundIndex(25, 2), c.greyIndex);

        // The descriptions of the day types are asked in turn, each beside its number on
        // its colour; the fifth is brown.
        ASSERT_NO_FATAL_FAILURE(TagTodayAndAnswer(session, "Do you wish to categorize", "n"));
        session.Send("y");
        ASSERT_TRUE(session.WaitForText("DAY: DESCRIPTION:")) << session.ScreenText();
        session.Send(std::string(4, '\r'));
        ASSERT_TRUE(session.WaitUntil([&] { return session.CharAt(54, 13) == "5"; })) << session.ScreenText();
        EXPECT_EQ(session.Background(54, 13), PcBrown);
        if (c.directColour)
            EXPECT_EQ(session.BackgroundIndex(54, 13), -1);
        else if (c.brownAnsi)
            EXPECT_EQ(session.BackgroundIndex(54, 13), 3);
        else
            EXPECT_GE(session.BackgroundIndex(54, 13), 16);
    }
}

}  // namespace

// The commands write the degree and the plus-minus sign as the locale's character set
// has them: its own characters where it has them, else what the screens write in ASCII.
TEST(Locales, CommandsWriteTheSignsAsTheLocalesSetHasThem) {
    struct Case {
        std::vector<const char*> locales;  // the first one installed; none: skipped
        std::string degree;
        std::string plusMinus;
    } cases[] = {
        {{"C.UTF-8"}, "\u00b0", "\u00b1"},
        {{"C"}, "o", "+-"},
        {{"de_DE.ISO-8859-1", "en_US.ISO-8859-1"}, "\xB0", "\xB1"},
    };
    const std::string sample = ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT");
    ASSERT_FALSE(sample.empty());
    for (const Case& c : cases) {
        const char* locale = nullptr;
        for (const char* candidate : c.locales)
            if (locale == nullptr && LocaleInstalled(candidate)) locale = candidate;
        if (locale == nullptr) continue;
        SCOPED_TRACE(locale);
        SessionOptions options;
        options.date = "2026-12-24 09:00:00";
        options.environment = {{"LC_ALL", locale}};
        options.extraFiles.emplace_back("SAMPLE.DAT", sample);
        CommandRun add = RunCommand(options, {"add", "SAMPLE", "--date", "2026-12-22", "--temp", "36.55"});
        EXPECT_EQ(add.exitCode, 0) << add.err;
        EXPECT_NE(add.out.find(": temperature 36.55 " + c.degree + "C recorded"), std::string::npos) << add.out;
        EXPECT_NE(add.out.find("\nNext start by the calendar method: "), std::string::npos) << add.out;
        CommandRun refused = RunCommand(options, {"add", "SAMPLE", "--temp", "30"});
        EXPECT_NE(refused.err.find("34.5 to 40.0 (" + c.degree + "C) or 94.5 to 104.4 (" + c.degree + "F)"),
                  std::string::npos)
            << refused.err;
        CommandRun report = RunCommand(options, {"report", "SAMPLE"});
        EXPECT_EQ(report.exitCode, 0) << report.err;
        EXPECT_NE(report.out.find("  Spread of the average               " + c.plusMinus + " "), std::string::npos)
            << report.out;
        EXPECT_NE(report.out.find(" days " + c.plusMinus + " "), std::string::npos) << report.out;
        options.extraFiles.emplace_back(
            "drip.csv", ReadFileBytes(std::filesystem::path(FIXTURES_DIR) / "drip_fever.csv"));
        CommandRun import = RunCommand(options, {"import", "drip.csv", "FROMDRIP"});
        EXPECT_EQ(import.exitCode, 0) << import.err;
        EXPECT_NE(import.out.find(" above 40.0 " + c.degree + "C "), std::string::npos) << import.out;
    }
}
