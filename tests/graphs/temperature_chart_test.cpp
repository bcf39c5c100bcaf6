// The temperature chart: its scale, where its parts fall on the 640 x 480 canvas and on
// the cells of an 80 x 25 terminal, and the keys that step through the cycles.
#include "graphs/temperature_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "core/store.h"
#include "shell/graphics_startup.h"
#include "tests/support/calendar_fixture.h"
#include "tests/support/chart_example.h"
#include "tests/support/fake_graphics_terminal.h"
#include "tests/support/graphics_decoders.h"
#include "tests/support/store_day.h"
#include "tests/support/test_device.h"

namespace {
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStoreDay(15, 3, 2024);
        RegisterGraphics();
        InstallGraphicsTerminal(nullptr);
        InstallConsoleDevice(&device_);
        PutExample();
    }
    void TearDown() override {
        CloseGraphicsScreen();
        InstallGraphicsTerminal(nullptr);
    }
    static ChartCycle Example() {
        ChartCycle chart;
        EXPECT_TRUE(DescribeChartCycle(1, ExampleSpread, chart));
        return chart;
    }
    TestDevice device_;
};

TEST_F(ChartTest, TheExampleIsTheCycleTheMethodDescribes) {
    ChartCycle chart = Example();
    EXPECT_EQ(chart.CycleCount, 1);
    EXPECT_EQ(chart.Detail.Length, 28);
    EXPECT_EQ(chart.Detail.Verdict, ShiftVerdict::Shift);
    EXPECT_EQ(Hundredths(chart.Detail.ReferenceLevel), 3650);
    EXPECT_EQ(chart.Detail.RiseDay, 15);
    EXPECT_EQ(chart.Detail.RecognisedDay, 17);
    EXPECT_EQ(chart.Detail.OvulationDay, 14);
    EXPECT_TRUE(chart.HaveWindow);
    EXPECT_EQ(chart.WindowFrom, 13);
    EXPECT_EQ(chart.WindowTo, 15);
    EXPECT_EQ(ChartTitle(chart), "Cycle 1 of 1: 1 Feb 2024 to 29 Feb 2024, 28 days");
    EXPECT_EQ(ChartVerdict(chart), "Rise on day 15, shift recognised on day 17, ovulation about day 14 (15 Feb)");
    // The window keeps inside the cycle, and a spread of nothing is the day itself.
    ChartCycle narrow;
    ASSERT_TRUE(DescribeChartCycle(1, 0.4, narrow));
    EXPECT_EQ(narrow.WindowFrom, 14);
    EXPECT_EQ(narrow.WindowTo, 14);
    ChartCycle wide;
    ASSERT_TRUE(DescribeChartCycle(1, 20.0, wide));
    EXPECT_EQ(wide.WindowFrom, 0);
    EXPECT_EQ(wide.WindowTo, 28);
    EXPECT_FALSE(DescribeChartCycle(2, ExampleSpread, wide));  // the cycle in progress
}

TEST_F(ChartTest, TheScaleHoldsEveryReadingAndTheReferenceLevelWithRoomAndIsNeverFlat) {
    ASSERT_TRUE(OpenGraphicsRecording());
    struct Case {
        const char* what;
        std::vector<double> readings;  // from day 0
        double reference;              // 0: too few readings for one
        int low, high;
    } cases[] = {
        {"the example's span", {0, 36.35, 36.75, 36.40}, 36.50, 3630, 3680},
        {"one reading: half a degree around it", {0, 36.50}, 0, 3630, 3680},
        {"the reference level above every reading", {0, 36.20, 36.30}, 36.62, 3610, 3670},
        {"an odd tenth short of half a degree", {0, 36.41, 36.70}, 0, 3630, 3680},
        {"a wide span is kept as it is", {0, 35.81, 37.62}, 36.1, 3570, 3770},
        {"readings on a tenth get a margin", {0, 36.40, 36.90}, 0, 3630, 3700},
        {"no reading at all", {}, 0, 3600, 3700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartCycle chart;
        chart.Detail.Start = ExampleStart;
        chart.Detail.Length = 28;
        for (size_t n = 0; n < c.readings.size(); ++n) chart.Detail.Reading[n] = c.readings[n];
        chart.Detail.Verdict = c.reference > 0 ? ShiftVerdict::NoRise : ShiftVerdict::TooFewReadings;
        chart.Detail.ReferenceLevel = c.reference;
        ChartLayout layout = ComputeChartLayout(chart, 639, 479);
        EXPECT_EQ(layout.Low, c.low);
        EXPECT_EQ(layout.High, c.high);
        EXPECT_GE(layout.High - layout.Low, 50);
        // Inside, never on the axes: every reading and the reference level lie between them.
        for (size_t n = 0; n < c.readings.size(); ++n) {
            if (c.readings[n] <= 0) continue;
            int y = DegreeY(layout, Hundredths(c.readings[n]));
            EXPECT_GT(y, layout.PlotTop) << n;
            EXPECT_LT(y, layout.PlotBottom - 2) << n;
        }
        EXPECT_EQ(DegreeY(layout, layout.Low), layout.PlotBottom);
        EXPECT_EQ(DegreeY(layout, layout.High), layout.PlotTop);
    }
}

// A data file may hold numbers no body shows (2.5; 900, which the method reads as
// Fahrenheit, 482 °C) on days the method does not average: the chart is the example's,
// pixel for pixel, as if they were not there.
TEST_F(ChartTest, NumbersThatAreNoBodyTemperatureAreLeftOffTheChart) {
    ASSERT_TRUE(OpenGraphicsRecording());
    DrawTemperatureChart(Example(), false);
    const std::vector<std::uint8_t> example = GraphicsPicture().canvas.Pixels();
    CloseGraphicsScreen();
    for (auto [n, value] : {std::pair{2, 900.0}, {13, 2.5}}) {
        CalendarDay day = AddDays(ExampleStart, n);
        Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = value;
    }
    ChartCycle chart = Example();
    ASSERT_EQ(chart.Detail.Verdict, ShiftVerdict::Shift);
    ASSERT_TRUE(OpenGraphicsRecording());
    DrawTemperatureChart(chart, false);
    EXPECT_TRUE(GraphicsPicture().canvas.Pixels() == example);
}

// The example on the canvas of the first display, 640 x 480, as the terminal shows it
// with its keys: the plot from (44, 42) to (627, 400), day n at 54 + 20.1 n, 36.80 at
// the top and 36.30 on the x axis, 7.16 pixels to a hundredth. The legend takes two
// lines, with the mark of the readings counted high: days 15 to 17 here.
TEST_F(ChartTest, TheExampleOnTheCanvasPixelByPixel) {
    OpenGraphicsScreen();
    ASSERT_STREQ(GraphicsDisplayName(), "EGA-VGA");
    ChartCycle chart = Example();
    DrawTemperatureChart(chart, true);
    ChartLayout layout = ComputeCharacterChartLayout(chart, LargestX(), LargestY());
    EXPECT_FALSE(layout.OnCells);
    EXPECT_EQ(layout.PlotLeft, 44);
    EXPECT_EQ(layout.PlotTop, 42);
    EXPECT_EQ(layout.PlotRight, 627);
    EXPECT_EQ(layout.PlotBottom, 400);
    EXPECT_EQ(layout.Step, 10);
    EXPECT_EQ(layout.DayStep, 1);
    EXPECT_EQ(layout.DateStep, 7);
    const Canvas& canvas = GraphicsPicture().canvas;
    struct Case {
        const char* what;
        int x, y, colour;
    } cases[] = {
        {"day 16's dot (36.75), counted high, at its centre", 376, 78, 10},
        {"day 16's dot, its radius", 379, 78, 10},
        {"day 16's dot, its bottom", 376, 81, 10},
        {"day 3's dot (36.40), not high", 114, 328, 11},
        {"the reference level at 36.50, where no reading is", 80, 257, 12},
        {"the reference level, at the right end", 627, 257, 12},
        {"above the reference level", 80, 256, 0},
        {"below the reference level", 80, 258, 0},
        {"a grid line at 36.60", 80, 185, 8},
        {"the rise on day 15", 356, 150, 14},
        {"the shift recognised on day 17", 396, 150, 13},
        {"beside the shift", 397, 150, 0},
        {"the window of days 13 to 15, its left edge", 305, 200, 1},
        {"left of the window", 304, 200, 0},
        {"the window, its right edge", 366, 200, 1},
        {"right of the window", 367, 200, 0},
        {"the window reaches the plot's top, under the top grid line", 320, 43, 1},
        {"the top grid line at 36.80", 320, 42, 8},
        {"the y axis", 44, 200, 15},
        {"the x axis", 200, 400, 15},
        {"below the x axis", 200, 402, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(canvas.At(c.x, c.y), c.colour);
    }
    // The curve: days 11 and 12 joined by a line, none across day 13 nor before day 3.
    auto curveIn = [&](int x1, int x2) {
        int found = 0;
        for (int y = layout.PlotTop; y < layout.PlotBottom - 1; ++y)
            for (int x = x1; x <= x2; ++x) found += canvas.At(x, y) == 3 || canvas.At(x, y) == 11;
        return found;
    };
    EXPECT_GT(curveIn(279, 291), 0);  // between day 11 at 275 and day 12 at 295
    EXPECT_EQ(curveIn(299, 332), 0);  // day 12 at 295 to day 14 at 336
    EXPECT_EQ(curveIn(45, 110), 0);   // days 0 to 2: no readings
    // The texts: the marks' names beside their lines, the degrees before the axis.
    auto hasText = [](int x, int y, const std::string& text) {
        for (const PlacedText& t : GraphicsPicture().texts)
            if (t.x == x && t.y == y && t.text == text) return true;
        return false;
    };
    EXPECT_TRUE(hasText(330, 44, "rise"));
    EXPECT_TRUE(hasText(400, 44, "shift"));
    EXPECT_TRUE(hasText(16, 254, "36.5"));
    EXPECT_TRUE(hasText(16, 397, "36.3"));
    EXPECT_TRUE(hasText(16, 39, "36.8"));
    EXPECT_TRUE(hasText(10, 6, ChartTitle(chart)));
    EXPECT_TRUE(hasText(10, 25, ChartVerdict(chart)));
    EXPECT_TRUE(hasText(54 - 3, 406, "0"));
    EXPECT_TRUE(hasText(54 - 15, 417, "1 Feb"));
    EXPECT_TRUE(hasText(195 - 15, 417, "8 Feb"));  // a week later, at 54 + 141
}

TEST_F(ChartTest, ACycleWithoutAShiftSaysWhyAndHasNoMarks) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> readings;  // day, reading
        const char* verdict;
        bool reference;
    } cases[] = {
        {"a baseline day without a reading",
         {{3, 36.4}, {4, 36.4}, {5, 36.4}, {6, 36.4}, {8, 36.4}, {9, 36.4}, {10, 36.4}, {11, 36.9}},
         "No temperature shift found: too few readings (each of days 3 to 10 needs one)", false},
        {"flat readings",
         {{3, 36.4}, {4, 36.4}, {5, 36.4}, {6, 36.4}, {7, 36.4}, {8, 36.4}, {9, 36.4}, {10, 36.4}, {20, 36.45}},
         "No temperature shift found: no rise above the reference level", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearData();
        TagStart(ExampleStart);
        TagStart(AddDays(ExampleStart, 28));
        for (auto [n, value] : c.readings) {
            CalendarDay day = AddDays(ExampleStart, n);
            Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = value;
        }
        BuildCycleLengths();
        ChartCycle chart;
        ASSERT_TRUE(DescribeChartCycle(1, ExampleSpread, chart));
        EXPECT_EQ(ChartVerdict(chart), c.verdict);
        EXPECT_FALSE(chart.HaveWindow);
        OpenGraphicsScreen();
        DrawTemperatureChart(chart, true);
        int reference = 0, marks = 0, window = 0;
        for (std::uint8_t pixel : GraphicsPicture().canvas.Pixels()) {
            reference += pixel == 12;
            marks += pixel == 13 || pixel == 14;
            window += pixel == 1;
        }
        EXPECT_EQ(reference > 0, c.reference);
        EXPECT_EQ(marks, 0);
        EXPECT_EQ(window, 0);
        bool said = false;
        for (const PlacedText& t : GraphicsPicture().texts) said = said || t.text == c.verdict;
        EXPECT_TRUE(said);
        CloseGraphicsScreen();
    }
}

// High days scattered among low ones that only empty the excess go into the method's
// count: the rise the chart names and draws is the run that completed the shift, the
// earlier days are told under the verdict, and every day counted is marked light green.
TEST_F(ChartTest, ScatteredHighDaysBeforeTheRiseAreToldAndTheRiseIsTheRunThatCompletedTheShift) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> high;  // over 36.40 on every other day 3 to 15
        Int16 rise, recognised, firstCounted;
        std::vector<int> counted;
        const char* verdict;
        const char* note;
    } cases[] = {
        {"one scattered day",
         {{6, 36.60}, {16, 36.75}, {17, 36.75}},
         16,
         17,
         6,
         {6, 16, 17},
         "Rise on day 16, shift recognised on day 17, ovulation about day 14 (15 Feb)",
         "Scattered high days before the rise went into the count of three: day 6"},
        {"two scattered days and a steep rise",
         {{6, 36.60}, {9, 36.60}, {16, 36.85}, {17, 36.85}},
         16,
         16,
         6,
         {6, 9, 16},
         "Rise on day 16, shift recognised on day 16, ovulation about day 13 (14 Feb)",
         "Scattered high days before the rise went into the count of three: days 6 and 9"},
        {"an unbroken rise has no note",
         {{15, 36.70}, {16, 36.75}, {17, 36.75}},
         15,
         17,
         15,
         {15, 16, 17},
         "Rise on day 15, shift recognised on day 17, ovulation about day 14 (15 Feb)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearData();
        TagStart(ExampleStart);
        TagStart(AddDays(ExampleStart, 28));
        for (int n = 3; n < 28; ++n) {
            double value = n >= 18 ? 36.70 : 36.40;
            for (auto [day, reading] : c.high)
                if (day == n) value = reading;
            CalendarDay date = AddDays(ExampleStart, n);
            Data.Temperature(date.Day, ColumnOf(date.Month, date.Year)) = value;
        }
        Data.HaveTemperatures = true;
        BuildCycleLengths();
        ChartCycle chart;
        ASSERT_TRUE(DescribeChartCycle(1, ExampleSpread, chart));
        ASSERT_EQ(chart.Detail.Verdict, ShiftVerdict::Shift);
        EXPECT_EQ(chart.Detail.RiseDay, c.rise);
        EXPECT_EQ(chart.Detail.RecognisedDay, c.recognised);
        EXPECT_EQ(chart.Detail.FirstCountedDay, c.firstCounted);
        EXPECT_EQ(ChartVerdict(chart), c.verdict);
        EXPECT_EQ(ChartNote(chart), c.note);

        OpenGraphicsScreen();
        DrawTemperatureChart(chart, true);
        ChartLayout layout = ComputeCharacterChartLayout(chart, LargestX(), LargestY());
        const Canvas& canvas = GraphicsPicture().canvas;
        for (int n = 3; n < 28; ++n) {
            SCOPED_TRACE("day " + std::to_string(n));
            CalendarDate date = AddDays(ExampleStart, n);
            bool counted = std::find(c.counted.begin(), c.counted.end(), n) != c.counted.end();
            int x = DayX(layout, n), y = DegreeY(layout, Hundredths(chart.Detail.Reading[n]));
            EXPECT_EQ(canvas.At(x, y), counted ? 10 : 11) << IsoDate(date);
        }
        // The yellow line at the rise (under the magenta one where the shift was recognised
        // on the same day), none at the first day counted when that came before.
        int riseX = DayX(layout, c.rise), firstX = DayX(layout, c.firstCounted);
        const int riseColour = c.rise == c.recognised ? 13 : 14;
        int yellowAtRise = 0, yellowAtFirst = 0;
        for (int y = layout.PlotTop; y < layout.PlotBottom; ++y) {
            yellowAtRise += canvas.At(riseX, y) == riseColour;
            yellowAtFirst += canvas.At(firstX, y) == 14;
        }
        EXPECT_GT(yellowAtRise, (layout.PlotBottom - layout.PlotTop) / 2);
        if (c.firstCounted != c.rise) {
            EXPECT_EQ(yellowAtFirst, 0);
        }
        bool noted = false;
        for (const PlacedText& t : GraphicsPicture().texts) noted = noted || t.text == c.note;
        EXPECT_EQ(noted, *c.note != 0);
        CloseGraphicsScreen();
    }
}

// The chart in character cells, as a terminal that answers as tmux does shows it.
class CellChartTest : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        fake_.answer = "\x1b[?1;2c";
        InstallGraphicsTerminal(&fake_);
    }
    // The frames the terminal was sent, each as the terminal showed it.
    std::vector<CellScreen> Frames(int columns, int rows) const {
        std::vector<CellScreen> frames;
        const std::string start = "\x1b[?25l";
        size_t at = fake_.written.find(start);
        while (at != std::string::npos) {
            size_t next = fake_.written.find(start, at + 1);
            std::string frame = fake_.written.substr(at, next == std::string::npos ? std::string::npos : next - at);
            size_t removal = frame.find("\x1b[0m\x1b[2J\x1b[H");  // the chart taken off
            if (removal != std::string::npos) frame.resize(removal);
            frames.push_back(DecodeCells(frame.substr(start.size()), columns, rows));
            at = next;
        }
        return frames;
    }
    FakeTerminal fake_;
    ProfileGuard profile_;
};

// On 80 x 25: the title and the verdict in rows 0 and 1, the plot in rows 2 to 19 with
// the x axis in row 20, the degrees in columns 0 to 3 and the y axis in column 4; day n
// in column 5 + (146 n + 28) div 56, a temperature t in row 2 + (36.80 - t) * 18 / 0.5.
TEST_F(CellChartTest, TheExampleRowByRow) {
    fake_.size = {80, 25, 0, 0};
    device_.Reset({TestDevice::Idle, 'q'});
    ASSERT_TRUE(BrowseTemperatureCharts(1, ExampleSpread));
    EXPECT_STREQ(GraphicsDisplayName(), "CGA");
    std::vector<CellScreen> frames = Frames(80, 25);
    ASSERT_EQ(frames.size(), 1u);
    CellScreen& screen = frames[0];
    auto starts = [&](int row, const std::string& text) { return screen.Row(row).rfind(text, 0) == 0; };
    EXPECT_TRUE(starts(0, "Cycle 1 of 1: 1 Feb 2024 to 29 Feb 2024, 28 days  ")) << screen.Row(0);
    EXPECT_TRUE(starts(1, "Rise on day 15, shift recognised on day 17, ovulation about day 14 (15 Feb)"));
    // The degrees, each on the row of its value, ending next to the axis.
    struct Label {
        int row;
        const char* text;
    } labels[] = {{2, "36.8"}, {5, "36.7"}, {9, "36.6"}, {12, "36.5"}, {16, "36.4"}, {19, "36.3"}};
    for (const Label& l : labels) EXPECT_TRUE(starts(l.row, std::string(l.text) + "\u2502")) << l.row;
    for (int row = 2; row < 20; ++row) EXPECT_EQ(screen.At(4, row).ch, U'\u2502') << row;
    EXPECT_TRUE(starts(20, "    \u2514\u2500\u2500\u2500"));
    // Days 2.6 columns apart: a number every other day keeps a blank between two.
    EXPECT_TRUE(starts(21, "day  0    2    4     6    8    10   12    14   16   18   20   22    24   26   28"));
    EXPECT_TRUE(starts(22, "date 1 Feb             8 Feb              15 Feb            22 Feb        29 Feb"));
    EXPECT_TRUE(starts(24, "Left/Right: cycle before/after   Home/End: first/last   other keys: leave"));
    // The readings: a light cyan cell each, at their day's column and their value's row;
    // light green for the days counted high, 15 to 17.
    struct Reading {
        int day, column, row, colour;
    } readings[] = {{3, 13, 16, 11}, {4, 15, 18, 11}, {12, 36, 16, 11}, {14, 42, 14, 11},
                    {16, 47, 3, 10}, {17, 49, 3, 10},  {27, 75, 5, 11}};
    for (const Reading& r : readings) EXPECT_EQ(screen.At(r.column, r.row).background, r.colour) << "day " << r.day;
    // No curve in the columns of days 0 to 2 and of day 13, which have no readings, nor
    // between day 12 and day 14; joins between neighbours, as in day 14's to day 15's.
    for (int row = 2; row < 20; ++row) {
        for (int column = 5; column < 13; ++column) EXPECT_EQ(screen.At(column, row).background % 8, 0) << column;
        for (int column = 37; column < 42; ++column) {
            int background = screen.At(column, row).background;
            EXPECT_TRUE(background == 0 || background == 1) << column << "," << row << ": " << background;
        }
    }
    int joins = 0;
    for (int row = 4; row < 14; ++row) joins += screen.At(43, row).background == 3 || screen.At(44, row).background == 3;
    EXPECT_GE(joins, 5);  // from row 14 up to row 5, across two columns
    // The reference level at 36.50: a light red line along row 12 with the curve's cells left
    // out; the rise in yellow down column 44, the shift in magenta down column 49.
    int across = 0;
    for (int column = 5; column <= 78; ++column) {
        const CellGlyph& cell = screen.At(column, 12);
        if (cell.background == 11 || cell.background == 10 || cell.background == 3) continue;
        if (column == 44 || column == 49) continue;  // where the marks cross it
        EXPECT_EQ(cell.ch, U'\u2500') << column;
        EXPECT_EQ(cell.foreground, 12) << column;
        ++across;
    }
    EXPECT_GT(across, 60);
    for (auto [column, colour] : {std::pair{44, 14}, {49, 13}}) {
        for (int row = 2; row < 20; ++row) {
            const CellGlyph& cell = screen.At(column, row);
            if (cell.background == 11 || cell.background == 10 || cell.background == 3) continue;
            EXPECT_TRUE(cell.ch == U'\u2502' || cell.ch == U'\u253C') << column << "," << row;
            if (row != 12) {
                EXPECT_EQ(cell.foreground, colour) << column << "," << row;
            }
        }
    }
    // The window of days 13 to 15: blue cells from column 39 to 44 where nothing else is.
    EXPECT_EQ(screen.At(40, 7).background, 1);
    EXPECT_EQ(screen.At(38, 7).background, 0);
    EXPECT_EQ(screen.At(45, 7).background, 0);
    // The legend: each mark drawn as in the chart, then its name.
    EXPECT_TRUE(starts(23, "  Celsius  \u2500 reference 36.5  \u2502 rise  \u2502 shift    ovulation days 13-15"))
        << screen.Row(23);
    EXPECT_EQ(screen.At(0, 23).background, 11);
    EXPECT_EQ(screen.At(11, 23).foreground, 12);
    EXPECT_EQ(screen.At(46, 23).background, 1);
}

// The window of days 13 to 15 in columns 39 to 44, crossed by the reference level in row
// 12 and by the rise down column 44: each cell of the band stays blue, a line through it
// drawn on the blue, and the reference line runs on through the band; only the curve's
// own cells (cyan) stand in it. Each row of columns 38 to 45 as its characters and as
// its backgrounds (. black, B blue, c cyan, C light cyan, g light green).
TEST_F(CellChartTest, TheOvulationWindowAndTheLinesAcrossItHaveNoGap) {
    fake_.size = {80, 25, 0, 0};
    device_.Reset({TestDevice::Idle, 'q'});
    ASSERT_TRUE(BrowseTemperatureCharts(1, ExampleSpread));
    std::vector<CellScreen> frames = Frames(80, 25);
    ASSERT_EQ(frames.size(), 1u);
    CellScreen& screen = frames[0];
    auto backgrounds = [&](int row) {
        std::string out;
        for (int column = 38; column <= 45; ++column) {
            int colour = screen.At(column, row).background;
            out += colour == 0    ? '.'
                   : colour == 1  ? 'B'
                   : colour == 3  ? 'c'
                   : colour == 11 ? 'C'
                   : colour == 10 ? 'g'
                                  : '?';
        }
        return out;
    };
    auto characters = [&](int row) {
        std::string out;
        for (int column = 38; column <= 45; ++column) AppendUtf8(out, screen.At(column, row).ch);
        return out;
    };
    struct Row {
        int row;
        const char* characters;
        const char* backgrounds;
    } rows[] = {
        {11, "      │ ", ".BBBBcB."},
        {12, "──── ─┼─", ".BBBcBB."},
        {13, "      │ ", ".BBBcBB."},
        {17, "      │ ", ".BBBBBB."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(characters(r.row), r.characters);
        EXPECT_EQ(backgrounds(r.row), r.backgrounds);
    }
    // Every row of the plot: the band's six columns blue but for the curve's cells.
    for (int row = 2; row < 20; ++row) {
        std::string band = backgrounds(row).substr(1, 6);
        for (char c : band) EXPECT_TRUE(c == 'B' || c == 'c' || c == 'C' || c == 'g') << "row " << row << ": " << band;
    }
    // The lines keep their colours on the band: the reference light red, the rise yellow.
    for (int column = 39; column <= 43; ++column) {
        if (screen.At(column, 12).ch == U'\u2500') {
            EXPECT_EQ(screen.At(column, 12).foreground, 12) << column;
        }
    }
    EXPECT_EQ(screen.At(44, 17).foreground, 14);
}

TEST_F(CellChartTest, TheStepKeysGoThroughTheCyclesAndAnyOtherKeyLeaves) {
    SetStoreDay(22, 12, 2026);
    TagVaryingCycles(true);  // five cycles: 25, 32, 27, 34 and 26 days
    fake_.size = {80, 25, 0, 0};
    const int Left = 75, Right = 77, Home = 71, End = 79, PageUp = 73, PageDown = 81, Up = 72;
    struct Case {
        const char* what;
        Int16 first;
        std::vector<int> keys;
        std::vector<int> shown;  // the lengths of the cycles shown, frame by frame
        bool keysAfter;          // keys follow the one that leaves
    } cases[] = {
        {"back to the first, and no further", 5,
         Extended(Left) + Extended(PageUp) + Extended(Left) + Extended(Left) + Extended(Left) + Keys("q"),
         {26, 34, 27, 32, 25}, false},
        {"Home, End and forward past the last", 2,
         Extended(End) + Extended(Right) + Extended(Home) + Extended(PageDown) + Extended(Right) + Keys("Q"),
         {32, 26, 25, 32, 27}, false},
        {"another extended key leaves", 3, Extended(Up) + Extended(Right), {27}, true},
        {"Escape leaves", 1, Keys("\x1b") + Extended(Right), {25}, true},
        {"Enter leaves", 4, Keys("\r") + Extended(Right), {34}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.written.clear();
        fake_.begins = fake_.ends = 0;
        std::vector<int> script;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            script.push_back(TestDevice::Idle);  // the chart is shown before each key
            script.push_back(c.keys[i]);
            if (c.keys[i] == 0) script.push_back(c.keys[++i]);
        }
        device_.Reset(script);
        ASSERT_TRUE(BrowseTemperatureCharts(c.first, 0.0));
        EXPECT_FALSE(GraphicsScreenOpen());
        EXPECT_EQ(fake_.begins, 1);
        EXPECT_EQ(fake_.ends, 1);
        std::vector<int> shown;
        for (CellScreen& frame : Frames(80, 25)) {
            std::string title = frame.Row(0);
            size_t comma = title.rfind(", ");
            shown.push_back(std::stoi(title.substr(comma + 2)));
            EXPECT_NE(title.find(" of 5: "), std::string::npos) << title;
        }
        EXPECT_EQ(shown, c.shown);
        // Taken off, the cursor shown again; the key that left was taken, those after it stay unread.
        EXPECT_TRUE(fake_.written.ends_with("\x1b[0m\x1b[2J\x1b[H\x1b[?25h"));
        EXPECT_TRUE(PendingKeys().Empty());
        EXPECT_EQ(device_.ScriptDone(), !c.keysAfter);
    }
}

// A cycle too short for the method says so on the verdict's row alone, draws no
// reference level, and keeps its readings on a scale of body temperatures: none of the
// next cycle's mark or readings reaches it. On 80 x 25 the plot is rows 2 to 19.
TEST_F(CellChartTest, ACycleTooShortForTheMethodSaysSoOnASaneScale) {
    fake_.size = {80, 25, 0, 0};
    for (const ShortCycle& c : ShortCycles()) {
        SCOPED_TRACE(c.what);
        PutShortCycle(c);
        fake_.written.clear();
        device_.Reset({TestDevice::Idle, 'q'});
        ASSERT_TRUE(BrowseTemperatureCharts(1, 0.0));
        std::vector<CellScreen> frames = Frames(80, 25);
        ASSERT_EQ(frames.size(), 1u);
        CellScreen& screen = frames[0];
        std::string verdict = screen.Row(1);
        verdict.erase(verdict.find_last_not_of(' ') + 1);
        EXPECT_EQ(verdict, c.verdict);
        int labels = 0, readings = 0, reference = 0;
        for (int row = 2; row < 20; ++row) {
            std::string label = screen.Row(row).substr(0, 4);
            if (label.find_first_not_of(' ') != std::string::npos) {
                ++labels;
                double degrees = std::stod(label);
                EXPECT_GE(degrees, 35.0) << label;
                EXPECT_LE(degrees, 40.5) << label;
            }
            for (int column = 5; column < 80; ++column) {
                readings += screen.At(column, row).background == 11;
                reference += screen.At(column, row).ch == U'\u2500' && screen.At(column, row).foreground == 12;
            }
        }
        EXPECT_GE(labels, 2);
        // Every reading a cell of its own: a scale stretched to a mark would crowd them into one.
        EXPECT_EQ(readings, static_cast<int>(c.readings.size()));
        EXPECT_EQ(reference > 0, c.reference);
        EXPECT_EQ(screen.Row(23).find("reference") != std::string::npos, c.reference) << screen.Row(23);
    }
}

TEST_F(CellChartTest, ASmallerTerminalStillGetsEveryPartOnItsCells) {
    struct Size {
        int columns, rows;
    } sizes[] = {{80, 24}, {100, 30}, {60, 20}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.columns) + " x " + std::to_string(z.rows));
        fake_.written.clear();
        fake_.size = {z.columns, z.rows, 0, 0};
        device_.Reset({TestDevice::Idle, 'q'});
        ASSERT_TRUE(BrowseTemperatureCharts(1, ExampleSpread));
        std::vector<CellScreen> frames = Frames(z.columns, z.rows);  // the decoder fails on a cell past the edge
        ASSERT_EQ(frames.size(), 1u);
        CellScreen& screen = frames[0];
        int axisRow = z.rows - 5;
        EXPECT_EQ(screen.At(4, axisRow).ch, U'\u2514');
        EXPECT_EQ(screen.Row(axisRow + 1).rfind("day  0", 0), 0u);
        EXPECT_EQ(screen.Row(axisRow + 2).rfind("date 1 Feb", 0), 0u);
        int readings = 0, reference = 0;
        for (int row = 2; row < axisRow; ++row)
            for (int column = 5; column < z.columns; ++column) {
                readings += screen.At(column, row).background == 11 || screen.At(column, row).background == 10;
                reference += screen.At(column, row).ch == U'\u2500' && screen.At(column, row).foreground == 12;
            }
        EXPECT_EQ(readings, 24);  // every reading a cell of its own: days 3 to 27 but day 13
        EXPECT_GT(reference, z.columns / 2);
    }
}
}  // namespace
