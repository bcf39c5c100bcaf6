// The SVG writer on arbitrary pictures and texts, and on the chart and the graph drawn
// from arbitrary records. The input's first bytes choose what is drawn, the document's
// title and the five day type descriptions (any bytes, as a program that sets them
// could give); then come drawing operations of every kind, coordinates and font; the
// rest is a data file, whose temperature charts and graph of day types are drawn as the
// commands draw them.
//
// What must hold of every document written:
// - valid UTF-8, and no control byte but LF;
// - well formed enough for any XML reader: every '<' opens a declaration, a comment or a
//   tag, every '&' an entity, attribute values hold no '<' and are quoted, end tags
//   close the element last opened, and one root element holds everything.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/day_type_tally.h"
#include "analysis/processing.h"
#include "console/graphics/drawing_record.h"
#include "console/graphics/graphics.h"
#include "console/graphics/registry.h"
#include "console/graphics/stroke_font.h"
#include "console/graphics/svg_picture.h"
#include "core/store.h"
#include "fuzz/fuzz_input.h"
#include "graphs/combination_graph.h"
#include "graphs/temperature_chart.h"
#include "records/record_text.h"
#include "tests/support/independent_utf8.h"
#include "tests/support/store_day.h"

namespace {
constexpr double WidthMm = 180.0;

[[noreturn]] void Fail(const std::string& detail, std::string_view svg) {
    std::fprintf(stderr, "svg_writer_fuzz: %s\n", detail.c_str());
    std::fprintf(stderr, "%.*s\n", static_cast<int>(svg.size() > 6000 ? 6000 : svg.size()), svg.data());
    std::abort();
}

bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

// An entity at text[at] ('&' there): a named one XML knows, or a character reference.
bool EntityAt(std::string_view text, size_t at) {
    for (std::string_view named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (text.substr(at, named.size()) == named) return true;
    if (text.substr(at, 2) != "&#") return false;
    size_t i = at + 2;
    bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    size_t digits = 0;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                               (hex && std::isxdigit(static_cast<unsigned char>(text[i]))))) {
        ++i;
        ++digits;
    }
    return digits > 0 && i < text.size() && text[i] == ';';
}

void CheckCharacterData(std::string_view svg, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (svg[i] == '&' && !EntityAt(svg, i)) Fail("a bare '&' at " + std::to_string(i), svg);
}

// Reads a start or end tag at svg[at] ('<' there) and returns where it ends (past '>').
size_t CheckTag(std::string_view svg, size_t at, std::vector<std::string_view>& open, int& roots) {
    size_t i = at + 1;
    bool closing = i < svg.size() && svg[i] == '/';
    if (closing) ++i;
    size_t nameStart = i;
    while (i < svg.size() && NameCharacter(svg[i])) ++i;
    std::string_view name = svg.substr(nameStart, i - nameStart);
    if (name.empty()) Fail("a '<' that opens no tag at " + std::to_string(at), svg);
    for (;;) {
        while (i < svg.size() && (svg[i] == ' ' || svg[i] == '\n')) ++i;
        if (i >= svg.size()) Fail("a tag never closed", svg);
        if (svg[i] == '>' || (svg[i] == '/' && i + 1 < svg.size() && svg[i + 1] == '>')) break;
        if (closing) Fail("an end tag with attributes", svg);
        size_t attribute = i;
        while (i < svg.size() && NameCharacter(svg[i])) ++i;
        if (i == attribute || i + 1 >= svg.size() || svg[i] != '=' || svg[i + 1] != '"')
            Fail("an attribute not written name=\"value\" at " + std::to_string(attribute), svg);
        size_t valueStart = i + 2;
        size_t valueEnd = svg.find('"', valueStart);
        if (valueEnd == std::string_view::npos) Fail("an attribute value never closed", svg);
        if (svg.substr(valueStart, valueEnd - valueStart).find('<') != std::string_view::npos)
            Fail("a '<' in an attribute value", svg);
        CheckCharacterData(svg, valueStart, valueEnd);
        i = valueEnd + 1;
    }
    bool empty = svg[i] == '/';
    size_t end = i + (empty ? 2 : 1);
    if (closing) {
        if (open.empty() || open.back() != name) Fail("</" + std::string(name) + "> closes what was not opened", svg);
        open.pop_back();
    } else {
        if (open.empty()) ++roots;
        if (!empty) open.push_back(name);
    }
    return end;
}

void CheckDocument(std::string_view svg) {
    if (!independent_utf8::WellFormed(svg)) Fail("not UTF-8", svg);
    for (size_t i = 0; i < svg.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(svg[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) Fail("control byte " + std::to_string(c) + " at " + std::to_string(i), svg);
    }
    std::vector<std::string_view> open;
    int roots = 0;
    size_t at = 0;
    while (at < svg.size()) {
        size_t next = svg.find('<', at);
        if (next == std::string_view::npos) next = svg.size();
        CheckCharacterData(svg, at, next);
        if (open.empty() && svg.substr(at, next - at).find_first_not_of(" \n") != std::string_view::npos)
            Fail("text outside the root element", svg);
        if (next == svg.size()) break;
        std::string_view rest = svg.substr(next);
        if (rest.substr(0, 5) == "<?xml") {
            size_t end = svg.find("?>", next);
            if (end == std::string_view::npos || next != 0) Fail("an XML declaration not at the start", svg);
            at = end + 2;
        } else if (rest.substr(0, 4) == "<!--") {
            size_t end = svg.find("-->", next + 4);
            if (end == std::string_view::npos) Fail("a comment never closed", svg);
            at = end + 3;
        } else if (rest.substr(0, 9) == "<!DOCTYPE") {
            size_t end = svg.find('>', next);
            if (end == std::string_view::npos || !open.empty()) Fail("a DOCTYPE out of place", svg);
            at = end + 1;
        } else {
            at = CheckTag(svg, next, open, roots);
        }
    }
    if (!open.empty()) Fail("<" + std::string(open.back()) + "> never closed", svg);
    if (roots != 1) Fail(std::to_string(roots) + " root elements", svg);
}

struct Reader : FuzzInput {
    int Coordinate() {  // mostly on a 640 x 480 canvas, now and then far off it
        int value = Byte() | (Byte() << 8);
        return (value & 0x8000) != 0 ? value - 0x10000 : value % 700 - 30;
    }
};

DrawingRecord PictureOf(Reader& in) {
    DrawingRecord picture;
    picture.width = 1 + (in.Byte() | (in.Byte() << 8)) % 1280;
    picture.height = 1 + (in.Byte() | (in.Byte() << 8)) % 1024;
    picture.background = in.Byte();
    int count = in.Byte() % 24;
    for (int k = 0; k < count && !in.rest.empty(); ++k) {
        DrawOperation op;
        op.kind = static_cast<DrawKind>(in.Byte() % 4);
        op.x1 = in.Coordinate();
        op.y1 = in.Coordinate();
        op.x2 = in.Coordinate();
        op.y2 = in.Coordinate();
        op.thickness = in.Byte() % 8;
        op.colour = in.Byte();
        op.font = in.Byte() % StrokeFontCount;
        op.size = in.Byte() % 12;
        if (op.kind == DrawKind::Text) op.text = in.Take(in.Byte());
        picture.operations.push_back(op);
    }
    return picture;
}

// The charts of the records, as `lunavue chart --svg --all` draws them (the last three).
void AddCharts(std::vector<DrawingRecord>& pictures) {
    static PredictionResults results;
    results = PredictionResults();
    if (!RunPrediction(results)) return;
    for (Int16 k = Data.CycleCount > 3 ? static_cast<Int16>(Data.CycleCount - 2) : Int16{1}; k <= Data.CycleCount; ++k) {
        ChartCycle chart;
        if (!DescribeChartCycle(k, results.LutealSpread, chart) || !OpenGraphicsRecording()) {
            CloseGraphicsScreen();
            return;
        }
        DrawTemperatureChart(chart, false);
        pictures.push_back(GraphicsRecording());
        CloseGraphicsScreen();
    }
}

// The graph of day types, as `lunavue graph --svg` draws it.
void AddGraph(std::vector<DrawingRecord>& pictures) {
    if (!Data.HaveDayTypes || Data.CycleCount < 1) return;
    TallyDayTypes();
    if (!OpenGraphicsRecording()) return;
    DrawCombinationPicture(ComputeCharacterLayout(LargestX(), LargestY()));
    pictures.push_back(GraphicsRecording());
    CloseGraphicsScreen();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetStoreDay(15, 6, 2024);
    bool font = false;
    if (const char* refused = RegisterBuiltInGraphics(font)) {
        std::fprintf(stderr, "svg_writer_fuzz: %s could not be registered: %s\n", refused, GraphicsErrorText());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Reader in{std::string_view(reinterpret_cast<const char*>(data), size)};
    std::uint8_t flags = in.Byte();
    std::string title(in.Take(in.Byte()));
    std::string descriptions[DayTypeCount];
    for (std::string& description : descriptions) description = in.Take(in.Byte() % 64);

    std::vector<DrawingRecord> pictures;
    int drawn = flags % 3;
    for (int k = 0; k < drawn; ++k) pictures.push_back(PictureOf(in));
    if ((flags & 0x0C) != 0) {
        ReadRecordsText(in.rest);
        // The reader takes no description with control characters; a store filled
        // otherwise may hold any byte.
        if ((flags & 0x10) != 0)
            for (Int16 p = 1; p <= DayTypeCount; ++p) Data.Description[p].Assign(descriptions[p - 1]);
        BuildCycleLengths();
        if ((flags & 0x04) != 0) AddGraph(pictures);
        if ((flags & 0x08) != 0) AddCharts(pictures);
    }
    CheckDocument(SvgDocument(pictures, WidthMm, title));
    return 0;
}
