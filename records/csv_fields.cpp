/*
 * Splits comma-separated text into records and quotes single values for writing. A CsvReader moves
 * one cursor through text it does not own, so that text must outlive it; each call of Next takes
 * one record and leaves the cursor at the start of the following one. The first error is kept and
 * later calls of Next return false, so a caller that gets false must ask Error() whether the text
 * ended or broke off. CsvField is the writing side.
 */
#include "records/csv_fields.h"

#include "core/text_controls.h"
#include "core/utf8.h"

namespace {
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsText(unsigned char c) { return c == '\t' || c == '\r' || c == '\n' || (c >= 32 && c != 127); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The control at text[at] as one byte: U+0080 to U+009F in UTF-8 is told by its code
// point, a byte that begins no character by itself.
unsigned char C1Byte(std::string_view text, size_t at) {
    const Utf8Character character = ReadUtf8(text, at);
    if (character.length > 0 && character.code <= 0xFF) return static_cast<unsigned char>(character.code);
    return static_cast<unsigned char>(text[at]);
}
}  // namespace

// The mark is skipped by moving the cursor, not by trimming text_, so at_ and firstC1_ stay
// offsets into the same text and can be compared.
CsvReader::CsvReader(std::string_view text) : text_(text), firstC1_(FirstC1Control(text)) {
    if (text_.substr(0, ByteOrderMark.size()) == ByteOrderMark) at_ = ByteOrderMark.size();
}

bool CsvReader::Fail(CsvFieldsError error, long line, unsigned char byte) {
    error_ = error;
    errorLine_ = line;
    errorByte_ = byte;
    return false;
}

bool CsvReader::LineEnd() {
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '\n') {
        ++at_;
    } else if (text_[at_] == '\r') {
        ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    } else {
        return false;
    }
    ++line_;
    return true;
}

bool CsvReader::Next(CsvRecord& record) {
    // Text that closes with a line end yields no extra empty record, because the cursor already
    // stands at the end here.
    if (error_ != CsvFieldsError::None || at_ >= text_.size()) return false;
    record.line = line_;
    record.fields.clear();
    for (;;) {
        std::string field;
        if (at_ < text_.size() && text_[at_] == '"') {
            const long opened = line_;
            ++at_;
            for (;;) {
                if (at_ >= text_.size()) return Fail(CsvFieldsError::QuoteOpen, opened);
                const unsigned char c = static_cast<unsigned char>(text_[at_]);
                if (!IsText(c) || at_ == firstC1_) return Fail(CsvFieldsError::NotText, line_, C1Byte(text_, at_));
                if (c == '"') {
                    if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                        field += '"';
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    break;
                }
                // Line ends inside quotes belong to the field; the count of lines goes on.
                if (c == '\n' || (c == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n'))) ++line_;
                field += static_cast<char>(c);
                ++at_;
            }
            while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
            if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' && text_[at_] != '\r')
                return Fail(CsvFieldsError::TextAfterQuote, line_);
        } else {
            // A quote opens a field only as its first byte: after a leading blank the field is
            // read here and keeps its quotes.
            while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' && text_[at_] != '\r') {
                const unsigned char c = static_cast<unsigned char>(text_[at_]);
                if (!IsText(c) || at_ == firstC1_) return Fail(CsvFieldsError::NotText, line_, C1Byte(text_, at_));
                field += static_cast<char>(c);
                ++at_;
            }
        }
        record.fields.push_back(std::move(field));
        // After a comma the loop runs again even at the end of the text, so "a," gives two fields,
        // the second empty.
        if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            continue;
        }
        LineEnd();
        return true;
    }
}

std::string CsvField(std::string_view value) {
    bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    for (char c : value)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
    if (!quote) return std::string(value);
    std::string field = "\"";
    // The value a"b comes out as "a""b".
    for (char c : value) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}
