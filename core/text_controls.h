#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Control characters in text that came from outside (a file name, a CSV field, a
// description): a terminal takes them as commands, so they are never sent to it raw.
//
// The controls are C0 (0x00 to 0x1F), DEL (0x7F) and C1: U+0080 to U+009F written in
// UTF-8, and the bytes 0x80 to 0x9F where they are not part of a UTF-8 character (a
// terminal in an 8-bit character set reads 0x9B as CSI).

// Where the first C1 control begins in text, or npos.
size_t FirstC1Control(std::string_view text);

// text with every control shown escaped: "\x1b" for a byte, "\u009b" for a C1
// character in UTF-8. Where the terminal does not read UTF-8 (utf8 false), every byte
// 0x80 to 0x9F is a control, also inside a UTF-8 character. keepLineEnds leaves LF
// alone, for text of several lines.
std::string EscapeControls(std::string_view text, bool utf8, bool keepLineEnds = false);

// text with every control, as EscapeControls finds them, shown as one '?': for a text
// laid out in columns, where an escape would take more room than the control.
std::string MaskControls(std::string_view text, bool utf8);
