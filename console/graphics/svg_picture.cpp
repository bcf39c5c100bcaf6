#include "console/graphics/svg_picture.h"

#include <algorithm>
#include <cstdio>

#include "console/palette.h"
#include "console/graphics/stroke_font.h"

namespace {
// Of the font's em: where a capital of DejaVu Sans Mono and its like reaches, so that a
// text stands as high as the stroked one.
constexpr double CapHeightPerEm = 0.73;
constexpr const char* FontFamily = "DejaVu Sans Mono, Liberation Mono, Courier New, monospace";

std::string Number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    // "12.50" -> "12.5", "12.00" -> "12": shorter, and the same number.
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string Number(int value) { return std::to_string(value); }

std::string Colour(std::uint8_t index) {
    const Rgb& rgb = Palette[index & 15];
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
    return buffer;
}

// The stroked font draws a byte outside printable ASCII as a blank; so does the file,
// which keeps every byte it writes valid XML and UTF-8.
std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += byte >= ' ' && byte <= '~' ? c : ' ';
        }
    }
    return out;
}

void AppendLine(std::string& out, const DrawOperation& op) {
    // A canvas line is a square pen on each pixel of the path: the same as a stroke along
    // the pixels' centres with square ends.
    bool alongAxis = op.x1 == op.x2 || op.y1 == op.y2;
    out += "<line x1=\"" + Number(op.x1 + 0.5) + "\" y1=\"" + Number(op.y1 + 0.5) + "\" x2=\"" +
           Number(op.x2 + 0.5) + "\" y2=\"" + Number(op.y2 + 0.5) + "\" stroke=\"" + Colour(op.colour) +
           "\" stroke-width=\"" + Number(std::max(op.thickness, 1)) + "\" stroke-linecap=\"square\"";
    if (alongAxis) out += " shape-rendering=\"crispEdges\"";
    out += "/>\n";
}

void AppendBar(std::string& out, const DrawOperation& op) {
    int left = std::min(op.x1, op.x2), right = std::max(op.x1, op.x2);
    int upper = std::min(op.y1, op.y2), lower = std::max(op.y1, op.y2);
    out += "<rect x=\"" + Number(left) + "\" y=\"" + Number(upper) + "\" width=\"" + Number(right - left + 1) +
           "\" height=\"" + Number(lower - upper + 1) + "\" fill=\"" + Colour(op.colour) +
           "\" shape-rendering=\"crispEdges\"/>\n";
}

void AppendDisc(std::string& out, const DrawOperation& op) {
    out += "<circle cx=\"" + Number(op.x1 + 0.5) + "\" cy=\"" + Number(op.y1 + 0.5) + "\" r=\"" +
           Number(op.x2 + 0.5) + "\" fill=\"" + Colour(op.colour) + "\"/>\n";
}

void AppendText(std::string& out, const DrawOperation& op) {
    GlyphMetrics metrics = FontMetrics(op.font, op.size);
    if (op.text.empty() || metrics.advance == 0) return;
    // From the first glyph's left edge to the last one's ink: the gap after it is no part of the text.
    int ink = metrics.advance * (static_cast<int>(op.text.size()) - 1) + metrics.inkWidth;
    double fontSize = metrics.capHeight / CapHeightPerEm;
    out += "<text x=\"" + Number(op.x1) + "\" y=\"" + Number(op.y1 + metrics.capHeight) + "\" font-family=\"" +
           FontFamily + "\" font-size=\"" + Number(fontSize) + "\"";
    if (op.font == GothicFont || op.font == TriplexFont) out += " font-weight=\"bold\"";
    if (op.font == GothicFont) out += " font-style=\"italic\"";
    out += " textLength=\"" + Number(ink) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + Colour(op.colour) +
           "\" xml:space=\"preserve\">" + XmlText(op.text) + "</text>\n";
}
}  // namespace

std::string SvgDocument(const std::vector<DrawingRecord>& pictures, double widthMm, std::string_view title) {
    int width = 1, height = 0;
    for (const DrawingRecord& picture : pictures) width = std::max(width, picture.width);
    for (size_t i = 0; i < pictures.size(); ++i) height += pictures[i].height + (i > 0 ? SvgPictureGap : 0);
    height = std::max(height, 1);
    double heightMm = widthMm * height / width;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Number(widthMm) + "mm\" height=\"" +
           Number(heightMm) + "mm\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\">\n";
    out += "<title>" + XmlText(title) + "</title>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" fill=\"#FFFFFF\" shape-rendering=\"crispEdges\"/>\n";
    int top = 0;
    for (const DrawingRecord& picture : pictures) {
        out += "<g>\n";
        out += "<rect x=\"0\" y=\"" + Number(top) + "\" width=\"" + Number(picture.width) + "\" height=\"" +
               Number(picture.height) + "\" fill=\"" + Colour(picture.background) +
               "\" shape-rendering=\"crispEdges\"/>\n";
        // Shapes that reach past the picture's edges are cut at them, as on the canvas.
        out += "<svg x=\"0\" y=\"" + Number(top) + "\" width=\"" + Number(picture.width) + "\" height=\"" +
               Number(picture.height) + "\" viewBox=\"0 0 " + Number(picture.width) + " " + Number(picture.height) +
               "\" overflow=\"hidden\">\n";
        // The screen strokes its texts over every shape, whenever they were written: so
        // does the file, or a bar drawn after a count would hide its digits.
        for (const DrawOperation& op : picture.operations) {
            switch (op.kind) {
                case DrawKind::Line: AppendLine(out, op); break;
                case DrawKind::Bar: AppendBar(out, op); break;
                case DrawKind::Disc: AppendDisc(out, op); break;
                case DrawKind::Text: break;
            }
        }
        for (const DrawOperation& op : picture.operations)
            if (op.kind == DrawKind::Text) AppendText(out, op);
        out += "</svg>\n</g>\n";
        top += picture.height + SvgPictureGap;
    }
    out += "</svg>\n";
    return out;
}
