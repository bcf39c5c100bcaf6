// The recording of the graphics screen's operations and the SVG document made of it.
#include "console/graphics/svg_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "shell/graphics_startup.h"
#include "tests/support/fake_graphics_terminal.h"

namespace {
class GraphicsRecordingTest : public FakeTerminalTest {
protected:
    ProfileGuard profile_;
};

TEST_F(GraphicsRecordingTest, KeepsEveryOperationInOrderAndNeverSpeaksToTheTerminal) {
    ASSERT_TRUE(OpenGraphicsRecording());
    EXPECT_STREQ(GraphicsDisplayName(), "EGA-VGA");  // a pixel display, whatever the terminal
    SetGraphicsBackground(1);
    SetLineStyle(ThickWidth);
    DrawLine(10, 20, 30, 20);
    SetDrawColour(12);
    SetLineStyle(NormalWidth);
    DrawLine(5, 5, 50, 60);
    SetFillStyle(3);
    FillBar(40, 50, 30, 45);
    FillDisc(100, 100, 3);
    SetTextStyle(SmallFont, 4);
    MoveTo(7, 8);
    WriteGraphicsText("36.5");
    WriteGraphicsText("36.5");  // drawn again: kept once, as the picture keeps it
    const DrawingRecord& record = GraphicsRecording();
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 480);
    EXPECT_EQ(record.background, 1);
    std::vector<DrawOperation> expected = {
        {DrawKind::Line, 10, 20, 30, 20, ThickWidth, 15, 0, 0, {}},
        {DrawKind::Line, 5, 5, 50, 60, NormalWidth, 12, 0, 0, {}},
        {DrawKind::Bar, 40, 50, 30, 45, 0, 3, 0, 0, {}},
        {DrawKind::Disc, 100, 100, 3, 0, 0, 3, 0, 0, {}},
        {DrawKind::Text, 7, 8, 0, 0, 0, 12, SmallFont, 4, "36.5"},
    };
    EXPECT_EQ(record.operations, expected);
    // The canvas is drawn as well: in the colours asked for.
    EXPECT_EQ(GraphicsPicture().canvas.At(20, 20), 15);
    EXPECT_EQ(GraphicsPicture().canvas.At(5, 5), 12);
    EXPECT_EQ(GraphicsPicture().canvas.At(35, 47), 3);
    EXPECT_EQ(GraphicsPicture().texts.at(0).colour, 12);
    PresentGraphics();
    CloseGraphicsScreen();
    EXPECT_TRUE(fake_.queries.empty());
    EXPECT_EQ(fake_.written, "");
    EXPECT_EQ(fake_.begins, 0);
    EXPECT_EQ(fake_.ends, 0);
}

TEST_F(GraphicsRecordingTest, ClearingTakesEverythingOffAndOpeningDrawsInWhiteAgain) {
    fake_.answer = "\x1b[?1;2c";  // as tmux answers: a display of cells
    OpenGraphicsScreen();
    ASSERT_STREQ(GraphicsDisplayName(), "CGA");
    SetDrawColour(13);
    DrawLine(0, 50, 100, 50);  // along an axis: a line of characters
    SetFillStyle(2);
    FillBar(0, 0, 10, 10);
    MoveTo(0, 100);
    WriteGraphicsText("x");
    ASSERT_EQ(GraphicsPicture().lines.size(), 1u);
    EXPECT_EQ(GraphicsPicture().lines[0].colour, 13);
    EXPECT_TRUE(GraphicsRecording().operations.empty());  // only a recording keeps them
    ClearGraphicsScreen();
    EXPECT_TRUE(GraphicsPicture().lines.empty());
    EXPECT_TRUE(GraphicsPicture().texts.empty());
    for (std::uint8_t pixel : GraphicsPicture().canvas.Pixels()) ASSERT_EQ(pixel, 0);
    CloseGraphicsScreen();
    OpenGraphicsScreen();
    DrawLine(0, 60, 100, 60);
    EXPECT_EQ(GraphicsPicture().lines.at(0).colour, 15);
}

// A picture of known operations: where each lands in the document. The text is written
// before the bar and the dot, as the graph writes its counts before the bars beside them;
// it still comes out over them, as the screen shows it.
DrawingRecord Known(std::uint8_t background) {
    DrawingRecord record{640, 480, background, {}};
    record.operations = {
        {DrawKind::Line, 10, 20, 30, 20, 3, 15, 0, 0, {}},
        {DrawKind::Line, 5, 5, 50, 60, 1, 12, 0, 0, {}},
        {DrawKind::Text, 7, 8, 0, 0, 0, 6, SmallFont, 4, "a<b & \"c\"\xE9"},
        {DrawKind::Bar, 40, 50, 30, 45, 0, 3, 0, 0, {}},
        {DrawKind::Disc, 100, 101, 3, 0, 0, 11, 0, 0, {}},
    };
    return record;
}

TEST(SvgDocumentTest, EachOperationBecomesItsElement) {
    std::string svg = SvgDocument({Known(0)}, 180, "Chart of my \xE9 file");
    const char* parts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"180mm\" height=\"135mm\" viewBox=\"0 0 640 "
        "480\">",
        "<title>Chart of my   file</title>",
        // A square pen along the pixels' centres, its ends covered.
        "<line x1=\"10.5\" y1=\"20.5\" x2=\"30.5\" y2=\"20.5\" stroke=\"#FFFFFF\" stroke-width=\"3\" "
        "stroke-linecap=\"square\" shape-rendering=\"crispEdges\"/>",
        "<line x1=\"5.5\" y1=\"5.5\" x2=\"50.5\" y2=\"60.5\" stroke=\"#FF5555\" stroke-width=\"1\" "
        "stroke-linecap=\"square\"/>",
        // Both corners included, in either order.
        "<rect x=\"30\" y=\"45\" width=\"11\" height=\"6\" fill=\"#00AAAA\" shape-rendering=\"crispEdges\"/>",
        "<circle cx=\"100.5\" cy=\"101.5\" r=\"3.5\" fill=\"#55FFFF\"/>",
        // The baseline under the capitals' 7 rows; as wide as 10 characters of 6 pixels less the last gap.
        "<text x=\"7\" y=\"15\" font-family=\"DejaVu Sans Mono, Liberation Mono, Courier New, monospace\" "
        "font-size=\"9.59\" textLength=\"59\" lengthAdjust=\"spacingAndGlyphs\" fill=\"#AA5500\" "
        "xml:space=\"preserve\">a&lt;b &amp; &quot;c&quot; </text>",
        "</svg>\n</g>\n</svg>\n",
    };
    size_t at = 0;
    for (const char* part : parts) {
        size_t found = svg.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << "\nin\n" << svg;
        if (found != std::string::npos) at = found;
    }
    for (char c : svg) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII, so always valid UTF-8";
}

TEST(SvgDocumentTest, PicturesStandOneBelowTheOtherEachOnItsBackground) {
    std::string svg = SvgDocument({Known(0), Known(1), Known(4)}, 180, "three");
    int height = 3 * 480 + 2 * SvgPictureGap;
    EXPECT_NE(svg.find("width=\"180mm\" height=\"414mm\""), std::string::npos) << svg.substr(0, 300);
    EXPECT_NE(svg.find("viewBox=\"0 0 640 " + std::to_string(height) + "\""), std::string::npos);
    struct Picture {
        int top;
        const char* background;
    } pictures[] = {{0, "#000000"}, {480 + SvgPictureGap, "#0000AA"}, {2 * (480 + SvgPictureGap), "#AA0000"}};
    size_t at = 0;
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.top);
        std::string y = std::to_string(p.top);
        size_t found = svg.find("<rect x=\"0\" y=\"" + y + "\" width=\"640\" height=\"480\" fill=\"" + p.background, at);
        ASSERT_NE(found, std::string::npos);
        // Its shapes in coordinates of its own, cut at its edges.
        found = svg.find("<svg x=\"0\" y=\"" + y + "\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\" "
                         "overflow=\"hidden\">\n<line x1=\"10.5\" y1=\"20.5\"",
                         found);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }
    EXPECT_EQ(svg.find("<svg x=\"0\" y=\"" + std::to_string(3 * (480 + SvgPictureGap))), std::string::npos);
}
}  // namespace
