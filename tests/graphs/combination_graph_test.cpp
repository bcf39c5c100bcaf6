#include "graphs/combination_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/day_type_tally.h"
#include "console/console.h"
#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "core/store.h"
#include "records/record_file.h"
#include "shell/graphics_startup.h"
#include "tests/support/fake_graphics_terminal.h"
#include "tests/support/graphics_decoders.h"
#include "tests/support/store_day.h"
#include "tests/support/test_device.h"

namespace {
TEST(GraphLayoutTest, PanelsAndScalesOfTheWorkedExamples) {
    ResetStore();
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
        ResetStore();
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
        ResetStore();
        SetStoreDay(15, 3, 2024);
    }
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
        ResetStore();
        SetStoreDay(15, 3, 2024);
        RegisterGraphics();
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

    // Draws the graph with these keys; the test device fails the test if the graph waits
    // for more than the script has.
    void Draw(std::vector<int> script) {
        device_.Reset(std::move(script));
        TallyDayTypes();
        DrawCombinationGraph();
    }
    // Draws the graph for the tallies as set, not tallied again: behind the fake as a
    // sixel xterm of this window, or behind no terminal at the canvas's own size.
    // The layout the graph was drawn on is kept in shown_.
    void DrawAsTallied(bool sixel, FakeTerminal& fake, TerminalSize window) {
        fake.answer = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
        fake.size = window;
        InstallGraphicsTerminal(sixel ? &fake : nullptr);
        ProfileGuard profile;
        device_.Reset({TestDevice::Idle, 'Q'});
        device_.onPresent = [&](const ScreenModel&) {
            if (GraphicsScreenOpen()) shown_ = ComputeCharacterLayout(LargestX(), LargestY());
        };
        DrawCombinationGraph();
        device_.onPresent = nullptr;
        EXPECT_EQ(ReadKey(), 'Q');
        InstallGraphicsTerminal(nullptr);
    }
    // The picture sent to the fake as a sixel image, or at the canvas's size when none was.
    Canvas Shown(const FakeTerminal& fake) const {
        size_t sixel = fake.written.find("\x1bP");
        if (sixel == std::string::npos) return ComposePicture(GraphicsPicture(), 640, 480);
        return DecodeSixel(fake.written.substr(sixel, fake.written.find("\x1b\\", sixel) + 2 - sixel));
    }
    // A text's ink as a picture of this size shows it: left, right, top, bottom.
    static std::array<int, 4> InkOf(const PlacedText& text, int width, int height) {
        Picture alone;
        alone.canvas.Reset(640, 480, 0);
        alone.texts = {text};
        alone.texts[0].colour = 15;
        Canvas image = ComposePicture(alone, width, height);
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.At(x, y) == 15) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return {left, right, top, bottom};
    }
    static bool IsNumber(const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    // The day labels under panel p and the counts beside its y axis, told apart by the
    // anchors that hold them as shown: a day label's middle, a count's end.
    std::vector<PlacedText> DayLabels(Int16 p) const {
        const GraphPanel& panel = shown_.Panel[p];
        std::vector<PlacedText> labels;
        for (const PlacedText& t : GraphicsPicture().texts)
            if (t.anchor == TextAnchor::TopMiddle && IsNumber(t.text) && t.y > panel.Bottom &&
                t.y < panel.Bottom + 20 && t.x >= panel.Left - 10 && t.x <= panel.Right)
                labels.push_back(t);
        return labels;
    }
    std::vector<PlacedText> Counts(Int16 p) const {
        const GraphPanel& panel = shown_.Panel[p];
        std::vector<PlacedText> counts;
        for (const PlacedText& t : GraphicsPicture().texts) {
            int end = t.x + TextWidth(t.font, t.size, t.text);
            if (t.anchor == TextAnchor::MiddleRight && IsNumber(t.text) && end < panel.Left && end > panel.Left - 20 &&
                t.y >= panel.Top - 10 && t.y <= panel.Bottom)
                counts.push_back(t);
        }
        return counts;
    }
    int Pixel(int x, int y) const { return GraphicsPicture().canvas.At(x, y); }
    bool HasText(int x, int y, const std::string& text) const {
        for (const PlacedText& t : GraphicsPicture().texts)
            if (t.x == x && t.y == y && t.text == text) return t.font == SmallFont && t.size == 4;
        return false;
    }

    TestDevice device_;
    GraphLayout shown_;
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
        // Each day label centred under its day's bars, 4 pixels a day, and a free row
        // under the axis's lowest one (230).
        {8, 232, "0"},
        {28, 232, "5"},
        {165, 232, "40"},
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
// In a sixel terminal the picture goes out before the first wait, once, and again only
// when the terminal lost it; every wait is for a key, without a timer.
TEST_F(GraphScreenTest, ShownAtOnceAndSentAgainOnlyWhenLost) {
    ProfileGuard profile;
    FakeTerminal fake;
    fake.answer = "\x1b[4;480;640t\x1b[6;16;8t\x1b[?63;4c";
    InstallGraphicsTerminal(&fake);
    auto images = [&] {
        int count = 0;
        for (size_t at = fake.written.find("\x1bP"); at != std::string::npos; at = fake.written.find("\x1bP", at + 1))
            ++count;
        return count;
    };
    struct Case {
        const char* what;
        std::vector<int> script;
        int losses;    // times the terminal loses the picture, one at each of the first waits
        bool shrinks;  // the window shrinks below the screens at the first wait, grows at the next
        int images;
        int notices;
    } cases[] = {
        {"a key at once", {'q'}, 0, false, 1, 0},
        {"waits that end without a key", {TestDevice::Idle, TestDevice::Idle, 'q'}, 0, false, 1, 0},
        {"a resize, then a wait", {TestDevice::Idle, TestDevice::Idle, 'q'}, 1, false, 2, 0},
        {"two losses", {TestDevice::Idle, TestDevice::Idle, 'q'}, 2, false, 3, 0},
        {"shrunk below the screens, then grown", {TestDevice::Idle, TestDevice::Idle, 'q'}, 2, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.written.clear();
        fake.notices = 0;
        int losses = c.losses;
        device_.onPresent = [&](const ScreenModel&) {
            if (losses > 0 && GraphicsScreenOpen()) {
                fake.lost = true;
                fake.tooSmall = c.shrinks && losses == c.losses;
                --losses;
            }
        };
        Draw(c.script);
        EXPECT_EQ(images(), c.images);
        EXPECT_EQ(fake.notices, c.notices);
        EXPECT_EQ(device_.ShortestWaitMs(), -1) << "a wait with a timer";
        EXPECT_TRUE(device_.ScriptDone());
        EXPECT_EQ(ReadKey(), 'q');
    }
    device_.onPresent = nullptr;
    InstallGraphicsTerminal(nullptr);
}

// V of the sample in a kitty terminal: the picture goes as a PNG of 4 bits a pixel, and
// every pixel of it as libpng reads it is the pixel of the picture composed at its size,
// at the canvas's size and shown smaller.
TEST_F(GraphScreenTest, InAKittyTerminalThePngHoldsEveryPixelOfThePicture) {
    if (!KittyPixelsCompressed) GTEST_SKIP() << "built without zlib: the pixels go raw";
    if (!PngReaderBuilt) GTEST_SKIP() << "built without libpng: the PNG cannot be read back";
    SetStoreDay(24, 12, 2026);  // a week after the sample's last start
    ASSERT_EQ(LoadRecordsFile(SAMPLES_DIR "/SAMPLE.DAT").outcome, LoadStatus::Loaded);
    BuildCycleLengths();  // as a load by G does
    ProfileGuard profile;
    struct Case {
        const char* what;
        const char* window;  // the size replies: the text area in pixels, a cell
        int width;           // of the picture sent
    } cases[] = {
        {"at the canvas's size", "\x1b[4;600;960t\x1b[6;24;12t", 640},
        {"shown smaller", "\x1b[4;400;640t\x1b[6;16;8t", 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal fake;
        fake.answer = std::string("\x1b_Gi=31;OK\x1b\\") + c.window + "\x1b[?62;c";
        InstallGraphicsTerminal(&fake);
        Draw({'q'});
        EXPECT_EQ(ReadKey(), 'q');
        InstallGraphicsTerminal(nullptr);
        // What went before the image was taken off the screen on leaving.
        KittyImage image = DecodeKitty(fake.written.substr(0, fake.written.find("\x1b_Ga=d")));
        EXPECT_EQ(KeyValue(image.keys, "f"), "100");
        EXPECT_EQ(image.pngFacts.bitDepth, 4);
        EXPECT_EQ(image.pngFacts.colourType, 3);
        EXPECT_EQ(image.canvas.Width(), c.width);
        EXPECT_TRUE(image.canvas == ComposePicture(GraphicsPicture(), c.width, c.width * 3 / 4));
        EXPECT_GT(image.pngFacts.paletteEntries, 2) << "the sample's bars are not in the picture";
    }
}

TEST_F(GraphScreenTest, CountsThatWouldOverlapAreLeftOutKeepingTheBottomAndTopOnes) {
    // Forty cycles on the combination panel's 219 pixels: a count every 5 pixels, where
    // the text is 7 high. Shown as a sixel picture in xterm at 100 x 30 (cells of 6 x 13,
    // the image 372 pixels high) the picture shrinks and its texts keep their size.
    struct Case {
        const char* what;
        bool sixel;
        int pitch;  // pixels of the 640 x 480 canvas between two counts
    } cases[] = {{"full size", false, 9}, {"shown smaller", true, 12}};  // 7 and a gap of 2, at 1 and 0.775
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data.CycleCount = 40;
        FakeTerminal fake;
        DrawAsTallied(c.sixel, fake, {100, 30, 604, 394});
        std::vector<int> ys;
        std::set<std::string> labels;
        std::set<int> ends;
        for (const PlacedText& t : Counts(6)) {
            ys.push_back(t.y);
            labels.insert(t.text);
            ends.insert(t.x + TextWidth(t.font, t.size, t.text));
        }
        ASSERT_GE(ys.size(), 2u);
        EXPECT_EQ(labels.count("1"), 1u);
        EXPECT_EQ(labels.count("41"), 1u);
        EXPECT_EQ(ends.size(), 1u) << "the counts are not right-aligned";
        std::sort(ys.begin(), ys.end());
        for (size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], c.pitch) << ys[i];
        EXPECT_GE(ys.size(), static_cast<size_t>(-shown_.PanelRise / c.pitch / 2));  // not thinned out more than needed
    }
}

// The scales the picture is shown at: its own size behind no terminal, and as sixel
// images in xterms of 100 x 30 and of its default 80 x 24 (cells of 6 x 13, the window
// told with its border), where the picture shrinks to 0.78 and 0.62 of its size and its
// texts keep theirs.
struct Scale {
    const char* what;
    bool sixel;
    TerminalSize window;
};
const Scale Scales[] = {
    {"full size", false, {80, 25, 0, 0}},
    {"xterm 100 x 30", true, {100, 30, 604, 394}},
    {"xterm 80 x 24", true, {80, 24, 484, 316}},
};

TEST_F(GraphScreenTest, AtEveryScaleItsTextsStayApartInsideThePictureAndOffTheAxes) {
    // Counts of two digits in panels 1, 2, 4 and 6, one digit in 3 and 5; a title over
    // every panel, as the sample has them.
    Data.CycleCount = 26;
    for (Int16 day = 1; day <= 3; ++day) Data.GraphCount(day, 1) = static_cast<Int16>(23 - day);
    for (Int16 day = 8; day <= 16; ++day) Data.GraphCount(day, 2) = static_cast<Int16>(day - 5);
    for (Int16 day = 18; day <= 26; ++day) Data.GraphCount(day, 3) = 7;
    for (Int16 day = 30; day <= 33; ++day) Data.GraphCount(day, 4) = 12;
    Data.GraphCount(20, 5) = 3;
    const char* names[] = {"", "CRAMPS", "OVULATION PAIN", "PMS", "HEADACHE", "FELT GOOD"};
    for (Int16 t = 1; t <= 5; ++t) Data.Description[t].Assign(names[t]);
    const std::vector<std::string> everyFive = {"0", "5", "10", "15", "20", "25", "30", "35", "40"};
    const std::vector<std::string> everyTen = {"0", "10", "20", "30", "40"};
    for (const Scale& scale : Scales) {
        SCOPED_TRACE(scale.what);
        FakeTerminal fake;
        DrawAsTallied(scale.sixel, fake, scale.window);
        const Picture& picture = GraphicsPicture();
        const Canvas sent = Shown(fake);
        const int width = sent.Width(), height = sent.Height();
        EXPECT_TRUE(sent == ComposePicture(picture, width, height));
        EXPECT_EQ(height < 480, scale.sixel) << "not shown smaller";
        for (Int16 p = 1; p <= 6; ++p) {
            std::vector<std::string> under;
            for (const PlacedText& t : DayLabels(p)) under.push_back(t.text);
            EXPECT_EQ(under, scale.sixel ? everyTen : everyFive) << "panel " << p;
        }

        // Each text's ink as the terminal shows it: none where another's lies, and each
        // whole inside the picture, above its last row with room for an outline (one
        // that reaches past the right edge is moved left).
        std::vector<std::array<int, 4>> inks;
        for (const PlacedText& t : picture.texts) inks.push_back(InkOf(t, width, height));
        for (size_t i = 0; i < inks.size(); ++i) {
            const PlacedText& a = picture.texts[i];
            EXPECT_TRUE(inks[i][2] >= 1 && inks[i][3] <= height - 2)
                << a.text << " at " << a.x << "," << a.y << " is cut: rows " << inks[i][2] << " to " << inks[i][3]
                << " of " << height;
            for (size_t j = i + 1; j < inks.size(); ++j) {
                const PlacedText& b = picture.texts[j];
                bool apart = inks[i][1] < inks[j][0] || inks[j][1] < inks[i][0] || inks[i][3] < inks[j][2] ||
                             inks[j][3] < inks[i][2];
                EXPECT_TRUE(apart) << a.text << " at " << a.x << "," << a.y << " and " << b.text << " at " << b.x << ","
                                   << b.y;
            }
        }
        // The shapes alone: where the axes stand as shown.
        Picture shapes = picture;
        shapes.texts.clear();
        const Canvas axes = ComposePicture(shapes, width, height);
        // Shown smaller a text gets an outline a pixel wide, which must not cut into an axis.
        const int clear = scale.sixel ? 3 : 2;
        auto inkOfText = [&](const PlacedText& text) {
            for (size_t i = 0; i < picture.texts.size(); ++i)
                if (picture.texts[i] == text) return inks[i];
            ADD_FAILURE() << text.text;
            return std::array<int, 4>{};
        };
        for (Int16 p = 1; p <= 6; ++p) {
            // The counts end at one x before their axis, with a free column or more as shown.
            std::vector<PlacedText> counts = Counts(p);
            EXPECT_FALSE(counts.empty()) << "panel " << p;
            std::set<int> ends;
            for (const PlacedText& t : counts) {
                std::array<int, 4> ink = inkOfText(t);
                ends.insert(t.x + TextWidth(t.font, t.size, t.text));
                int row = (ink[2] + ink[3]) / 2, axis = ink[1] + 1;
                while (axis < width && axis < ink[1] + 20 && axes.At(axis, row) == 0) ++axis;
                ASSERT_LT(axis, ink[1] + 20) << "panel " << p << ": no axis after " << t.text;
                EXPECT_EQ(axes.At(axis, row), 15) << "panel " << p << ": " << t.text;
                EXPECT_GE(axis - ink[1], clear) << "panel " << p << ": " << t.text << " at " << t.y;
            }
            EXPECT_EQ(ends.size(), 1u) << "panel " << p << ": the counts are not right-aligned";
            // The day labels start below the x axis, with a free row or more as shown.
            for (const PlacedText& t : DayLabels(p)) {
                std::array<int, 4> ink = inkOfText(t);
                int column = (ink[0] + ink[1]) / 2, axis = ink[2] - 1;
                while (axis > ink[2] - 20 && axes.At(column, axis) == 0) --axis;
                EXPECT_EQ(axes.At(column, axis), 15) << "panel " << p << ": " << t.text;
                EXPECT_GE(ink[2] - axis, clear) << "panel " << p << ": " << t.text;
            }
        }
    }
}

// Bars and day labels share one scale: a bar stands over the place of its day that the
// labels on either side of it give, at the canvas's size and shown smaller alike.
TEST_F(GraphScreenTest, EveryBarStandsOverItsDayAsTheDayLabelsTellIt) {
    ResetStore();
    Data.CycleCount = 3;
    const Int16 days[] = {1, 5, 13, 20, 28, 33, 37, 40};  // apart: each bar its own
    for (Int16 day : days) Data.GraphCount(day, 1) = 2;
    for (const Scale& scale : Scales) {
        SCOPED_TRACE(scale.what);
        FakeTerminal fake;
        DrawAsTallied(scale.sixel, fake, scale.window);
        const Canvas sent = Shown(fake);
        // Where a day stands as the labels tell it: between the middles of the labels on
        // either side, in proportion.
        std::vector<std::pair<int, double>> marks;  // day, middle of its label's ink
        for (const PlacedText& t : DayLabels(1)) {
            std::array<int, 4> ink = InkOf(t, sent.Width(), sent.Height());
            marks.emplace_back(std::stoi(t.text), (ink[0] + ink[1]) / 2.0);
        }
        ASSERT_GE(marks.size(), 5u);
        auto labelled = [&](int day) {
            size_t i = 1;
            while (i + 1 < marks.size() && marks[i].first < day) ++i;
            auto [d0, x0] = marks[i - 1];
            auto [d1, x1] = marks[i];
            return x0 + (x1 - x0) * (day - d0) / (d1 - d0);
        };
        // The bar's middle as shown, in the row over the axis's middle by a few pixels.
        int row = (shown_.Panel[1].Bottom - 6) * sent.Height() / 480;
        for (Int16 day : days) {
            int column = static_cast<int>(std::lround(labelled(day)));
            int left = column, right = column;
            while (left > 0 && sent.At(left - 1, row) == 1) --left;
            while (right + 1 < sent.Width() && sent.At(right + 1, row) == 1) ++right;
            EXPECT_EQ(sent.At(column, row), 1) << "day " << day << ": no bar under column " << column;
            EXPECT_LE(std::abs((left + right) / 2.0 - labelled(day)), 1.0) << "day " << day;
        }
    }
}

// The graph in block characters: drawn on a terminal that answers as tmux does (no
// pixel images), replayed as that terminal would show it.
class BlockGraphTest : public GraphScreenTest {
protected:
    void SetUp() override {
        GraphScreenTest::SetUp();
        fake_.answer = "\x1b[?1;2c";
        InstallGraphicsTerminal(&fake_);
    }
    void TearDown() override {
        InstallGraphicsTerminal(nullptr);
        GraphScreenTest::TearDown();
    }
    // Shows the graph for the tallies as they stand and returns what the terminal showed
    // before the graph was taken off.
    CellScreen Show(int columns, int rows) {
        fake_.size = {columns, rows, 0, 0};
        fake_.written.clear();
        device_.Reset({TestDevice::Idle, 'Q'});
        DrawCombinationGraph();
        EXPECT_EQ(ReadKey(), 'Q');  // the key that ended the graph, left for the menu
        size_t removal = fake_.written.rfind("\x1b[0m\x1b[2J\x1b[H");
        EXPECT_NE(removal, std::string::npos);
        return DecodeCells(fake_.written.substr(0, removal), columns, rows);
    }
    // A row of 80 blanks with these texts (UTF-8) at these columns.
    static std::string Row(std::vector<std::pair<int, std::string>> pieces) {
        std::vector<std::string> cells(80, " ");
        for (const auto& [column, text] : pieces) {
            int at = column;
            for (size_t i = 0; i < text.size();) {
                size_t length = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xF0) == 0xE0 ? 3 : 2;
                cells[static_cast<size_t>(at++)] = text.substr(i, length);
                i += length;
            }
        }
        std::string out;
        for (const std::string& cell : cells) out += cell;
        return out;
    }
    FakeTerminal fake_;
    ProfileGuard profile_;
};

TEST_F(BlockGraphTest, TheWorkedExampleRowByRow) {
    TallyDayTypes();
    CellScreen screen = Show(80, 25);
    EXPECT_STREQ(GraphicsDisplayName(), "CGA");
    const std::string V = "\u2502", Corner = "\u2514";
    std::string axis;  // each panel's x axis from its corner to a column before the next panel
    for (int i = 0; i < 23; ++i) axis += "\u2500";
    std::string axes = Row({{1, Corner + axis}, {27, Corner + axis}, {53, Corner + axis + "\u2500"}});
    // Every ten days, the same in each panel: the labels of every five would run together.
    std::vector<std::pair<int, std::string>> labels;
    for (int panel : {1, 27, 53})
        for (auto [offset, text] : {std::pair{0, "0"}, {5, "10"}, {11, "20"}, {17, "30"}, {23, "40"}})
            labels.emplace_back(panel + offset, text);
    std::string xLabels = Row(labels);
    std::vector<std::string> expected(25);
    expected[0] = Row({{9, "Bleeding"}, {37, "Mucus"}});  // the other day types have no names
    for (int row = 1; row <= 10; ++row) expected[static_cast<size_t>(row)] = Row({{1, V}, {27, V}, {53, V}});
    // Panel 1 counts up to 2 on 10 rows: 3 stands at the top, 2 at 7 rows of 10 and 1 at 3.
    expected[1] = Row({{0, "3" + V}, {27, V}, {53, V}});
    expected[4] = Row({{0, "2" + V}, {27, V}, {53, V}});
    expected[8] = Row({{0, "1" + V}, {27, V}, {53, V}});
    expected[11] = axes;
    expected[12] = xLabels;
    expected[13] = Row({{57, "COMBINATION GRAPH"}});
    for (int row = 14; row <= 22; ++row) expected[static_cast<size_t>(row)] = Row({{1, V}, {27, V}, {53, V}});
    // The combination panel counts the two cycles on 9 rows; the prompt stands in its top rows.
    expected[14] = Row({{1, V}, {27, V}, {52, "3" + V}, {74, "Press"}});
    expected[15] = Row({{1, V}, {27, V}, {53, V}, {73, "any key"}});
    expected[17] = Row({{1, V}, {27, V}, {52, "2" + V}});
    expected[20] = Row({{1, V}, {27, V}, {52, "1" + V}});
    expected[23] = axes;
    expected[24] = xLabels;  // and the bottom-right cell left as the clearing left it: writing it would scroll
    for (int row = 0; row < 25; ++row) EXPECT_EQ(screen.Row(row), expected[static_cast<size_t>(row)]) << "row " << row;
    // The bars of day 14: in blue, whole cells from the row above the axis up to the height
    // of the count, two days to a column; none reaches into its axis's row.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            bool bar = (column == 8 && row >= 4 && row <= 10) || (column == 60 && row >= 17 && row <= 22);
            EXPECT_EQ(screen.At(column, row).background, bar ? 1 : 0);
        }
}

TEST_F(BlockGraphTest, EveryCountStandsOnItsOwnRowBesideItsAxisAtEverySize) {
    // Counts up to 25 in panel 2, 4 in panel 4 and 40 stacked cycles in panel 6: on 9 or
    // 10 rows most of the counts share a row with another and are left out.
    for (Int16 j = 1; j <= 25; ++j) Data.GraphCount(j, 2) = j;
    for (Int16 j = 1; j <= 4; ++j) Data.GraphCount(j + 10, 4) = j;
    Data.CycleCount = 40;
    struct Size {
        int columns, rows;
        const char* driver;
    } sizes[] = {{80, 25, "CGA"}, {100, 30, "CGA"}, {120, 40, "CGA"}, {90, 44, "PC-3720"}, {160, 50, "PC-3720"}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.columns) + " x " + std::to_string(z.rows));
        CellScreen screen = Show(z.columns, z.rows);
        EXPECT_STREQ(GraphicsDisplayName(), z.driver);
        OpenGraphicsScreen();  // the layout needs the cells of an open screen: one like the one shown
        GraphLayout layout = ComputeCharacterLayout(LargestX(), LargestY());
        CloseGraphicsScreen();
        ASSERT_TRUE(layout.OnCells);
        EXPECT_EQ(layout.LabelWidth, 2);
        struct Panel {
            Int16 p;
            int highest;
        } panels[] = {{2, 26}, {4, 5}, {6, 41}};
        for (const Panel& panel : panels) {
            SCOPED_TRACE("panel " + std::to_string(panel.p));
            int axisRow = layout.AxisRow[panel.p], axisColumn = layout.AxisColumn[panel.p];
            int top = axisRow - layout.PlotRows[panel.p];
            EXPECT_GE(layout.PlotRows[panel.p], 9);
            // The y axis: its column from the top row down to the corner on the axis's row.
            for (int row = top; row < axisRow; ++row) EXPECT_EQ(screen.At(axisColumn, row).ch, U'\u2502') << row;
            EXPECT_EQ(screen.At(axisColumn, axisRow).ch, U'\u2514');
            EXPECT_EQ(screen.At(axisColumn + 1, axisRow).ch, U'\u2500');
            // The counts: read back from the two columns before the axis, each on a row of its own.
            std::vector<int> counts;
            for (int row = axisRow; row >= top - 1; --row) {
                std::string text;
                for (int column = axisColumn - 2; column < axisColumn; ++column) {
                    char32_t ch = screen.At(column, row).ch;
                    if (ch != U' ') text += static_cast<char>(ch);
                }
                if (row == axisRow || row == top - 1) {
                    EXPECT_EQ(text, "") << "a count on the axis's row or the title's";
                    continue;
                }
                if (text.empty()) continue;
                EXPECT_NE(screen.At(axisColumn - 1, row).ch, U' ') << "a count ends next to its axis";
                counts.push_back(std::stoi(text));
            }
            ASSERT_GE(counts.size(), 3u);
            EXPECT_EQ(counts.front(), 1);
            EXPECT_EQ(counts.back(), panel.highest);
            for (size_t i = 1; i < counts.size(); ++i) EXPECT_LT(counts[i - 1], counts[i]);
            EXPECT_LE(counts.size(), static_cast<size_t>(layout.PlotRows[panel.p]));
            // No bar colour on the axis's row: the bars stand on the row above it.
            for (int column = 0; column < z.columns; ++column) EXPECT_EQ(screen.At(column, axisRow).background, 0);
        }
        // Panel 2's highest day, 25 of a scale of 26, is as many rows high as its share of the rows.
        int column = -1;
        for (int c = 0; c < z.columns; ++c)
            if (screen.At(c, layout.AxisRow[2] - 1).background == 2) column = c;  // the last green column
        ASSERT_GE(column, 0);
        int height = 0;
        while (screen.At(column, layout.AxisRow[2] - 1 - height).background == 2) ++height;
        EXPECT_EQ(height, (2 * 25 * layout.PlotRows[2] + 26) / 52);
    }
}

TEST_F(BlockGraphTest, ATerminalTooSmallForTheGraphGetsWhatFitsInsideItsCells) {
    TallyDayTypes();
    struct Size {
        int columns, rows;
    } sizes[] = {{40, 12}, {30, 8}, {12, 5}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.columns) + " x " + std::to_string(z.rows));
        CellScreen screen = Show(z.columns, z.rows);  // the decoder fails on a cell written past the edge
        EXPECT_FALSE(fake_.written.empty());
        if (z.rows < 8) continue;  // no room for rows of bars: the axes' rows are all there is
        OpenGraphicsScreen();
        GraphLayout layout = ComputeCharacterLayout(LargestX(), LargestY());
        CloseGraphicsScreen();
        for (int column = 0; column < z.columns; ++column) {
            EXPECT_EQ(screen.At(column, layout.AxisRow[1]).background, 0);
            EXPECT_EQ(screen.At(column, layout.AxisRow[4]).background, 0);
        }
    }
}

TEST_F(BlockGraphTest, InALocaleThatIsNotUtf8OnlyAsciiIsSentAndTheColoursStay) {
    ProfileGuard latin1(ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "ISO-8859-1"));
    TallyDayTypes();
    CellScreen screen = Show(80, 25);
    for (char ch : fake_.written) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);
    EXPECT_EQ(screen.Row(8).substr(0, 3), "1| ");
    EXPECT_EQ(screen.Row(11).substr(0, 5), " +---");
    EXPECT_EQ(screen.At(8, 10).background, 1);  // blue by SGR, from the 256
    EXPECT_NE(fake_.written.find("48;5;19m"), std::string::npos);
}
}  // namespace
