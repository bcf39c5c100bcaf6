// The SVG files of lunavue chart and lunavue graph, rendered by a real renderer
// (rsvg-convert) and looked at pixel by pixel beside the canvas the screen draws; the
// files are checked as XML by xmllint where it is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/day_type_tally.h"
#include "cli/chart_command.h"
#include "console/graphics/graphics.h"
#include "console/graphics/svg_picture.h"
#include "console/graphics_terminal.h"
#include "console/palette.h"
#include "core/store.h"
#include "graphs/combination_graph.h"
#include "graphs/temperature_chart.h"
#include "records/record_file.h"
#include "shell/graphics_startup.h"
#include "tests/render/png_reader.h"
#include "tests/support/chart_example.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

class SvgRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStoreDay(15, 3, 2024);
        RegisterGraphics();
        InstallGraphicsTerminal(nullptr);
    }
    void TearDown() override { CloseGraphicsScreen(); }

    // Runs a command of the program on the data file "example" saved from the store.
    int Run(const char* command, std::vector<const char*> arguments) {
        EXPECT_TRUE(SaveRecordsFile("example").saved);
        return RunCommand(command, static_cast<int>(arguments.size()), arguments.data(), StoreMoment());
    }

    // The file rendered at one pixel to a unit of its viewBox, 640 wide and height high
    // (from millimetres the renderer may round a pixel up); the XML checked first where
    // xmllint is there.
    PngImage Render(const std::string& svg, int height = 480) {
        PngImage image;
#ifdef XMLLINT_PROGRAM
        std::string lint = std::string(XMLLINT_PROGRAM) + " --noout " + Quote(folder_.Path() / svg) + " 2>xmllint.err";
        EXPECT_EQ(std::system(lint.c_str()), 0) << ReadBytes(folder_.Path() / "xmllint.err");
#endif
        std::string command = std::string(RSVG_CONVERT_PROGRAM) + " --width 640 --height " + std::to_string(height) + " --format png --output " +
                              Quote(folder_.Path() / "out.png") + " " + Quote(folder_.Path() / svg) + " 2>rsvg.err";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(folder_.Path() / "rsvg.err");
        std::string problem = ReadPng(ReadBytes(folder_.Path() / "out.png"), image);
        EXPECT_EQ(problem, "");
        return image;
    }

    ScratchFolder folder_{"render"};
};

bool Same(const Rgb& a, const Rgb& b) { return a == b; }

TEST_F(SvgRenderTest, TheChartRendersWhereTheCanvasHasItsParts) {
    PutExample();
    ASSERT_EQ(Run("chart", {"example", "--svg", "chart.svg"}), 0);
    std::string svg = ReadBytes(folder_.Path() / "chart.svg");
    // A page of 180 mm x 135 mm, A4 and Letter alike, of 640 x 480 units.
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"180mm\" height=\"135mm\" "
                       "viewBox=\"0 0 640 480\">"),
              std::string::npos);
    EXPECT_NE(svg.find(">Cycle 1 of 1: 1 Feb 2024 to 29 Feb 2024, 28 days</text>"), std::string::npos);
    PngImage image = Render("chart.svg");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);

    // The same chart drawn on the canvas, as the file has it: without the keys.
    ChartCycle chart;
    ASSERT_TRUE(DescribeChartCycle(1, 0.0, chart));
    ASSERT_TRUE(OpenGraphicsRecording());
    DrawTemperatureChart(chart, false);
    ChartLayout layout = ComputeChartLayout(chart, LargestX(), LargestY(), false);
    const Canvas& canvas = GraphicsPicture().canvas;
    EXPECT_EQ(layout.PlotBottom, 422);  // the rows of the keys are left out
    struct Place {
        const char* what;
        int x, y, colour;
    } places[] = {
        {"day 3's dot", DayX(layout, 3), DegreeY(layout, 3640), 11},
        {"day 16's dot, counted high", DayX(layout, 16), DegreeY(layout, 3675), 10},
        {"day 27's dot", DayX(layout, 27), DegreeY(layout, 3670), 11},
        {"the reference level, left", 80, DegreeY(layout, 3650), 12},
        {"the reference level, right", 620, DegreeY(layout, 3650), 12},
        {"the rise", DayX(layout, 15), (layout.PlotTop + layout.PlotBottom) / 2, 14},
        {"the shift", DayX(layout, 17), (layout.PlotTop + layout.PlotBottom) / 2, 13},
        {"the window of day 14", DayX(layout, 14) + 4, layout.PlotBottom - 10, 1},
        {"the y axis", layout.PlotLeft, 200, 15},
        {"the x axis", 300, layout.PlotBottom, 15},
        {"the plot's background", 80, 150, 0},
        {"under the x axis", 300, layout.PlotBottom + 3, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(canvas.At(p.x, p.y), p.colour);
        EXPECT_TRUE(Same(image.At(p.x, p.y), Palette[p.colour]));
    }
    // The window and the lines along the axes as the canvas has them, pixel for pixel, but
    // where a text may cover them.
    int shapes = 0, agree = 0;
    for (int y = layout.PlotTop + 10; y < layout.PlotBottom - 2; ++y)
        for (int x = layout.PlotLeft - 1; x <= layout.PlotRight; ++x) {
            std::uint8_t colour = canvas.At(x, y);
            if (colour != 1 && colour != 12 && colour != 8 && colour != 15) continue;
            ++shapes;
            agree += Same(image.At(x, y), Palette[colour]);
        }
    EXPECT_GT(shapes, 5000);
    EXPECT_GE(agree, shapes * 98 / 100);
    // The title is real text: a font drew it, in white, where the stroked title stands.
    int lit = 0;
    for (int y = 6; y < 20; ++y)
        for (int x = 10; x < 400; ++x) lit += Same(image.At(x, y), Palette[15]);
    EXPECT_GT(lit, 200);
}

TEST_F(SvgRenderTest, TheGraphOfDayTypesRendersAsVDrawsIt) {
    // Two 28-day cycles with type 1 on the fourteenth day of both, as the graph's own test has it.
    ClearData();
    Data.CycleStart(1, 10) = Data.CycleStart(29, 10) = Data.CycleStart(26, 11) = 1;
    Data.Temperature(1, 10) = Data.Temperature(29, 10) = Data.Temperature(26, 11) = StartDayMark;
    Data.DayType(15, 10) = Data.DayType(12, 11) = 1;
    Data.Description[1].Assign("Bleeding & <pain>");
    Data.HaveCycleData = Data.HaveDayTypes = true;
    BuildCycleLengths();
    ASSERT_EQ(Run("graph", {"example", "--svg", "graph.svg"}), 0);
    EXPECT_NE(ReadBytes(folder_.Path() / "graph.svg").find(">Bleeding &amp; &lt;pain&gt;</text>"), std::string::npos);
    PngImage image = Render("graph.svg");
    ASSERT_EQ(image.height, 480);

    TallyDayTypes();
    ASSERT_TRUE(OpenGraphicsRecording());
    DrawCombinationPicture(ComputeCharacterLayout(LargestX(), LargestY()));
    const Canvas& canvas = GraphicsPicture().canvas;
    struct Place {
        const char* what;
        int x, y, colour;
    } places[] = {
        {"bar top left", 64, 83, 1},       {"bar top right", 68, 83, 1},    {"bar bottom left", 64, 227, 1},
        {"bar bottom right", 68, 227, 1},  {"left of the bar", 63, 150, 0}, {"right of the bar", 69, 150, 0},
        {"above the bar", 66, 82, 0},      {"x axis, lowest row", 150, 230, 15},
        {"below the x axis", 150, 231, 0}, {"y axis", 9, 120, 15},          {"left of the y axis", 8, 120, 0},
        {"block top left", 491, 321, 1},   {"block bottom right", 493, 466, 1}, {"above the block", 492, 320, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(canvas.At(p.x, p.y), p.colour);
        EXPECT_TRUE(Same(image.At(p.x, p.y), Palette[p.colour]));
    }
    // Every pixel of the bars and axes, which are all along the axes, as the canvas has it.
    int shapes = 0, agree = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (canvas.At(x, y) == 0) continue;
            ++shapes;
            agree += Same(image.At(x, y), Palette[canvas.At(x, y)]);
        }
    EXPECT_GT(shapes, 4000);
    EXPECT_GE(agree, shapes * 99 / 100);
}

// The shapes and texts of an SVG file as it places them, read back from its elements.
struct SvgParts {
    struct Text {
        double x, baseline, length;
        std::string text;
    };
    struct Rect {
        double x, y, width, height;
        std::string fill;
    };
    struct Line {
        double x1, y1, x2, y2, width;
    };
    std::vector<Text> texts;
    std::vector<Rect> rects;
    std::vector<Line> lines;
};

SvgParts ReadSvgParts(const std::string& svg) {
    static const std::regex text(
        "<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]* textLength=\"([0-9.]+)\"[^>]*>([^<]*)</text>");
    static const std::regex rect(
        "<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\" fill=\"(#[0-9A-F]{6})\"");
    static const std::regex line(
        "<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"[^>]* "
        "stroke-width=\"([0-9.]+)\"");
    SvgParts parts;
    auto each = [&](const std::regex& pattern, auto take) {
        for (auto at = std::sregex_iterator(svg.begin(), svg.end(), pattern); at != std::sregex_iterator(); ++at)
            take(*at);
    };
    each(text, [&](const std::smatch& m) {
        parts.texts.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4]});
    });
    each(rect, [&](const std::smatch& m) {
        parts.rects.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    });
    each(line, [&](const std::smatch& m) {
        parts.lines.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])});
    });
    return parts;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string HexColour(int index) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", Palette[index].r, Palette[index].g, Palette[index].b);
    return buffer;
}

// Twelve cycles of 40 days, each with type 1 on its day 28, type 2 on day 5 and type 3 on
// day 40 (the next one's start): bars on the first and the last days, and counts of two
// digits beside every y axis. In the file a bar stands where the day labels put its day,
// and the counts end clear of their axes, as the renderer draws them too.
TEST_F(SvgRenderTest, TheGraphsBarsStandUnderTheirDaysAndItsCountsClearOfTheAxes) {
    ClearData();
    const CalendarDay first{1, 5, 2022};
    for (int k = 0; k <= 12; ++k) {
        CalendarDay start = AddDays(first, 40 * k);
        TagStart(start);
        for (auto [day, type] : {std::pair{28, 1}, {5, 2}, {40, 3}}) {
            CalendarDay on = AddDays(start, day);
            if (k < 12) Data.DayType(on.Day, ColumnOf(on.Month, on.Year)) = static_cast<Int16>(type);
        }
    }
    Data.HaveDayTypes = true;
    BuildCycleLengths();
    ASSERT_EQ(Data.CycleCount, 12);
    ASSERT_EQ(Run("graph", {"example", "--svg", "days.svg"}), 0);
    const SvgParts parts = ReadSvgParts(ReadBytes(folder_.Path() / "days.svg"));

    // The panels by their thick axes: an x axis's left end is its y axis's foot.
    struct Axes {
        double left, bottom, right;  // pixel columns and row of the lines' middles
    };
    std::vector<Axes> panels;
    for (const SvgParts::Line& l : parts.lines)
        if (l.y1 == l.y2 && l.width == 3) panels.push_back({l.x1 - 0.5, l.y1 - 0.5, l.x2 - 0.5});
    std::sort(panels.begin(), panels.end(), [](const Axes& a, const Axes& b) {
        return a.bottom != b.bottom ? a.bottom < b.bottom : a.left < b.left;
    });
    ASSERT_EQ(panels.size(), 6u);
    // The middle of a text's ink, and of a bar, in the file's units.
    auto middleOfLabel = [&](const Axes& panel, int day) {
        for (const SvgParts::Text& t : parts.texts)
            if (t.text == std::to_string(day) && t.baseline > panel.bottom && t.baseline < panel.bottom + 20 &&
                t.x > panel.left - 10 && t.x < panel.right)
                return t.x + t.length / 2;
        ADD_FAILURE() << "no label " << day;
        return 0.0;
    };
    struct Case {
        const char* what;
        int panel, colour, day, before, after;  // the labels on either side of the day
    } cases[] = {
        {"day 28 of type 1", 0, 1, 28, 25, 30},
        {"day 5 of type 2, under its label", 1, 2, 5, 5, 10},
        {"day 40 of type 3, under its label", 2, 3, 40, 35, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Axes& panel = panels[static_cast<size_t>(c.panel)];
        double before = middleOfLabel(panel, c.before), after = middleOfLabel(panel, c.after);
        double labelled = before + (after - before) * (c.day - c.before) / 5.0;
        if (c.day == c.after) labelled = after;
        int bars = 0;
        for (const SvgParts::Rect& r : parts.rects)
            if (r.fill == HexColour(c.colour) && r.x > panel.left && r.x < panel.right && r.y < panel.bottom &&
                r.y > panel.bottom - 240) {
                ++bars;
                EXPECT_NEAR(r.x + r.width / 2, labelled, 0.01) << "the bar stands at " << r.x;
            }
        EXPECT_EQ(bars, 1);
    }

    // The counts: right-aligned before their axis, a free pixel column or more between.
    PngImage image = Render("days.svg");
    ASSERT_EQ(image.height, 480);
    for (size_t p = 0; p < panels.size(); ++p) {
        SCOPED_TRACE("panel " + std::to_string(p + 1));
        const Axes& panel = panels[p];
        std::set<double> ends;
        for (const SvgParts::Text& t : parts.texts) {
            if (!IsNumber(t.text) || t.baseline > panel.bottom || t.baseline < panel.bottom - 225 ||
                t.x + t.length > panel.left || t.x + t.length < panel.left - 30)
                continue;
            ends.insert(t.x + t.length);
            EXPECT_LE(t.x + t.length, panel.left - 2) << t.text;  // the axis's first column is left - 1
            EXPECT_GE(t.x, 0) << t.text;
            // As rendered: nothing of the text in the column before the axis.
            for (int y = static_cast<int>(t.baseline) - 7; y < static_cast<int>(t.baseline); ++y)
                EXPECT_TRUE(Same(image.At(static_cast<int>(panel.left) - 2, y), Palette[0])) << t.text << " row " << y;
        }
        // Types 4 and 5 never occur: their panels have no counts.
        EXPECT_EQ(ends.size(), p == 3 || p == 4 ? 0u : 1u) << "the counts are not right-aligned";
    }
}

TEST_F(SvgRenderTest, EveryCycleStandsOnePictureBelowTheOtherWithAWhiteGap) {
    PutExample(true);
    ASSERT_EQ(Run("chart", {"example", "--svg", "all.svg", "--all"}), 0);
    std::string svg = ReadBytes(folder_.Path() / "all.svg");
    EXPECT_NE(svg.find("width=\"180mm\" height=\"274.5mm\" viewBox=\"0 0 640 976\""), std::string::npos);
    EXPECT_NE(svg.find(">Cycle 1 of 2: "), std::string::npos);
    EXPECT_NE(svg.find(">Cycle 2 of 2: "), std::string::npos);
    PngImage image = Render("all.svg", 976);
    ASSERT_EQ(image.height, 976);
    ChartCycle chart;
    ASSERT_TRUE(DescribeChartCycle(2, 0.0, chart));
    ASSERT_TRUE(OpenGraphicsRecording());
    ChartLayout layout = ComputeChartLayout(chart, LargestX(), LargestY(), false);
    for (int top : {0, 480 + SvgPictureGap}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(Same(image.At(DayX(layout, 16), top + DegreeY(layout, 3675)), Palette[10]));  // counted high
        EXPECT_TRUE(Same(image.At(80, top + DegreeY(layout, 3650)), Palette[12]));
        EXPECT_TRUE(Same(image.At(80, top + 150), Palette[0]));
    }
    for (int y = 481; y < 495; ++y) EXPECT_TRUE(Same(image.At(320, y), (Rgb{255, 255, 255}))) << y;
}

// A cycle too short for the method, as a file: its verdict one text, no reference level
// anywhere in the picture, and every degree label a body temperature, with the readings
// where the chart puts them.
TEST_F(SvgRenderTest, ACycleTooShortForTheMethodHasNoReferenceAndASaneScale) {
    const std::regex degreeText(">([0-9]+\\.[0-9]+)</text>");
    for (const ShortCycle& c : ShortCycles()) {
        SCOPED_TRACE(c.what);
        PutShortCycle(c);
        ASSERT_EQ(Run("chart", {"example", "--svg", "short.svg", "--cycle", "1"}), 0);
        std::string svg = ReadBytes(folder_.Path() / "short.svg");
        EXPECT_NE(svg.find(std::string(">") + c.verdict + "</text>"), std::string::npos);
        EXPECT_EQ(svg.find(">reference ") != std::string::npos, c.reference);
        int labels = 0;
        for (auto at = std::sregex_iterator(svg.begin(), svg.end(), degreeText); at != std::sregex_iterator(); ++at) {
            ++labels;
            double degrees = std::stod((*at)[1].str());
            EXPECT_GE(degrees, 35.0);
            EXPECT_LE(degrees, 40.5);
        }
        EXPECT_GE(labels, 2);
        PngImage image = Render("short.svg");
        ASSERT_EQ(image.height, 480);
        int reference = 0;
        for (const Rgb& pixel : image.pixels) reference += Same(pixel, Palette[12]);
        EXPECT_EQ(reference > 0, c.reference);
        ChartCycle chart;
        ASSERT_TRUE(DescribeChartCycle(1, 0.0, chart));
        ASSERT_TRUE(OpenGraphicsRecording());
        ChartLayout layout = ComputeChartLayout(chart, LargestX(), LargestY(), false);
        CloseGraphicsScreen();
        for (auto [n, value] : c.readings)
            EXPECT_TRUE(Same(image.At(DayX(layout, n), DegreeY(layout, Hundredths(value))), Palette[11])) << n;
    }
}

// Two-day cycles, each with one reading, from 1 April 2022 on.
void PutTinyCycles(int count) {
    ClearData();
    const CalendarDay first{1, 4, 2022};
    for (int k = 0; k <= count; ++k) {
        CalendarDay start = AddDays(first, 2 * k);
        TagStart(start);
        CalendarDay day = AddDays(start, 1);
        if (k < count) Data.Temperature(day.Day, ColumnOf(day.Month, day.Year)) = 36.45;
    }
    Data.HaveTemperatures = true;
    BuildCycleLengths();
}

// --all grows by the same few bytes a cycle, however many cycles a file holds: a cycle's
// picture is its readings and its labels. A two-day cycle with one reading needs, one
// line of the file each: its title and verdict, the captions "day" and "date", three day
// numbers with their ticks, its start's date, one dot, the two axes, the legend's mark
// and word, the picture's background and frame (five lines), and for its degrees no
// more than a degree in tenths: eleven labels and their grid lines.
TEST_F(SvgRenderTest, EveryCycleOfAllAddsNoMoreThanItsReadingsAndLabelsNeed) {
    constexpr int Cycles = 150;
    constexpr size_t LinesNeeded = 2 + 2 + 3 * 2 + 1 + 1 + 2 + 2 + 5 + 11 * 2;
    size_t bytes[2] = {}, longest = 0;
    for (int i = 0; i < 2; ++i) {
        PutTinyCycles(Cycles * (i + 1));
        ASSERT_EQ(Run("chart", {"example", "--svg", "tiny.svg", "--all"}), 0);
        std::string svg = ReadBytes(folder_.Path() / "tiny.svg");
        ASSERT_NE(svg.find(">Cycle " + std::to_string(Cycles * (i + 1)) + " of "), std::string::npos);
        bytes[i] = svg.size();
        for (size_t at = 0, end; at < svg.size(); at = end + 1) {
            end = svg.find('\n', at);
            if (end == std::string::npos) end = svg.size();
            longest = std::max(longest, end - at + 1);
        }
    }
    // The document's own lines: its XML declaration, svg, title, white page and end.
    constexpr size_t DocumentLines = 5;
    const size_t bound = LinesNeeded * longest;
    EXPECT_LE(bytes[0], DocumentLines * longest + Cycles * bound) << "longest line " << longest;
    EXPECT_LE((bytes[1] - bytes[0]) / Cycles, bound) << "longest line " << longest;
    // The second lot of cycles costs what the first did: nothing grows with the count.
    EXPECT_LE(bytes[1] - bytes[0], bytes[0] + bytes[0] / 20);
}
}  // namespace
