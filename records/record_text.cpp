#include "records/record_text.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/dates.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"

namespace {
// The file's fixed lines, in the order they appear.
constexpr std::string_view StartHeading = "Cycle beginning dates. Num of cycles followed by list.";
constexpr std::string_view TemperatureHeading = "Temperatures for days between cycles.";
constexpr std::string_view DescriptionHeading = "The five different day types.";
constexpr std::string_view DayTypeHeading = "The days that have been categorized";
constexpr std::string_view SectionEnd = "0";
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view DateSeparator = " / ";
constexpr std::string_view ValueSeparator = " = ";
// The first word of the temperature heading, met where the only start line would
// stand when a store without any start was saved.
constexpr std::string_view TemperatureHeadingWord = "Temperatures";

constexpr long MostSkippedShown = 99999;  // keeps the count readable on one row
// Past this many the lines a load could not place are counted, not each named.
constexpr size_t MostNotesKept = 1000;
// A count line beyond this is no data file's: no history holds so many cycles.
constexpr long MostStartLines = MaxCycleStarts;
constexpr int EndOfFile = -1;

// The text after the last section of the file last read.
std::string textAfterRecords;

// A reading in fixed-point notation with two decimals ("36.50"); returns its length.
int ReadingText(double value, char (&text)[32]) {
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, ReadingDecimals);
    if (error != std::errc()) return 0;
    return static_cast<int>(end - text);
}

// Builds the text in memory.
class RecordWriter {
public:
    explicit RecordWriter(std::string& text) : text_(text) {}

    void Text(std::string_view text) { text_.append(text); }
    void Line(std::string_view text) {
        Text(text);
        Text(LineEnd);
    }

private:
    std::string& text_;
};

// ---------------------------------------------------------------- reading

// Reads the source character by character through a buffer of its own.
class FileReader {
public:
    explicit FileReader(ByteSource& source) : source_(source) {}

    int Peek() {
        if (next_ == end_ && !Fill()) return EndOfFile;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    int Get() {
        int c = Peek();
        if (c != EndOfFile) {
            ++next_;
            if (c == '\n') ++newlines_;
            if (capturing_) captured_ += static_cast<char>(c);
        }
        return c;
    }
    // The number of the line the next character stands on, 1 for the first.
    long LineNumber() const { return newlines_ + 1; }
    // Keeps every character read from here on, for the text of a line.
    void Capture() {
        captured_.clear();
        capturing_ = true;
    }
    // The last line of what was captured, without its line end: the line just read.
    std::string CapturedLine() {
        capturing_ = false;
        std::string_view text(captured_);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        size_t end = text.rfind('\n');
        if (end != std::string_view::npos) text.remove_prefix(end + 1);
        return std::string(text);
    }
    bool Failed() const { return failed_; }
    // Appends every byte not yet read, as it is.
    void TakeRest(std::string& into) {
        while (next_ < end_ || Fill()) {
            into.append(buffer_ + next_, end_ - next_);
            next_ = end_;
        }
    }

private:
    bool Fill() {
        if (ended_) return false;
        long got = source_.Read(buffer_, sizeof buffer_);
        if (got <= 0) {
            ended_ = true;
            failed_ = got < 0;
            return false;
        }
        next_ = 0;
        end_ = static_cast<size_t>(got);
        return true;
    }

    ByteSource& source_;
    char buffer_[8192];
    size_t next_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    long newlines_ = 0;
    bool capturing_ = false;
    std::string captured_;
};

// Blanks, line ends and every other code of 32 or below end a number.
bool IsSeparator(int c) { return c != EndOfFile && c <= 32; }

// The text of one number as the file holds it. Only the first characters are kept: a
// longer text is no number the file can mean.
struct Token {
    static constexpr int Capacity = 32;
    char text[Capacity];
    int length = 0;
    bool tooLong = false;
    bool missing = false;  // the file (or, within a line, the line) ended first
    std::string_view View() const { return {text, static_cast<size_t>(length)}; }
};

// Skips separators, then takes the characters up to the next separator, which stays
// unread. Within a line, reaching the line end means the number is missing.
Token ReadToken(FileReader& in, bool withinLine) {
    Token token;
    int c = in.Peek();
    while (IsSeparator(c)) {
        if (withinLine && c == '\n') {
            token.missing = true;
            return token;
        }
        in.Get();
        c = in.Peek();
    }
    if (c == EndOfFile) {
        token.missing = true;
        return token;
    }
    while (c != EndOfFile && !IsSeparator(c)) {
        if (token.length < Token::Capacity)
            token.text[token.length++] = static_cast<char>(c);
        else
            token.tooLong = true;
        in.Get();
        c = in.Peek();
    }
    return token;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and digits. Values far beyond any the file can mean are held at a
// million, where every range check still refuses them.
bool WholeNumber(const Token& token, long& value) {
    if (token.missing || token.tooLong || token.length == 0) return false;
    int i = 0;
    bool negative = token.text[0] == '-';
    if (token.text[0] == '-' || token.text[0] == '+') i = 1;
    if (i == token.length) return false;
    long number = 0;
    for (; i < token.length; ++i) {
        if (!IsDigit(token.text[i])) return false;
        if (number < 1000000) number = number * 10 + (token.text[i] - '0');
    }
    value = negative ? -number : number;
    return true;
}

bool DecimalNumber(const Token& token, double& value) {
    return !token.missing && !token.tooLong && ReadDecimal(token.View(), value);
}

// Consumes exactly two characters, whatever they are, as long as the line goes on.
bool SkipTwo(FileReader& in) {
    for (int i = 0; i < 2; ++i) {
        int c = in.Get();
        if (c == EndOfFile || c == '\n' || c == '\r') return false;
    }
    return true;
}

void SkipLine(FileReader& in) {
    for (int c = in.Get(); c != EndOfFile && c != '\n'; c = in.Get()) {
    }
}

// Consumes the rest of the line; true when nothing but blanks stood there.
bool RestOfLineBlank(FileReader& in) {
    bool blank = true;
    for (int c = in.Get(); c != EndOfFile && c != '\n'; c = in.Get())
        if (!IsSeparator(c)) blank = false;
    return blank;
}

bool IsControl(int c) { return c < 32 || c == 127; }

// A whole line as text, without its line end, into text; what lies beyond the
// description's capacity is dropped. False when the line holds control characters,
// which no description can have.
bool ReadTextLine(FileReader& in, char (&text)[DescriptionCapacity], int& kept) {
    kept = 0;
    bool clean = true;
    for (int c = in.Get(); c != EndOfFile && c != '\n'; c = in.Get()) {
        if (c == '\r' && (in.Peek() == '\n' || in.Peek() == EndOfFile)) continue;
        if (IsControl(c)) clean = false;
        if (kept < DescriptionCapacity) text[kept++] = static_cast<char>(c);
    }
    return clean;
}

// The rest of a date line after its month: two characters, the day, two characters,
// the year, all on the same line.
bool ReadDateRest(FileReader& in, long& day, long& year) {
    return SkipTwo(in) && WholeNumber(ReadToken(in, true), day) && SkipTwo(in) &&
           WholeNumber(ReadToken(in, true), year);
}

enum class Placement { InWindow, BeforeWindow, NoDate, AfterWindow };

// Where a date of the file belongs: a cell of the window, before it (kept in the file as
// it is, as the dates that have left the window are), not a real date, or after the
// current month, in the window of the clock reading now.
Placement PlaceDate(long month, long day, long year, const ClockReading& now, Int16& cellDay, Int16& column) {
    if (month < 1 || month > 12 || year < 1 || year > 9999) return Placement::NoDate;
    if (day < 1 || day > DaysInMonth(static_cast<Int16>(month), static_cast<Int16>(year))) return Placement::NoDate;
    // ColumnOf counts in 16 bits; years this far off are placed without it.
    if (year < now.Year - 2) return Placement::BeforeWindow;
    if (year > now.Year) return Placement::AfterWindow;
    column = ColumnOf(static_cast<Int16>(month), static_cast<Int16>(year), now);
    if (column < 1) return Placement::BeforeWindow;
    if (column > WindowColumns) return Placement::AfterWindow;
    cellDay = static_cast<Int16>(day);
    return Placement::InWindow;
}

bool IsRealDate(const RecordLines::Dated& d) {
    return d.month >= 1 && d.month <= 12 && d.year >= 1 && d.year <= 9999 && d.day >= 1 &&
           d.day <= DaysInMonth(static_cast<Int16>(d.month), static_cast<Int16>(d.year));
}

// The order of dates; a line that names no real date goes to the end of its section.
long DateKey(const RecordLines::Dated& d) {
    if (!IsRealDate(d)) return std::numeric_limits<long>::max();
    return d.year * 10000 + d.month * 100 + d.day;
}

RecordLines::Dated DatedOf(Int16 day, Int16 column, const ClockReading& now) {
    Int16 month, year;
    MonthOf(column, month, year, now);
    return {month, day, year};
}

// What the reader finds in a data file, in the file's order, each line with where it
// stood and what it said.
class RecordTaker {
public:
    virtual ~RecordTaker() = default;
    virtual void Count(long count) = 0;
    virtual void Start(long month, long day, long year, RecordLines::Source source) = 0;
    virtual void Reading(long month, long day, long year, double value, bool carried, RecordLines::Source source) = 0;
    virtual void Description(int index, std::string_view text, bool clean, RecordLines::Source source) = 0;
    virtual void DayType(long month, long day, long year, long type, RecordLines::Source source) = 0;
};

// The outcome of a whole read: the lines skipped by the reader and by the placing, held
// to the most a row shows, and where the file ended early. A file cut short outweighs
// skipped lines: a save loses more.
ReadReport ReportOf(bool dataFile, long readerSkipped, long placerSkipped, const std::string& endsEarly) {
    ReadReport report;
    report.skipped = readerSkipped + placerSkipped;
    if (report.skipped > MostSkippedShown) report.skipped = MostSkippedShown;
    report.outcome = !dataFile            ? LoadOutcome::NotDataFile
                     : !endsEarly.empty() ? LoadOutcome::EndedEarly
                     : report.skipped > 0 ? LoadOutcome::LinesSkipped
                                          : LoadOutcome::Clean;
    if (report.outcome == LoadOutcome::EndedEarly) report.endsEarly = endsEarly;
    return report;
}

std::string Counted(long part, long whole, std::string_view what) {
    return "after " + std::to_string(part) + " of " + std::to_string(whole) + " " + std::string(what);
}

// Reads the file's structure and hands each line it finds to the taker.
class RecordReader {
public:
    RecordReader(FileReader& in, RecordTaker& taker) : in_(in), taker_(taker) {}

    // Lines the reader refused whatever their date.
    long Skipped() const { return skipped_; }
    // Where the file stopped short of its last section's end; empty when it did not.
    const std::string& EndsEarly() const { return endsEarly_; }

    // False for a text that is not a data file. A file that ends before its last section
    // is complete is still one: what it held is handed over, and EndsEarly tells where
    // it stopped.
    bool Read() {
        SkipLine(in_);  // the first heading, whatever it says
        long count;
        if (!WholeNumber(ReadToken(in_, false), count) || count < 0 || count >= MostStartLines || !RestOfLineBlank(in_))
            return false;
        taker_.Count(count);
        if (!ReadStarts(count)) return false;
        if (!ReadDatedSection(&RecordReader::TakeReading, "within the temperatures")) return false;
        HeadingDue("before the descriptions");
        SkipLine(in_);  // the description heading
        for (int i = 1; i <= DayTypeCount; ++i) {
            // An empty line is an empty description; the end of the file is none at all.
            if (in_.Peek() == EndOfFile) {
                EndedAt(i == 1 ? "before the descriptions" : Counted(i - 1, DayTypeCount, "descriptions"));
                break;
            }
            char text[DescriptionCapacity];
            int kept = 0;
            RecordLines::Source source{in_.LineNumber(), ""};
            in_.Capture();
            const bool clean = ReadTextLine(in_, text, kept);
            source.text = in_.CapturedLine();
            if (!clean) Skip();
            taker_.Description(i, std::string_view(text, static_cast<size_t>(clean ? kept : 0)), clean,
                               std::move(source));
        }
        HeadingDue("before the day types");
        SkipLine(in_);  // the day-type heading
        return ReadDatedSection(&RecordReader::TakeDayType, "within the day types");
    }

private:
    // Each takes one dated value; false when the value is no number at all.
    using TakeValue = bool (RecordReader::*)(long month, long day, long year, const Token& value,
                                             RecordLines::Source source);

    // Counts a line that could not be used; the line itself was well formed.
    void Skip() {
        if (skipped_ < MostSkippedShown) ++skipped_;
    }

    // The first place the file was found to end; what is read after it is only more
    // of the same end.
    void EndedAt(std::string where) {
        if (endsEarly_.empty()) endsEarly_ = std::move(where);
    }
    void HeadingDue(std::string_view where) {
        if (in_.Peek() == EndOfFile) EndedAt(std::string(where));
    }

    // count + 1 start lines, then the temperature heading.
    bool ReadStarts(long count) {
        for (long i = 0; i <= count; ++i) {
            in_.Capture();
            Token month = ReadToken(in_, false);
            const long number = in_.LineNumber();
            // A store without any start is saved with the count 0 and no start line.
            if (count == 0 && month.View() == TemperatureHeadingWord) {
                SkipLine(in_);
                return true;
            }
            if (month.missing) {
                // With the count 0 the one start line may never have been there.
                if (count == 0)
                    EndedAt("before the temperatures");
                else if (i == 0)
                    EndedAt("before the " + std::to_string(count + 1) + " cycle starts");
                else
                    EndedAt(Counted(i, count + 1, "cycle starts"));
                return true;
            }
            long monthNumber, day, year;
            if (!WholeNumber(month, monthNumber) || !ReadDateRest(in_, day, year) || !RestOfLineBlank(in_))
                return false;
            taker_.Start(monthNumber, day, year, {number, in_.CapturedLine()});
        }
        HeadingDue("before the temperatures");
        SkipLine(in_);
        return true;
    }

    // Date lines with a value, up to the line whose first number is 0. A file that ends
    // first ends the section there, and within it.
    bool ReadDatedSection(TakeValue take, std::string_view within) {
        for (;;) {
            in_.Capture();
            Token first = ReadToken(in_, false);
            const long number = in_.LineNumber();
            if (first.missing) {
                EndedAt(std::string(within));
                return true;
            }
            long month;
            if (!WholeNumber(first, month)) return false;
            if (month == 0) return RestOfLineBlank(in_);
            long day, year;
            if (!ReadDateRest(in_, day, year) || !SkipTwo(in_)) return false;
            Token value = ReadToken(in_, true);
            if (!RestOfLineBlank(in_)) return false;
            if (!(this->*take)(month, day, year, value, {number, in_.CapturedLine()})) return false;
        }
    }

    bool TakeReading(long month, long day, long year, const Token& value, RecordLines::Source source) {
        double reading;
        if (!DecimalNumber(value, reading)) return false;
        taker_.Reading(month, day, year, reading, DataFileCarriesReading(reading), std::move(source));
        return true;
    }

    bool TakeDayType(long month, long day, long year, const Token& value, RecordLines::Source source) {
        long type;
        if (!WholeNumber(value, type)) return false;
        taker_.DayType(month, day, year, type, std::move(source));
        return true;
    }

    FileReader& in_;
    RecordTaker& taker_;
    long skipped_ = 0;
    std::string endsEarly_;
};

// Hands out a text held in memory.
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    long Read(char* into, size_t size) override {
        size_t piece = text_.size() < size ? text_.size() : size;
        text_.copy(into, piece);
        text_.remove_prefix(piece);
        return static_cast<long>(piece);
    }

private:
    std::string_view text_;
};

// ---------------------------------------------------------------- what is set aside

// The blocks a save writes after the records for what it set aside, each a heading, date
// lines and "0" as the sections of the records have. Readers of the records stop at the
// end of the day types' section and never see them.
constexpr std::string_view AsideReadingsHeading = "Readings set aside by Lunavue.";
constexpr std::string_view AsideDayTypesHeading = "Day types set aside by Lunavue.";

// Her word on a cycle, kept by the start that begins it: "m / d / yyyy = WORD", the
// word a reason it is left out of the estimates, "break" for one without a reason, or
// "counted" for one that counts however long it is.
constexpr std::string_view CycleMarksHeading = "Cycles marked by Lunavue.";
constexpr std::string_view LeftOutWord = "break";
constexpr std::string_view CountedWord = "counted";

bool MarkOfWord(std::string_view word, RecordLines::Mark& mark) {
    if (word == CountedWord) {
        mark.kind = CycleMarkKind::Counted;
        return true;
    }
    mark.kind = CycleMarkKind::LeftOut;
    if (word == LeftOutWord) return true;
    for (std::string_view reason : CycleBreakReasons)
        if (word == reason) {
            mark.reason = std::string(reason);
            return true;
        }
    return false;
}

std::string_view WordOfMark(const RecordLines::Mark& mark) {
    if (mark.kind == CycleMarkKind::Counted) return CountedWord;
    return mark.reason.empty() ? LeftOutWord : std::string_view(mark.reason);
}

// One line of text up to its line end, or to the end; the rest stays in text.
std::string_view TakeLine(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A date line with a value: "m / d / yyyy = value", read as the sections read theirs.
bool ReadAsideLine(std::string_view line, RecordLines::Dated& date, Token& value) {
    TextSource source(line);
    FileReader in(source);
    Token first = ReadToken(in, true);
    if (!WholeNumber(first, date.month) || !ReadDateRest(in, date.day, date.year) || !SkipTwo(in)) return false;
    value = ReadToken(in, true);
    return !value.missing && RestOfLineBlank(in);
}

// Takes the blocks of what was set aside from the front of the text after the records.
// A block that is not whole and sound is left where it is, as her own text.
void TakeAsideBlocks(std::string& after, std::vector<RecordLines::Reading>& readings,
                     std::vector<RecordLines::DayType>& types, std::vector<RecordLines::Mark>& marks) {
    std::string_view rest(after);
    size_t taken = 0;
    for (;;) {
        std::string_view text = rest.substr(taken);
        std::string_view heading = TakeLine(text);
        const bool isReadings = heading == AsideReadingsHeading;
        const bool isMarks = heading == CycleMarksHeading;
        if (!isReadings && !isMarks && heading != AsideDayTypesHeading) break;
        std::vector<RecordLines::Reading> blockReadings;
        std::vector<RecordLines::DayType> blockTypes;
        std::vector<RecordLines::Mark> blockMarks;
        bool whole = false;
        while (!text.empty()) {
            std::string_view line = TakeLine(text);
            if (line == SectionEnd) {
                whole = true;
                break;
            }
            RecordLines::Dated date{};
            Token value;
            if (!ReadAsideLine(line, date, value)) break;
            double reading;
            long type;
            RecordLines::Mark mark{date, CycleMarkKind::None, ""};
            if (isMarks && IsRealDate(date) && MarkOfWord(value.View(), mark))
                blockMarks.push_back(mark);
            else if (isReadings && DecimalNumber(value, reading) && DataFileCarriesReading(reading) && IsRealDate(date))
                blockReadings.push_back({date, reading, true, {0, std::string(line)}, RecordLines::Fate::SetAside});
            else if (!isReadings && WholeNumber(value, type) && IsDayType(type) && IsRealDate(date))
                blockTypes.push_back({date, type, {0, std::string(line)}, RecordLines::Fate::SetAside});
            else
                break;
        }
        if (!whole) break;
        readings.insert(readings.end(), blockReadings.begin(), blockReadings.end());
        types.insert(types.end(), blockTypes.begin(), blockTypes.end());
        marks.insert(marks.end(), blockMarks.begin(), blockMarks.end());
        taken = rest.size() - text.size();
    }
    after.erase(0, taken);
}

// ---------------------------------------------------------------- the records in memory

// The lines of the file last read, and what became of each when they were placed.
RecordLines inMemory;

// The lines stand for the records only while the store holds what was placed from them.
bool LinesStand() { return inMemory.placedAfter_ == Data.RecordsCleared; }

// The cell a date of the window stands in; false for a date outside it.
bool CellOf(const RecordLines::Dated& date, Int16& day, Int16& column) {
    return PlaceDate(date.month, date.day, date.year, Data.WindowDay, day, column) == Placement::InWindow;
}

std::string WhyNoPlace(Placement place) {
    return place == Placement::NoDate ? "it names no real date" : "its month lies after the current month";
}

// A line as the file's sections write it: a date, then " = " and the value, if any.
class LineText {
public:
    void Number(long value, int width) {
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;  // 24 characters hold every long
        Padded(std::string_view(digits, static_cast<size_t>(end - digits)), width);
    }
    void Date(const RecordLines::Dated& date) {
        Number(date.month, 2);
        text_ += DateSeparator;
        Number(date.day, 2);
        text_ += DateSeparator;
        Number(date.year, 4);
    }
    void Reading(double value) {
        char digits[32];
        int length = ReadingText(value, digits);
        text_ += ValueSeparator;
        Padded(std::string_view(digits, static_cast<size_t>(length)), 6);
    }
    void Type(long type) {
        text_ += ValueSeparator;
        Number(type, 2);
    }
    std::string Take() { return std::move(text_); }

private:
    void Padded(std::string_view text, int width) {
        for (int blanks = width - static_cast<int>(text.size()); blanks > 0; --blanks) text_ += ' ';
        text_ += text;
    }
    std::string text_;
};

std::string StartLine(const RecordLines::Dated& date) {
    LineText line;
    line.Date(date);
    return line.Take();
}
std::string ReadingLine(const RecordLines::Dated& date, double value) {
    LineText line;
    line.Date(date);
    line.Reading(value);
    return line.Take();
}
std::string DayTypeLine(const RecordLines::Dated& date, long type) {
    LineText line;
    line.Date(date);
    line.Type(type);
    return line.Take();
}

// A section's lines in date order; at one date the store's line comes first, so that a
// reader that keeps a day's first value keeps the store's.
struct SectionLine {
    long key;
    int order;  // 0 the store's, 1 a line kept from the file
    std::string text;
};
void SortByDate(std::vector<SectionLine>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const SectionLine& a, const SectionLine& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
}

// Everything the records hold, section by section, as the file writes it.
struct RecordSections {
    std::vector<SectionLine> starts, readings, dayTypes, asideReadings, asideDayTypes, marks;
    std::string descriptions[DayTypeCount];
};

RecordSections SectionsOfRecords() {
    RecordSections out;
    const ClockReading now = Data.WindowDay;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        const RecordLines::Dated date = DatedOf(day, column, now);
        out.starts.push_back({DateKey(date), 0, StartLine(date)});
    });
    ForEachCellHolding(CellsHolding::FileReading, [&](Int16 day, Int16 column) {
        const RecordLines::Dated date = DatedOf(day, column, now);
        out.readings.push_back({DateKey(date), 0, ReadingLine(date, Data.Temperature(day, column))});
    });
    ForEachCellHolding(CellsHolding::DayType, [&](Int16 day, Int16 column) {
        const RecordLines::Dated date = DatedOf(day, column, now);
        out.dayTypes.push_back({DateKey(date), 0, DayTypeLine(date, Data.DayType(day, column))});
    });
    for (Int16 i = 1; i <= DayTypeCount; ++i) out.descriptions[i - 1] = std::string(Data.Description[i].View());
    if (!LinesStand()) return out;

    using Fate = RecordLines::Fate;
    for (const RecordLines::Start& s : inMemory.starts_)
        if (s.fate == Fate::BeforeWindow || s.fate == Fate::Kept)
            out.starts.push_back({DateKey(s.date), 1, s.source.text});
    // A reading the store took and no longer holds went with a tag on its day or with the
    // day's place in the passes, unless she emptied the field herself (it is due again).
    auto readingGone = [](const RecordLines::Reading& r) {
        Int16 day = 0, column = 0;
        if (!CellOf(r.date, day, column)) return false;
        const double cell = Data.Temperature(day, column);
        return !IsReading(cell) && !IsReadingDue(cell);
    };
    for (const RecordLines::Reading& r : inMemory.readings_) {
        if (r.fate == Fate::BeforeWindow || r.fate == Fate::Kept)
            out.readings.push_back({DateKey(r.date), 1, r.source.text});
        else if (r.fate == Fate::SetAside || (r.fate == Fate::Placed && readingGone(r)))
            out.asideReadings.push_back({DateKey(r.date), 1, ReadingLine(r.date, r.value)});
    }
    for (const RecordLines::Reading& r : inMemory.asideReadings_)
        if (r.fate == Fate::SetAside || (r.fate == Fate::Placed && readingGone(r)))
            out.asideReadings.push_back({DateKey(r.date), 1, ReadingLine(r.date, r.value)});

    auto typeGone = [](const RecordLines::DayType& t) {
        Int16 day = 0, column = 0;
        if (!CellOf(t.date, day, column)) return false;
        const Int16 cell = Data.DayType(day, column);
        return !IsDayType(cell) && !IsTypeDue(cell);
    };
    for (const RecordLines::DayType& t : inMemory.dayTypes_) {
        if (t.fate == Fate::BeforeWindow || t.fate == Fate::Kept)
            out.dayTypes.push_back({DateKey(t.date), 1, t.source.text});
        else if (t.fate == Fate::SetAside || (t.fate == Fate::Placed && typeGone(t)))
            out.asideDayTypes.push_back({DateKey(t.date), 1, DayTypeLine(t.date, t.type)});
    }
    for (const RecordLines::DayType& t : inMemory.asideDayTypes_)
        if (t.fate == Fate::SetAside || (t.fate == Fate::Placed && typeGone(t)))
            out.asideDayTypes.push_back({DateKey(t.date), 1, DayTypeLine(t.date, t.type)});

    // A description the store could not take (it holds control characters) stays as it
    // was, unless she has written one of her own since.
    for (const RecordLines::Description& d : inMemory.descriptions_)
        if (!d.clean && d.index >= 1 && d.index <= DayTypeCount && out.descriptions[d.index - 1].empty())
            out.descriptions[d.index - 1] = d.source.text;

    for (const RecordLines::Mark& mark : inMemory.marks_) {
        LineText line;
        line.Date(mark.date);
        std::string text = line.Take();
        text += ValueSeparator;
        text += WordOfMark(mark);
        out.marks.push_back({DateKey(mark.date), 1, std::move(text)});
    }
    for (auto* section : {&out.starts, &out.readings, &out.dayTypes, &out.asideReadings, &out.asideDayTypes, &out.marks})
        SortByDate(*section);
    // One line per day of what was set aside: the same reading set aside twice is one.
    for (auto* section : {&out.asideReadings, &out.asideDayTypes})
        section->erase(std::unique(section->begin(), section->end(),
                                   [](const SectionLine& a, const SectionLine& b) { return a.text == b.text; }),
                       section->end());
    return out;
}

// Places the lines into the store, each into its cell, and notes what became of each.
class Placer {
public:
    explicit Placer(const ClockReading& now) : now_(now) {}

    long Skipped() const { return skipped_; }
    std::vector<LineNote>& Notes() { return notes_; }

    void Start(RecordLines::Start& s) {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(s.date.month, s.date.day, s.date.year, now_, cellDay, column);
        s.fate = FateOf(place);
        if (place == Placement::InWindow) TagCycleStart(cellDay, column);
        if (s.fate == RecordLines::Fate::Kept) Note(s.source, WhyNoPlace(place), false);
    }

    void Reading(RecordLines::Reading& r) {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(r.date.month, r.date.day, r.date.year, now_, cellDay, column);
        r.fate = FateOf(place);
        if (r.fate == RecordLines::Fate::Kept) return Note(r.source, WhyNoPlace(place), false);
        if (!r.carried) {
            r.fate = RecordLines::Fate::Kept;
            return Note(r.source, "no reading has this value", false);
        }
        if (place != Placement::InWindow) return;
        // A start day takes no reading, and a day's first reading is not overwritten.
        double& cell = Data.Temperature(cellDay, column);
        if (cell != 0.0) {
            r.fate = RecordLines::Fate::SetAside;
            return Note(r.source, IsStartMark(cell) ? "a cycle start takes no reading" : "the day has a reading already",
                        true);
        }
        cell = r.value;
        Data.HaveTemperatures = true;
    }

    void DayType(RecordLines::DayType& t) {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(t.date.month, t.date.day, t.date.year, now_, cellDay, column);
        t.fate = FateOf(place);
        if (t.fate == RecordLines::Fate::Kept) return Note(t.source, WhyNoPlace(place), false);
        if (!IsDayType(t.type)) {
            t.fate = RecordLines::Fate::Kept;
            return Note(t.source, "day types are 1 to 5", false);
        }
        if (place != Placement::InWindow) return;
        Int16& cell = Data.DayType(cellDay, column);
        if (cell != 0) {
            t.fate = RecordLines::Fate::SetAside;
            return Note(t.source, "the day has a day type already", true);
        }
        cell = static_cast<Int16>(t.type);
        Data.HaveDayTypes = true;
    }

private:
    static RecordLines::Fate FateOf(Placement place) {
        switch (place) {
            case Placement::InWindow: return RecordLines::Fate::Placed;
            case Placement::BeforeWindow: return RecordLines::Fate::BeforeWindow;
            default: return RecordLines::Fate::Kept;
        }
    }
    void Note(const RecordLines::Source& source, std::string why, bool setAside) {
        if (skipped_ < MostSkippedShown) ++skipped_;
        if (notes_.size() < MostNotesKept) notes_.push_back({source.number, source.text, std::move(why), setAside});
    }

    const ClockReading now_;
    long skipped_ = 0;
    std::vector<LineNote> notes_;
};
}  // namespace

std::string RecordsText() {
    const RecordSections sections = SectionsOfRecords();
    std::string text;
    text.reserve(4096);  // a year or two of records without growing; more grow from there
    RecordWriter out(text);
    out.Line(StartHeading);
    // The count the reader relies on: one less than the start lines that follow.
    const long starts = static_cast<long>(sections.starts.size());
    out.Line(std::to_string(starts > 1 ? starts - 1 : 0));
    for (const SectionLine& line : sections.starts) out.Line(line.text);

    out.Line(TemperatureHeading);
    for (const SectionLine& line : sections.readings) out.Line(line.text);
    out.Line(SectionEnd);

    out.Line(DescriptionHeading);
    for (const std::string& description : sections.descriptions) out.Line(description);

    out.Line(DayTypeHeading);
    for (const SectionLine& line : sections.dayTypes) out.Line(line.text);
    out.Line(SectionEnd);

    if (!sections.asideReadings.empty()) {
        out.Line(AsideReadingsHeading);
        for (const SectionLine& line : sections.asideReadings) out.Line(line.text);
        out.Line(SectionEnd);
    }
    if (!sections.asideDayTypes.empty()) {
        out.Line(AsideDayTypesHeading);
        for (const SectionLine& line : sections.asideDayTypes) out.Line(line.text);
        out.Line(SectionEnd);
    }
    if (!sections.marks.empty()) {
        out.Line(CycleMarksHeading);
        for (const SectionLine& line : sections.marks) out.Line(line.text);
        out.Line(SectionEnd);
    }
    out.Text(textAfterRecords);
    return text;
}

const std::string& TextAfterRecords() { return textAfterRecords; }

void ForgetTextAfterRecords() {
    textAfterRecords.clear();
    inMemory = RecordLines();
    // Lines that never were placed stand for nothing.
    inMemory.placedAfter_ = Data.RecordsCleared - 1;
}

KeptRecords::KeptRecords()
    : store_(std::make_unique<Store>(Data)), lines_(std::make_unique<RecordLines>(inMemory)), after_(textAfterRecords) {}

KeptRecords::~KeptRecords() {
    Data = *store_;
    inMemory = *lines_;
    textAfterRecords = after_;
}

ReadReport ReadRecords(ByteSource& source) {
    ClearData();
    ForgetTextAfterRecords();
    inMemory = RecordLines(source);
    ReadReport report = inMemory.Place(Data.WindowDay);
    if (inMemory.ReadFailed()) report = {LoadOutcome::ReadFailed, report.skipped, "", {}};
    // Half a file is worse than none: nothing of it stays.
    if (report.outcome == LoadOutcome::NotDataFile || report.outcome == LoadOutcome::ReadFailed) {
        ClearData();
        ForgetTextAfterRecords();
    }
    return report;
}

ReadReport ReadRecordsText(std::string_view text) {
    TextSource source(text);
    return ReadRecords(source);
}

RecordLines::RecordLines(std::string_view text) {
    TextSource source(text);
    Read(source);
}

RecordLines::RecordLines(ByteSource& source) { Read(source); }

void RecordLines::Read(ByteSource& source) {
    // Keeps each line as the reader hands it over, in the file's order.
    class Keeper : public RecordTaker {
    public:
        explicit Keeper(RecordLines& lines) : lines_(lines) {}
        void Count(long count) override { lines_.count_ = count; }
        void Start(long month, long day, long year, Source source) override {
            lines_.starts_.push_back({{month, day, year}, std::move(source)});
        }
        void Reading(long month, long day, long year, double value, bool carried, Source source) override {
            lines_.readings_.push_back({{month, day, year}, value, carried, std::move(source)});
        }
        void Description(int index, std::string_view line, bool clean, Source source) override {
            if (!clean && lines_.notes_.size() < MostNotesKept)
                lines_.notes_.push_back({source.number, source.text, "a description holds control characters", false});
            lines_.descriptions_.push_back({index, std::string(line), clean, std::move(source)});
        }
        void DayType(long month, long day, long year, long type, Source source) override {
            lines_.dayTypes_.push_back({{month, day, year}, type, std::move(source)});
        }

    private:
        RecordLines& lines_;
    };
    FileReader in(source);
    Keeper keeper(*this);
    RecordReader reader(in, keeper);
    dataFile_ = reader.Read();
    skipped_ = reader.Skipped();
    endsEarly_ = reader.EndsEarly();
    if (dataFile_) {
        in.TakeRest(after_);
        TakeAsideBlocks(after_, asideReadings_, asideDayTypes_, marks_);
    }
    readFailed_ = in.Failed();
}

ReadReport RecordLines::Place(const ClockReading& day) const {
    Data.WindowDay = day;
    ClearData();
    if (this != &inMemory) inMemory = *this;
    RecordLines& lines = inMemory;
    lines.placedAfter_ = Data.RecordsCleared;
    // The reader's order, section by section: a start day refuses a reading, and the
    // first reading or day type of a day is the one kept.
    Placer placer(day);
    Data.CycleCount = static_cast<Int16>(lines.count_ < MaxCycleStarts ? lines.count_ : MaxCycleStarts - 1);
    for (Start& s : lines.starts_) placer.Start(s);
    for (Reading& r : lines.readings_) placer.Reading(r);
    for (const Description& d : lines.descriptions_)
        if (d.clean) Data.Description[static_cast<Int16>(d.index)].Assign(d.text);
    for (DayType& t : lines.dayTypes_) placer.DayType(t);
    for (Reading& r : lines.asideReadings_) r.fate = Fate::SetAside;
    for (DayType& t : lines.asideDayTypes_) t.fate = Fate::SetAside;
    ReadReport report = ReportOf(lines.dataFile_, lines.skipped_, placer.Skipped(), lines.endsEarly_);
    report.notes = lines.notes_;
    for (LineNote& note : placer.Notes()) report.notes.push_back(std::move(note));
    std::stable_sort(report.notes.begin(), report.notes.end(),
                     [](const LineNote& a, const LineNote& b) { return a.number < b.number; });
    textAfterRecords = lines.after_;
    // What a text that is no data file left behind is not kept, as ReadRecords keeps none.
    if (report.outcome == LoadOutcome::NotDataFile) {
        ClearData();
        report.notes.clear();
    }
    return report;
}

RecordsHistory HistoryOfRecords() {
    RecordsHistory history;
    const RecordSections sections = SectionsOfRecords();
    // Read back from the lines a save would write: what the file would hold is what the
    // records hold.
    auto dateOf = [](std::string_view line, RecordLines::Dated& date, Token& value, bool withValue) {
        TextSource source(line);
        FileReader in(source);
        if (!WholeNumber(ReadToken(in, true), date.month) || !ReadDateRest(in, date.day, date.year)) return false;
        if (withValue) {
            if (!SkipTwo(in)) return false;
            value = ReadToken(in, true);
        }
        Int16 day = 0, column = 0;
        Placement place = PlaceDate(date.month, date.day, date.year, Data.WindowDay, day, column);
        return place == Placement::InWindow || place == Placement::BeforeWindow;
    };
    auto calendarDay = [](const RecordLines::Dated& d) {
        return CalendarDay{static_cast<Int16>(d.day), static_cast<Int16>(d.month), static_cast<Int16>(d.year)};
    };
    RecordLines::Dated date{};
    Token value;
    for (const SectionLine& line : sections.starts)
        if (dateOf(line.text, date, value, false)) history.starts.push_back(calendarDay(date));
    history.starts.erase(std::unique(history.starts.begin(), history.starts.end(),
                                     [](const CalendarDay& a, const CalendarDay& b) {
                                         return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
                                     }),
                         history.starts.end());
    auto readings = [&](const std::vector<SectionLine>& lines, std::vector<DatedReading>& into) {
        double reading;
        for (const SectionLine& line : lines)
            if (dateOf(line.text, date, value, true) && DecimalNumber(value, reading) && DataFileCarriesReading(reading))
                into.push_back({calendarDay(date), reading});
    };
    auto types = [&](const std::vector<SectionLine>& lines, std::vector<DatedDayType>& into) {
        long type;
        for (const SectionLine& line : lines)
            if (dateOf(line.text, date, value, true) && WholeNumber(value, type) && IsDayType(type))
                into.push_back({calendarDay(date), static_cast<Int16>(type)});
    };
    readings(sections.readings, history.readings);
    readings(sections.asideReadings, history.asideReadings);
    types(sections.dayTypes, history.dayTypes);
    types(sections.asideDayTypes, history.asideDayTypes);
    return history;
}

std::vector<BroughtBack> BringBackSetAside(const std::function<bool(Int16 day, Int16 column, bool reading)>& takes) {
    std::vector<BroughtBack> back;
    if (!LinesStand()) return back;
    using Fate = RecordLines::Fate;
    auto calendarDay = [](const RecordLines::Dated& d) {
        return CalendarDay{static_cast<Int16>(d.day), static_cast<Int16>(d.month), static_cast<Int16>(d.year)};
    };
    auto readings = [&](std::vector<RecordLines::Reading>& lines) {
        for (RecordLines::Reading& r : lines) {
            Int16 day = 0, column = 0;
            if ((r.fate != Fate::Placed && r.fate != Fate::SetAside) || !CellOf(r.date, day, column)) continue;
            double& cell = Data.Temperature(day, column);
            if (HoldsEntry(cell) || !takes(day, column, true)) continue;
            cell = r.value;
            r.fate = Fate::Placed;
            Data.HaveTemperatures = true;
            back.push_back({calendarDay(r.date), true, r.value});
        }
    };
    auto types = [&](std::vector<RecordLines::DayType>& lines) {
        for (RecordLines::DayType& t : lines) {
            Int16 day = 0, column = 0;
            if ((t.fate != Fate::Placed && t.fate != Fate::SetAside) || !CellOf(t.date, day, column)) continue;
            Int16& cell = Data.DayType(day, column);
            if (IsDayType(cell) || !takes(day, column, false)) continue;
            cell = static_cast<Int16>(t.type);
            t.fate = Fate::Placed;
            Data.HaveDayTypes = true;
            back.push_back({calendarDay(t.date), false, static_cast<double>(t.type)});
        }
    };
    readings(inMemory.readings_);
    readings(inMemory.asideReadings_);
    types(inMemory.dayTypes_);
    types(inMemory.asideDayTypes_);
    std::stable_sort(back.begin(), back.end(), [](const BroughtBack& a, const BroughtBack& b) {
        return DayNumber(a.date) < DayNumber(b.date);
    });
    return back;
}

namespace {
template <typename Line>
bool ForgetOn(std::vector<Line>& placed, std::vector<Line>& aside, Int16 day, Int16 column) {
    bool asideGone = false;
    if (!LinesStand()) return false;
    const RecordLines::Dated date = DatedOf(day, column, Data.WindowDay);
    auto same = [&](const RecordLines::Dated& d) {
        return d.month == date.month && d.day == date.day && d.year == date.year;
    };
    for (std::vector<Line>* lines : {&placed, &aside}) {
        for (Line& line : *lines) {
            if (!same(line.date)) continue;
            if (line.fate == RecordLines::Fate::SetAside) asideGone = true;
            if (line.fate == RecordLines::Fate::Placed || line.fate == RecordLines::Fate::SetAside)
                line.fate = RecordLines::Fate::Removed;
        }
    }
    return asideGone;
}
}  // namespace

bool ForgetReadingOn(Int16 day, Int16 column) {
    return ForgetOn(inMemory.readings_, inMemory.asideReadings_, day, column);
}
bool ForgetDayTypeOn(Int16 day, Int16 column) {
    return ForgetOn(inMemory.dayTypes_, inMemory.asideDayTypes_, day, column);
}

bool ReadDecimal(std::string_view text, double& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first < last && *first == '+') ++first;
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digits = p;
    while (p < last && IsDigit(*p)) ++p;
    if (p == digits) return false;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        while (p < last && IsDigit(*p)) ++p;
        if (p == fraction) return false;
    }
    if (p != last) return false;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    return error == std::errc() && end == last;
}

void KeepRecordsBeforeWindow(const RecordsHistory& earlier) {
    using Fate = RecordLines::Fate;
    RecordLines lines;
    lines.dataFile_ = true;
    auto beforeWindow = [](const CalendarDay& date, RecordLines::Dated& dated) {
        dated = {date.Month, date.Day, date.Year};
        Int16 day = 0, column = 0;
        return PlaceDate(dated.month, dated.day, dated.year, Data.WindowDay, day, column) == Placement::BeforeWindow;
    };
    RecordLines::Dated date{};
    for (const CalendarDay& start : earlier.starts)
        if (beforeWindow(start, date)) lines.starts_.push_back({date, {0, StartLine(date)}, Fate::BeforeWindow});
    for (const DatedReading& reading : earlier.readings)
        if (beforeWindow(reading.date, date) && DataFileCarriesReading(reading.value))
            lines.readings_.push_back(
                {date, reading.value, true, {0, ReadingLine(date, reading.value)}, Fate::BeforeWindow});
    for (const DatedDayType& type : earlier.dayTypes)
        if (beforeWindow(type.date, date) && IsDayType(type.type))
            lines.dayTypes_.push_back({date, type.type, {0, DayTypeLine(date, type.type)}, Fate::BeforeWindow});
    lines.count_ = static_cast<long>(lines.starts_.size());
    // They stand for the store as it is now, until the next ClearData.
    lines.placedAfter_ = Data.RecordsCleared;
    inMemory = std::move(lines);
}

namespace {
// Records put into the store afresh (a new file, an import) take marks as well.
void MakeLinesStand() {
    if (LinesStand()) return;
    inMemory = RecordLines();
    inMemory.dataFile_ = true;
    inMemory.placedAfter_ = Data.RecordsCleared;
}

bool SameDay(const RecordLines::Dated& dated, const CalendarDay& day) {
    return dated.month == day.Month && dated.day == day.Day && dated.year == day.Year;
}
}  // namespace

std::vector<CycleMark> CycleMarks() {
    std::vector<CycleMark> marks;
    if (!LinesStand()) return marks;
    for (const RecordLines::Mark& mark : inMemory.marks_)
        marks.push_back({{static_cast<Int16>(mark.date.day), static_cast<Int16>(mark.date.month),
                          static_cast<Int16>(mark.date.year)},
                         mark.kind,
                         mark.reason});
    std::stable_sort(marks.begin(), marks.end(),
                     [](const CycleMark& a, const CycleMark& b) { return DayNumber(a.start) < DayNumber(b.start); });
    return marks;
}

void MarkCycle(const CalendarDay& start, CycleMarkKind kind, std::string_view reason) {
    MakeLinesStand();
    std::vector<RecordLines::Mark>& marks = inMemory.marks_;
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [&](const RecordLines::Mark& mark) { return SameDay(mark.date, start); }),
                marks.end());
    if (kind != CycleMarkKind::None) marks.push_back({{start.Month, start.Day, start.Year}, kind, std::string(reason)});
}
