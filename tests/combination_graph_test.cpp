#include "graphs/combination_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/day_type_tally.h"
#include "console/console.h"
#include "console/graphics/graphics.h"
#include "console/graphics/graphics_terminal.h"
#include "console/test_device.h"
#include "core/clock.h"
#include "core/store.h"
#include "shell/graphics_startup.h"

namespace {
TEST(GraphLayoutTest, PanelsAndScalesOfTheWorkedExamples) {
    Data = Store();
    struct Case {
        const char* what;
        int maxX, maxY, panel;
        GraphPanel expected;
    } cases[] = {
        {"640 x 480, panel 1", 639, 479, 1, {10, 10, 203, 229}},
        {"640 x 480, panel 3", 639, 479, 3, {436, 10, 629, 229}},
        {"640 x 480, panel 4", 639, 479, 4, {10, 249, 203, 469}},
        {"640 x 480, panel 6", 639, 479, 6, {436, 249, 629, 469}},
        {"200 high, panel 2", 639, 199, 2, {223, 10, 416, 89}},
        {"200 high, panel 5", 639, 199, 5, {223, 109, 416, 189}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphPanel p = ComputeGraphLayout(c.maxX, c.maxY).Panel[c.panel];
        EXPECT_EQ(p.Left, c.expected.Left);
        EXPECT_EQ(p.Top, c.expected.Top);
        EXPECT_EQ(p.Right, c.expected.Right);
        EXPECT_EQ(p.Bottom, c.expected.Bottom);
    }
    struct Scale {
        const char* what;
        int maxY;
        Int16 panelMax;
        Int16 width, rise, dayWidth, step;
    } scales[] = {
        {"640 x 480 with PanelMax 3", 479, 3, 193, -219, 4, -54},
        {"200 high with PanelMax 24", 199, 24, 193, -79, 4, -3},
        {"200 high with PanelMax 1", 199, 1, 193, -79, 4, -39},
    };
    for (const Scale& s : scales) {
        SCOPED_TRACE(s.what);
        Data = Store();
        for (Int16 j = 1; j <= s.panelMax; ++j) Data.GraphCount(j, 2) = 1;  // day type 2
        Data.GraphCount(7, 2) = s.panelMax;
        Data.CycleCount = s.panelMax;
        GraphLayout layout = ComputeGraphLayout(639, s.maxY);
        EXPECT_EQ(layout.PanelWidth, s.width);
        EXPECT_EQ(layout.PanelRise, s.rise);
        EXPECT_EQ(layout.DayWidth, s.dayWidth);
        EXPECT_EQ(layout.PanelMax[2], s.panelMax);
        EXPECT_EQ(layout.CountStep[2], s.step);
        EXPECT_EQ(layout.CountStep[6], s.step);  // the combination panel's scale is CycleCount
        EXPECT_EQ(layout.PanelMax[1], 0);
        EXPECT_EQ(layout.CountStep[1], 0);
    }
}

// The clock stands at 15 March 2024: MonthColumn 10 is January 2023, 23 February 2024.
class TallyTest : public ::testing::Test {
protected:
    void SetUp() override {
        FixClock(15, 3, 2024);
        Data = Store();
    }
    void TearDown() override { ReleaseClock(); }
    void Start(Int16 day, Int16 column) { Data.CycleStart(day, column) = 1; }
    // Two complete cycles of 28 days: starts on day 1 and 29 of month column 10 and on
    // day 26 of column 11.
    void TwoCyclesOf28Days() {
        Start(1, 10);
        Start(29, 10);
        Start(26, 11);
        Data.CycleCount = 2;
        Data.CycleLength[1] = 28;
        Data.CycleLength[2] = 28;
    }
};

struct Count {
    Int16 day, type, count;
};

void ExpectTally(const std::vector<Count>& expected) {
    GraphTally want;
    for (const Count& c : expected) want(c.day, c.type) = c.count;
    for (Int16 j = 1; j <= GraphDays; ++j)
        for (Int16 t = 1; t <= DayTypeCount; ++t) {
            SCOPED_TRACE("day " + std::to_string(j) + " type " + std::to_string(t));
            EXPECT_EQ(Data.GraphCount(j, t), want(j, t));
        }
}

TEST_F(TallyTest, TwoCyclesWithTheSameTypeOnTheFourteenthDay) {
    TwoCyclesOf28Days();
    Data.DayType(15, 10) = 1;   // 14 days after the first start
    Data.DayType(12, 11) = 1;   // 14 days after the second start
    Data.GraphCount(3, 3) = 9;  // left over from an earlier tally
    TallyDayTypes();
    ExpectTally({{14, 1, 2}});
}

TEST_F(TallyTest, StartDaysCountAsTheLastDayOfTheCycleBeforeThem) {
    TwoCyclesOf28Days();
    Data.DayType(1, 10) = 2;   // the first start: before any cycle, never counted
    Data.DayType(29, 10) = 3;  // the second start: day 28 of cycle 1
    Data.DayType(30, 10) = 4;  // day 1 of cycle 2
    Data.DayType(26, 11) = 5;  // the third start: day 28 of cycle 2
    Data.DayType(27, 11) = 1;  // the cycle in progress: not counted
    Data.DayType(2, 10) = TypeDue;
    TallyDayTypes();
    ExpectTally({{28, 3, 1}, {1, 4, 1}, {28, 5, 1}});
}

TEST_F(TallyTest, DaysPastTheFortiethAreLeftOut) {
    Start(1, 10);
    Start(15, 11);  // 45 days later
    Data.CycleCount = 1;
    Data.CycleLength[1] = 45;
    Data.DayType(10, 11) = 2;                                          // day 40
    for (Int16 day = 11; day <= 15; ++day) Data.DayType(day, 11) = 5;  // days 41..45
    TallyDayTypes();
    ExpectTally({{40, 2, 1}});
}

TEST_F(TallyTest, StepsOverMonthEndsAndTheLeapDay) {
    Start(20, 23);  // 20 February 2024
    Start(11, 24);  // 11 March 2024, 20 days later in a leap year
    Data.CycleCount = 1;
    Data.CycleLength[1] = 20;
    Data.DayType(29, 23) = 1;  // day 9
    Data.DayType(1, 24) = 2;   // day 10
    Data.DayType(30, 23) = 3;  // no such day: never reached
    TallyDayTypes();
    ExpectTally({{9, 1, 1}, {10, 2, 1}});
}

// The graph drawn on the canvas of the first display (640 x 480) with no terminal behind it.
class GraphScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        FixClock(15, 3, 2024);
        Data = Store();
        RegisterDrivers();
        RegisterFonts();
        InstallGraphicsTerminal(nullptr);
        InstallConsoleDevice(&device_);
        // The worked example: two 28-day cycles, type 1 on the fourteenth day of both.
        Data.CycleStart(1, 10) = Data.CycleStart(29, 10) = Data.CycleStart(26, 11) = 1;
        Data.CycleCount = 2;
        Data.CycleLength[1] = Data.CycleLength[2] = 28;
        Data.DayType(15, 10) = Data.DayType(12, 11) = 1;
        Data.Description[1].Assign("Bleeding");
        Data.Description[2].Assign("Mucus");
        Data.HaveDayTypes = true;
    }
    void TearDown() override { ReleaseClock(); }

    // Draws the graph with these keys; the test device fails the test if the graph waits
    // for more than the script has.
    void Draw(std::vector<int> script) {
        device_.Reset(std::move(script));
        TallyDayTypes();
        DrawCombinationGraph();
    }
    int Pixel(int x, int y) const { return GraphicsPicture().canvas.At(x, y); }
    bool HasText(int x, int y, const std::string& text) const {
        for (const PlacedText& t : GraphicsPicture().texts)
            if (t.x == x && t.y == y && t.text == text) return t.font == SmallFont && t.size == 4;
        return false;
    }

    TestDevice device_;
};

TEST_F(GraphScreenTest, BarsAndAxesOfTheWorkedExample) {
    Draw({TestDevice::Idle, 'Q'});
    EXPECT_STREQ(GraphicsDisplayName(), "EGA-VGA");
    ASSERT_EQ(GraphicsPicture().canvas.Width(), 640);
    struct Case {
        const char* what;
        int x, y, colour;
    } cases[] = {
        // Panel 1, day 14: x 10 + 56 - 2 .. + 2, from two steps of -73 above the axis down to Bottom - 2.
        {"bar top left", 64, 83, 1},
        {"bar top right", 68, 83, 1},
        {"bar bottom left", 64, 227, 1},
        {"bar bottom right", 68, 227, 1},
        {"left of the bar", 63, 150, 0},
        {"right of the bar", 69, 150, 0},
        {"above the bar", 66, 82, 0},
        {"x axis under the bar", 66, 228, 15},
        {"x axis, middle row", 150, 229, 15},
        {"x axis, lowest row", 150, 230, 15},
        {"below the x axis", 150, 231, 0},
        {"y axis", 9, 120, 15},
        {"y axis, right row", 11, 120, 15},
        {"left of the y axis", 8, 120, 0},
        {"right of the y axis", 12, 120, 0},
        {"no bar on day 13", 60, 200, 0},
        // Panel 6: a block of two steps of -73 (scale 3 counts), x 436 + 56 - 1 .. + 1, y y1 - 2 .. y0 - 3.
        {"block top left", 491, 321, 1},
        {"block bottom right", 493, 466, 1},
        {"left of the block", 490, 400, 0},
        {"right of the block", 494, 400, 0},
        {"above the block", 492, 320, 0},
        {"under the block", 492, 467, 0},
        {"panel 2 is empty", 300, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pixel(c.x, c.y), c.colour);
    }
}

TEST_F(GraphScreenTest, TitlesLabelsAndThePrompt) {
    Draw({TestDevice::Idle, TestDevice::Idle, 'Q'});  // drawn twice: the texts must not pile up
    struct Case {
        int x, y;
        const char* text;
    } cases[] = {
        {102, 3, "Bleeding"},             // 10 + 193 div 2 - 8 div 2
        {317, 3, "Mucus"},                // 223 + 96 - 5 div 2
        {482, 242, "COMBINATION GRAPH"},  // 436 + 96 - 50
        {5, 230, "0"},
        {29, 230, "5"},
        {197, 230, "40"},  // labels 24 pixels apart
        {1, 156, "1"},
        {1, 83, "2"},
        {1, 10, "3"},
        {427, 396, "1"},
        {427, 250, "3"},
        {599, 379, "Press"},
        {599, 387, "any key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(HasText(c.x, c.y, c.text));
    }
    int yLabels = 0;
    for (const PlacedText& t : GraphicsPicture().texts)
        if (t.x == 223 - 9 || t.x == 10 - 9 || t.x == 436 - 9) ++yLabels;
    EXPECT_EQ(yLabels, 6);  // panels 1 and 6 only: the others have PanelMax 0
    // Titles of panels 3..5 are empty, so six x label rows, three titles, six y labels, the prompt.
    EXPECT_EQ(GraphicsPicture().texts.size(), 6u * 9 + 3 + 6 + 2);
    // The texts stand beside the shapes; the image of the screen strokes them in.
    Canvas image = ComposePicture(GraphicsPicture(), 640, 480);
    int onCanvas = 0, inImage = 0;
    for (int y = 379; y < 386; ++y)
        for (int x = 599; x < 629; ++x) {
            onCanvas += Pixel(x, y) == 15;
            inImage += image.At(x, y) == 15;
        }
    EXPECT_EQ(onCanvas, 0);
    EXPECT_GT(inImage, 20);
}

TEST_F(GraphScreenTest, TheKeyThatEndsTheGraphIsLeftForTheMenu) {
    Draw({TestDevice::Idle, TestDevice::Idle, 'q'});
    EXPECT_FALSE(GraphicsScreenOpen());
    EXPECT_TRUE(device_.ScriptDone());
    EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(GraphScreenTest, AKeyAlreadyWaitingMeansNothingIsDrawn) {
    device_.Reset({});
    PendingKeys().Push('V');
    TallyDayTypes();
    DrawCombinationGraph();
    EXPECT_TRUE(GraphicsPicture().texts.empty());
    for (std::uint8_t pixel : GraphicsPicture().canvas.Pixels()) ASSERT_EQ(pixel, 0);
    EXPECT_EQ(ReadKey(), 'V');
}
}  // namespace
