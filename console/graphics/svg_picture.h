#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics/drawing_record.h"

// Pictures as one SVG 1.1 document: each as wide as the page, one below the other with a
// white gap between them, in the sixteen colours of the palette. Lines keep their pen,
// bars and dots their pixels' extent, and texts are real text in a monospaced font
// stretched to the width the stroked font gives them, so that the file prints as the
// screen shows it and its words can be searched and copied. The document's width is
// widthMm millimetres, its height in proportion; the title names it.
std::string SvgDocument(const std::vector<DrawingRecord>& pictures, double widthMm, std::string_view title);

// Pixels of white between two pictures of one document.
constexpr int SvgPictureGap = 16;
