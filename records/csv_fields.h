#pragma once
#include <string>
#include <string_view>
#include <vector>

// Comma-separated fields as RFC 4180 has them, both ways. A quoted field may hold
// commas, doubled quotes and line ends; a record ends at LF or CRLF (a lone CR too).
// A quote inside an unquoted field is taken as it stands: some writers double the
// quotes of a text without quoting the field.

enum class CsvFieldsError {
    None,
    NotText,         // a control character other than tab, CR and LF (C1 included)
    QuoteOpen,       // the file ended inside a quoted field
    TextAfterQuote,  // something other than a comma or a line end after a closing quote
};

struct CsvRecord {
    long line = 0;  // where the record begins, counting from 1
    std::vector<std::string> fields;
    // True for a line that holds nothing at all.
    bool Blank() const { return fields.size() == 1 && fields[0].empty(); }
};

class CsvReader {
public:
    // A UTF-8 byte order mark at the very start is no part of the first field.
    explicit CsvReader(std::string_view text);

    // The next record; false at the end of the text or at an error.
    bool Next(CsvRecord& record);

    CsvFieldsError Error() const { return error_; }
    long ErrorLine() const { return errorLine_; }       // the line a quote opened on, for QuoteOpen
    unsigned char ErrorByte() const { return errorByte_; }  // the byte, for NotText

private:
    bool Fail(CsvFieldsError error, long line, unsigned char byte = 0);
    // Consumes a line end at the cursor, if one stands there.
    bool LineEnd();

    std::string_view text_;
    size_t at_ = 0;
    size_t firstC1_ = std::string_view::npos;  // where the first C1 control stands
    long line_ = 1;
    CsvFieldsError error_ = CsvFieldsError::None;
    long errorLine_ = 0;
    unsigned char errorByte_ = 0;
};

// One field as a record holds it: quoted (inner quotes doubled) when it holds a comma, a
// quote, a line end, or blanks at either end that a reader might trim.
std::string CsvField(std::string_view value);
