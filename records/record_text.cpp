#include "records/record_text.h"

#include <charconv>
#include <memory>
#include <string>

#include "core/clock.h"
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
    // Right-aligned in width characters, blanks in front.
    void Number(long value, int width) {
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;  // 24 characters hold every long
        Padded(std::string_view(digits, static_cast<size_t>(end - digits)), width);
    }
    void Reading(double value) {
        char text[32];
        int length = ReadingText(value, text);
        Padded(std::string_view(text, static_cast<size_t>(length)), 6);
    }
    void Date(Int16 day, Int16 column) {
        Int16 month, year;
        MonthOf(column, month, year, now_);
        Number(month, 2);
        Text(DateSeparator);
        Number(day, 2);
        Text(DateSeparator);
        Number(year, 4);
    }

private:
    void Padded(std::string_view text, int width) {
        for (int blanks = width - static_cast<int>(text.size()); blanks > 0; --blanks) Text(" ");
        Text(text);
    }

    std::string& text_;
    // The store's day: the text has the dates of the window it was placed in.
    const ClockReading now_ = Data.WindowDay;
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
        if (c != EndOfFile) ++next_;
        return c;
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

enum class Placement { InWindow, BeforeWindow, Unusable };

// Where a date of the file belongs: a cell of the window, before it (dropped without a
// word, as dates that have left the window always are), or nowhere (not a real date, or
// after the current month), in the window of the clock reading now.
Placement PlaceDate(long month, long day, long year, const ClockReading& now, Int16& cellDay, Int16& column) {
    if (month < 1 || month > 12 || year < 1 || year > 9999) return Placement::Unusable;
    if (day < 1 || day > DaysInMonth(static_cast<Int16>(month), static_cast<Int16>(year))) return Placement::Unusable;
    // ColumnOf counts in 16 bits; years this far off are placed without it.
    if (year < now.Year - 2) return Placement::BeforeWindow;
    if (year > now.Year) return Placement::Unusable;
    column = ColumnOf(static_cast<Int16>(month), static_cast<Int16>(year), now);
    if (column < 1) return Placement::BeforeWindow;
    if (column > WindowColumns) return Placement::Unusable;
    cellDay = static_cast<Int16>(day);
    return Placement::InWindow;
}

// What the reader finds in a data file, in the file's order; where it goes is up to the
// taker: the store, placed at today's date, or a list kept for placing later.
class RecordTaker {
public:
    virtual ~RecordTaker() = default;
    virtual void Count(long count) = 0;
    virtual void Start(long month, long day, long year) = 0;
    virtual void Reading(long month, long day, long year, double value, bool carried) = 0;
    virtual void Description(int index, std::string_view text) = 0;
    virtual void DayType(long month, long day, long year, long type) = 0;
};

// Places each line into the store as it comes, in the window of the store's day, and counts
// the lines the window cannot use. The clock is read once: a load that runs past
// midnight still places the whole file in one window.
class StorePlacer : public RecordTaker {
public:
    long Skipped() const { return skipped_; }

    void Count(long count) override { Data.CycleCount = static_cast<Int16>(count); }

    void Start(long month, long day, long year) override {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, now_, cellDay, column);
        if (place == Placement::Unusable) Skip();
        if (place != Placement::InWindow) return;
        TagCycleStart(cellDay, column);
    }

    void Reading(long month, long day, long year, double value, bool carried) override {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, now_, cellDay, column);
        if (place == Placement::Unusable || !carried) return Skip();
        if (place == Placement::BeforeWindow) return;
        // A start day takes no reading, and a day's first reading is not overwritten.
        double& cell = Data.Temperature(cellDay, column);
        if (cell != 0.0) return Skip();
        cell = value;
        Data.HaveTemperatures = true;
    }

    void Description(int index, std::string_view text) override {
        Data.Description[static_cast<Int16>(index)].Assign(text);
    }

    void DayType(long month, long day, long year, long type) override {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, now_, cellDay, column);
        if (place == Placement::Unusable || !IsDayType(type)) return Skip();
        if (place == Placement::BeforeWindow) return;
        Int16& cell = Data.DayType(cellDay, column);
        if (cell != 0) return Skip();
        cell = static_cast<Int16>(type);
        Data.HaveDayTypes = true;
    }

private:
    void Skip() {
        if (skipped_ < MostSkippedShown) ++skipped_;
    }

    const ClockReading now_ = Data.WindowDay;
    long skipped_ = 0;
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
        if (!WholeNumber(ReadToken(in_, false), count) || count < 0 || count >= MaxCycleStarts || !RestOfLineBlank(in_))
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
            if (ReadTextLine(in_, text, kept))
                taker_.Description(i, std::string_view(text, static_cast<size_t>(kept)));
            else
                Skip();
        }
        HeadingDue("before the day types");
        SkipLine(in_);  // the day-type heading
        return ReadDatedSection(&RecordReader::TakeDayType, "within the day types");
    }

private:
    // Each takes one dated value; false when the value is no number at all.
    using TakeValue = bool (RecordReader::*)(long month, long day, long year, const Token& value);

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
            Token month = ReadToken(in_, false);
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
            taker_.Start(monthNumber, day, year);
        }
        HeadingDue("before the temperatures");
        SkipLine(in_);
        return true;
    }

    // Date lines with a value, up to the line whose first number is 0. A file that ends
    // first ends the section there, and within it.
    bool ReadDatedSection(TakeValue take, std::string_view within) {
        for (;;) {
            Token first = ReadToken(in_, false);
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
            if (!RestOfLineBlank(in_) || !(this->*take)(month, day, year, value)) return false;
        }
    }

    bool TakeReading(long month, long day, long year, const Token& value) {
        double reading;
        if (!DecimalNumber(value, reading)) return false;
        taker_.Reading(month, day, year, reading, DataFileCarriesReading(reading));
        return true;
    }

    bool TakeDayType(long month, long day, long year, const Token& value) {
        long type;
        if (!WholeNumber(value, type)) return false;
        taker_.DayType(month, day, year, type);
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
}  // namespace

std::string RecordsText() {
    std::string text;
    text.reserve(4096);  // a year or two of records without growing; more grow from there
    RecordWriter out(text);
    out.Line(StartHeading);
    // The count the reader relies on, taken from the tags themselves; after
    // BuildCycleLengths it is CycleCount.
    int starts = CountTaggedStarts();
    out.Number(starts > 1 ? starts - 1 : 0, 0);
    out.Text(LineEnd);
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        out.Date(day, column);
        out.Text(LineEnd);
    });

    out.Line(TemperatureHeading);
    ForEachCellHolding(CellsHolding::FileReading, [&](Int16 day, Int16 column) {
        out.Date(day, column);
        out.Text(ValueSeparator);
        out.Reading(Data.Temperature(day, column));
        out.Text(LineEnd);
    });
    out.Line(SectionEnd);

    out.Line(DescriptionHeading);
    for (Int16 i = 1; i <= DayTypeCount; ++i) out.Line(Data.Description[i].View());

    out.Line(DayTypeHeading);
    ForEachCellHolding(CellsHolding::DayType, [&](Int16 day, Int16 column) {
        out.Date(day, column);
        out.Text(ValueSeparator);
        out.Number(Data.DayType(day, column), 2);
        out.Text(LineEnd);
    });
    out.Line(SectionEnd);
    out.Text(textAfterRecords);
    return text;
}

const std::string& TextAfterRecords() { return textAfterRecords; }

void ForgetTextAfterRecords() { textAfterRecords.clear(); }

KeptRecords::KeptRecords() : store_(std::make_unique<Store>(Data)), after_(textAfterRecords) {}

KeptRecords::~KeptRecords() {
    Data = *store_;
    textAfterRecords = after_;
}

ReadReport ReadRecords(ByteSource& source) {
    ClearData();
    ForgetTextAfterRecords();
    FileReader in(source);
    StorePlacer placer;
    RecordReader reader(in, placer);
    const bool dataFile = reader.Read();
    // Not lines of the records, and never counted as skipped: the save puts them back.
    if (dataFile) in.TakeRest(textAfterRecords);
    ReadReport report = ReportOf(dataFile, reader.Skipped(), placer.Skipped(), reader.EndsEarly());
    if (in.Failed()) report = {LoadOutcome::ReadFailed, report.skipped, ""};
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
    // Keeps each line as the reader hands it over, in the file's order.
    class Keeper : public RecordTaker {
    public:
        explicit Keeper(RecordLines& lines) : lines_(lines) {}
        void Count(long count) override { lines_.count_ = count; }
        void Start(long month, long day, long year) override { lines_.starts_.push_back({month, day, year}); }
        void Reading(long month, long day, long year, double value, bool carried) override {
            lines_.readings_.push_back({{month, day, year}, value, carried});
        }
        void Description(int index, std::string_view line) override {
            lines_.descriptions_.push_back({index, std::string(line)});
        }
        void DayType(long month, long day, long year, long type) override {
            lines_.dayTypes_.push_back({{month, day, year}, type});
        }

    private:
        RecordLines& lines_;
    };
    TextSource source(text);
    FileReader in(source);
    Keeper keeper(*this);
    RecordReader reader(in, keeper);
    dataFile_ = reader.Read();
    skipped_ = reader.Skipped();
    endsEarly_ = reader.EndsEarly();
    if (dataFile_) in.TakeRest(after_);
}

ReadReport RecordLines::Place(const ClockReading& day) const {
    Data.WindowDay = day;
    ClearData();
    // The reader's order, section by section: a start day refuses a reading, and the
    // first reading or day type of a day is the one kept.
    StorePlacer placer;
    placer.Count(count_);
    for (const Dated& d : starts_) placer.Start(d.month, d.day, d.year);
    for (const Reading& r : readings_) placer.Reading(r.date.month, r.date.day, r.date.year, r.value, r.carried);
    for (const Description& d : descriptions_) placer.Description(d.index, d.text);
    for (const DayType& t : dayTypes_) placer.DayType(t.date.month, t.date.day, t.date.year, t.type);
    ReadReport report = ReportOf(dataFile_, skipped_, placer.Skipped(), endsEarly_);
    textAfterRecords = after_;
    // What a text that is no data file left behind is not kept, as ReadRecords keeps none.
    if (report.outcome == LoadOutcome::NotDataFile) ClearData();
    return report;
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
