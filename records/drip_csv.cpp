#include "records/drip_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "core/dates.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "core/walks.h"
#include "records/csv_fields.h"
#include "records/known_files.h"
#include "records/record_text.h"

// The export writes its header and its fields in this order, and date has to stay first because
// the row builder fills fields[0]. The other columns it fills are looked up by name.
const char* const DripColumns[] = {
    "date",           "temperature.value", "temperature.exclude", "temperature.time", "temperature.note",
    "bleeding.value", "bleeding.exclude",  "mucus.feeling",       "mucus.texture",    "mucus.value",
    "mucus.exclude",  "cervix.opening",    "cervix.firmness",     "cervix.position",  "cervix.exclude",
    "note.value",     "desire.value",      "sex.solo",            "sex.partner",      "sex.condom",
    "sex.pill",       "sex.iud",           "sex.patch",           "sex.ring",         "sex.implant",
    "sex.diaphragm",  "sex.none",          "sex.other",           "sex.note",         "pain.cramps",
    "pain.ovulationPain", "pain.headache", "pain.backache",       "pain.nausea",      "pain.tenderBreasts",
    "pain.migraine",  "pain.other",        "pain.note",           "mood.happy",       "mood.sad",
    "mood.stressed",  "mood.balanced",     "mood.fine",           "mood.anxious",     "mood.energetic",
    "mood.fatigue",   "mood.angry",        "mood.other",          "mood.note",
};
const int DripColumnCount = static_cast<int>(sizeof DripColumns / sizeof DripColumns[0]);

namespace {
constexpr std::string_view DateColumn = "date";
constexpr std::string_view ReadingColumn = "temperature.value";
constexpr std::string_view ReadingExcludeColumn = "temperature.exclude";
constexpr std::string_view ReadingNoteColumn = "temperature.note";
constexpr std::string_view BleedingColumn = "bleeding.value";
constexpr std::string_view BleedingExcludeColumn = "bleeding.exclude";
constexpr std::string_view NoteColumn = "note.value";

// A digit and a colon must follow the numbered prefixes directly, hence their closing space. Files
// already exported carry this wording, so a changed prefix would no longer be recognised when they
// are read.
constexpr std::string_view DayTypeLine = "Lunavue day type ";
constexpr std::string_view StartLine = "Lunavue cycle start";
constexpr std::string_view NameLine = "Lunavue name of day type ";
constexpr std::string_view FahrenheitMark = " F";
constexpr std::string_view LineEnd = "\r\n";

// The level of bleeding a start is written with: medium.
constexpr std::string_view StartBleeding = "2";
constexpr int HighestBleeding = 3;
// The days after a start on which the calendar asks no reading.
constexpr long DaysWithoutReadingAfterStart = 2;

// temperature.value holds the Celsius figure to two decimals; a Fahrenheit note belongs
// to it when it converts to within half a hundredth of it.
constexpr double ConversionSlack = 0.0051;

double Celsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// to_chars writes a full stop whatever the locale, which a comma-separated file needs. A figure
// too long for the 32 characters gives an empty string.
std::string TwoDecimals(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return {};
    return std::string(text, end);
}

void AppendRow(std::string& text, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        text += CsvField(fields[i]);
    }
    text += LineEnd;
}

int ColumnIndex(std::string_view name) {
    for (int i = 0; i < DripColumnCount; ++i)
        if (name == DripColumns[i]) return i;
    return -1;
}

bool AnyDescription() {
    for (Int16 i = 1; i <= DayTypeCount; ++i)
        if (!Data.Description[i].Empty()) return true;
    return false;
}

// "PREFIX N: DESCRIPTION" as a line of a note; "PREFIX N:" for an empty description.
void AppendNumberedLine(std::string& note, std::string_view prefix, Int16 type) {
    if (!note.empty()) note += '\n';
    note += prefix;
    note += static_cast<char>('0' + type);
    note += ':';
    if (!Data.Description[type].Empty()) {
        note += ' ';
        note += Data.Description[type].View();
    }
}

// The five descriptions, as lines of a note.
void AppendNames(std::string& note) {
    // Empty descriptions are written too: "Lunavue name of day type 3:" comes back as a type that
    // is named with nothing, which differs from a type without a name line.
    for (Int16 i = 1; i <= DayTypeCount; ++i) AppendNumberedLine(note, NameLine, i);
}

// ---------------------------------------------------------------- reading

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The rest of the line after the prefix, whatever the case of either.
bool AfterPrefix(std::string_view line, std::string_view prefix, std::string_view& rest) {
    if (line.size() < prefix.size() || !SameNoCase(line.substr(0, prefix.size()), prefix)) return false;
    rest = line.substr(prefix.size());
    return true;
}

// "98.42 F" as the export writes it (or "98.42f", as a program that lowers the case of
// its notes gives it back).
bool FahrenheitNote(std::string_view note, double& value) {
    note = Trimmed(note);
    if (note.empty() || Lower(note.back()) != 'f') return false;
    // "98.42 F" loses its last letter, then the blank before it, and 98.42 is read; a note that
    // merely ends in f is left to ReadDecimal to refuse.
    return ReadDecimal(Trimmed(note.substr(0, note.size() - 1)), value);
}

// Description text as a data file can carry it: without control characters.
std::string DescriptionText(std::string_view text) {
    std::string kept;
    // The cast keeps bytes from 128 up, which a signed char would show as negative, so UTF-8 text
    // survives.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) kept += c;
    return kept;
}

// "N: DESCRIPTION" after one of the prefixes; N is a day type.
bool NumberedText(std::string_view rest, int& type, std::string& description) {
    // "3: Swimming" gives type 3 and "Swimming", "3:" gives an empty description, and "12: x" is
    // refused because the second character has to be the colon.
    if (rest.size() < 2 || !IsDayType(rest[0] - '0') || rest[1] != ':') return false;
    type = rest[0] - '0';
    rest.remove_prefix(2);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    description = DescriptionText(rest);
    return true;
}

// What Lunavue's lines in a note say.
struct NoteMarks {
    bool start = false;
    int type = 0;  // the first day type line
    int types = 0;
    std::string typeDescription;
    bool named[DayTypeCount] = {};
    std::string names[DayTypeCount];
};

NoteMarks ReadNote(std::string_view note) {
    NoteMarks marks;
    while (!note.empty()) {
        size_t end = note.find('\n');
        std::string_view line = note.substr(0, end);
        note = end == std::string_view::npos ? std::string_view() : note.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view rest;
        int type;
        std::string description;
        // The start line has to be the whole line apart from blanks at its ends; the numbered
        // lines below must begin at the first character. Other text in the note is passed over.
        if (SameNoCase(Trimmed(line), StartLine)) {
            marks.start = true;
        } else if (AfterPrefix(line, DayTypeLine, rest) && NumberedText(rest, type, description)) {
            // The first day type line decides, and further ones are only counted, so that StoreDay
            // can report a day with more than one.
            if (++marks.types == 1) {
                marks.type = type;
                marks.typeDescription = description;
            }
        } else if (AfterPrefix(line, NameLine, rest) && NumberedText(rest, type, description)) {
            if (!marks.named[type - 1]) marks.names[type - 1] = description;
            marks.named[type - 1] = true;
        }
    }
    return marks;
}

// One row of a day, as far as the store can take it.
struct DayRow {
    long line = 0;
    CalendarDay date;
    long number = 0;
    bool bleeds = false;
    int bleeding = -1;    // bleeding.value, -1 for none
    bool marked = false;  // a start by its note
    bool hasReading = false;
    bool readingExcluded = false;
    bool fahrenheit = false;
    // Celsius as the column has it, or the note's Fahrenheit figure when fahrenheit is true.
    double reading = 0.0;
    std::string readingText;
    int type = 0;
    int types = 0;
};

// Where a date belongs, as a data file's dates are placed: in a cell of the window or
// outside it.
bool PlaceInWindow(const CalendarDay& date, Int16& day, Int16& column) {
    Int16 todayDay, todayMonth, todayYear;
    GetToday(todayDay, todayMonth, todayYear);
    // ColumnOf counts in 16 bits; years this far off are placed without it.
    if (date.Year < todayYear - 2 || date.Year > todayYear) return false;
    column = ColumnOf(date.Month, date.Year);
    // The year test above is coarse and the column settles whether the month lies in the window.
    // day and column are to be used only after true: on failure column may already be set while
    // day is not.
    if (column < 1 || column > WindowColumns) return false;
    day = date.Day;
    return true;
}

// The 1st of the window's first month.
CalendarDay FirstDayOfWindow() {
    CalendarDay first;
    first.Day = 1;
    MonthOf(1, first.Month, first.Year);
    return first;
}

class CsvImporter {
public:
    CsvImporter(std::string_view text, const std::vector<CsvTypeColumn>& types) : reader_(text), types_(types) {}

    CsvImport Run() {
        if (ReadHeader() && ReadRows()) StoreRows();
        // ReadHeader and ReadRows return false on a reader error without recording a failure; it
        // is turned into one here, and only if no other failure has been noted.
        if (!result_.Failed() && reader_.Error() != CsvFieldsError::None) FieldsFailure();
        if (result_.Failed()) ClearData();
        // Rows with too many fields are noted while reading and the rest while storing in date
        // order, so the list needs sorting to follow the file.
        std::sort(result_.unread.begin(), result_.unread.end(),
                  [](const CsvUnreadRow& a, const CsvUnreadRow& b) { return a.line < b.line; });
        return result_;
    }

private:
    bool Fail(CsvFault fault, long line, std::string_view column = {}, std::string_view value = {}) {
        result_.failure.fault = fault;
        result_.failure.line = line;
        result_.failure.column = std::string(column);
        result_.failure.value = std::string(value);
        return false;
    }

    void FieldsFailure() {
        switch (reader_.Error()) {
            case CsvFieldsError::NotText:
                Fail(CsvFault::NotText, reader_.ErrorLine());
                result_.failure.byte = reader_.ErrorByte();
                break;
            case CsvFieldsError::QuoteOpen: Fail(CsvFault::QuoteOpen, reader_.ErrorLine()); break;
            case CsvFieldsError::TextAfterQuote: Fail(CsvFault::TextAfterQuote, reader_.ErrorLine()); break;
            case CsvFieldsError::None: break;
        }
    }

    bool ReadHeader() {
        CsvRecord header;
        do {
            if (!reader_.Next(header)) return reader_.Error() == CsvFieldsError::None ? Fail(CsvFault::Empty, 1) : false;
        } while (header.Blank());
        columns_.reserve(header.fields.size());
        for (const std::string& name : header.fields) {
            std::string_view trimmed = Trimmed(name);
            // Columns without a name may come more than once; the first of them is found.
            const bool first = columnIndex_.emplace(trimmed, static_cast<int>(columns_.size())).second;
            if (!first && !trimmed.empty()) return Fail(CsvFault::ColumnTwice, header.line, trimmed);
            columns_.emplace_back(trimmed);
        }
        date_ = Column(DateColumn);
        if (date_ < 0) return Fail(CsvFault::NoDateColumn, header.line);
        reading_ = Column(ReadingColumn);
        readingExclude_ = Column(ReadingExcludeColumn);
        readingNote_ = Column(ReadingNoteColumn);
        bleeding_ = Column(BleedingColumn);
        bleedingExclude_ = Column(BleedingExcludeColumn);
        note_ = Column(NoteColumn);
        for (const CsvTypeColumn& type : types_) {
            int index = Column(type.column);
            if (index < 0) return Fail(CsvFault::NoTypeColumn, header.line, type.column);
            typeColumns_.push_back(index);
        }
        return true;
    }

    int Column(std::string_view name) const {
        auto found = columnIndex_.find(std::string(name));
        return found == columnIndex_.end() ? -1 : found->second;
    }

    static std::string_view Field(const CsvRecord& record, int index) {
        // A row shorter than the header is accepted: its missing fields read as empty, like those
        // of an absent column. The view points into record and lasts no longer than its fields.
        if (index < 0 || static_cast<size_t>(index) >= record.fields.size()) return {};
        return record.fields[static_cast<size_t>(index)];
    }

    // An empty field is no flag at all.
    bool Flag(const CsvRecord& record, int index, bool& value) {
        std::string_view text = Trimmed(Field(record, index));
        value = SameNoCase(text, "true");
        if (text.empty() || value || SameNoCase(text, "false")) return true;
        // index cannot be -1 here, because an absent column gave empty text and returned above.
        return Fail(CsvFault::FlagNotTrueFalse, record.line, columns_[static_cast<size_t>(index)], text);
    }

    bool ReadRows() {
        CsvRecord record;
        while (reader_.Next(record)) {
            if (record.Blank()) continue;
            ++result_.rows;
            // With more fields than the header has, the row is set aside and the import goes on,
            // whereas a bad value in ReadRow ends it.
            if (record.fields.size() > columns_.size()) {
                result_.unread.push_back({record.line, CsvRowProblem::MoreFields, {}});
                continue;
            }
            if (!ReadRow(record)) return false;
        }
        return reader_.Error() == CsvFieldsError::None;
    }

    bool ReadRow(const CsvRecord& record) {
        DayRow row;
        row.line = record.line;
        std::string_view date = Trimmed(Field(record, date_));
        if (date.empty()) return Fail(CsvFault::NoDate, record.line);
        if (!ParseIsoDate(date, row.date)) return Fail(CsvFault::NotADate, record.line, DateColumn, date);
        row.number = DayNumber(row.date);

        std::string_view reading = Trimmed(Field(record, reading_));
        if (!reading.empty()) {
            if (!ReadDecimal(reading, row.reading))
                return Fail(CsvFault::ReadingNotNumber, record.line, ReadingColumn, reading);
            row.hasReading = true;
            row.readingText = std::string(reading);
            double fahrenheit;
            if (FahrenheitNote(Field(record, readingNote_), fahrenheit) && fahrenheit > FahrenheitAbove &&
                std::fabs(Celsius(fahrenheit) - row.reading) <= ConversionSlack) {
                row.reading = fahrenheit;
                row.fahrenheit = true;
                row.readingText = TwoDecimals(fahrenheit) + std::string(FahrenheitMark);
            }
        }
        if (!Flag(record, readingExclude_, row.readingExcluded)) return false;

        std::string_view bleeding = Trimmed(Field(record, bleeding_));
        bool bleedingExcluded = false;
        if (!Flag(record, bleedingExclude_, bleedingExcluded)) return false;
        if (!bleeding.empty()) {
            if (bleeding.size() != 1 || bleeding[0] < '0' || bleeding[0] > '0' + HighestBleeding)
                return Fail(CsvFault::BleedingNotLevel, record.line, BleedingColumn, bleeding);
            // Spotting (0) is a bleeding day too, as drip counts its days.
            row.bleeds = !bleedingExcluded;
            row.bleeding = bleeding[0] - '0';
        }

        NoteMarks marks = ReadNote(Field(record, note_));
        row.marked = marks.start;
        for (int i = 0; i < DayTypeCount; ++i) {
            if (!marks.named[i] || named_[i]) continue;
            named_[i] = true;
            names_[i] = marks.names[i];
        }
        if (types_.empty()) {
            row.type = marks.type;
            row.types = marks.types;
            if (marks.types > 0) {
                result_.lunavueTypes = true;
                if (!typeSeen_[marks.type - 1]) typeNames_[marks.type - 1] = marks.typeDescription;
                typeSeen_[marks.type - 1] = true;
            }
        } else {
            for (size_t i = 0; i < typeColumns_.size(); ++i) {
                std::string_view value = Trimmed(Field(record, typeColumns_[i]));
                if (value.empty() || SameNoCase(value, "false")) continue;
                if (++row.types == 1) row.type = static_cast<int>(i) + 1;
            }
        }
        rows_.push_back(std::move(row));
        return true;
    }

    void StoreRows() {
        std::stable_sort(rows_.begin(), rows_.end(), [](const DayRow& a, const DayRow& b) { return a.number < b.number; });
        std::set<long> bleedingDays;
        std::vector<DayRow> days;
        for (DayRow& row : rows_) {
            if (!days.empty() && days.back().number == row.number) {
                result_.unread.push_back({row.line, CsvRowProblem::SecondRow, IsoDate(row.date)});
                continue;
            }
            if (row.bleeds) bleedingDays.insert(row.number);
            days.push_back(std::move(row));
        }

        ClearData();
        ForgetLoadedFile();  // imported records are no file's that was loaded
        // The starts first: which days take a reading follows from them.
        // A row before the window goes to the records before it (column 0), as the
        // lines of a data file that held them would.
        struct Placed {
            const DayRow* row;
            Int16 day, column;
            bool start;
        };
        std::vector<Placed> placed;
        const long windowBegins = DayNumber(FirstDayOfWindow());
        for (const DayRow& row : days) {
            bool start = row.bleeds;
            for (long before = 1; start && before <= DaysWithoutBleeding; ++before)
                if (bleedingDays.count(row.number - before) > 0) start = false;
            start = start || row.marked;
            Int16 day = 0, column = 0;
            if (!PlaceInWindow(row.date, day, column)) {
                if (row.number >= windowBegins) {
                    ++result_.outsideWindow;
                    continue;
                }
                ++result_.beforeWindow;
                day = column = 0;
            }
            if (start) {
                if (column > 0)
                    TagCycleStart(day, column);
                else
                    earlier_.starts.push_back(row.date);
                starts_.insert(row.number);
                ++result_.starts;
                NoteStart(row);
            }
            placed.push_back({&row, day, column, start});
        }
        for (const Placed& place : placed) StoreDay(*place.row, place.start, place.day, place.column);
        KeepRecordsBeforeWindow(earlier_);

        if (!types_.empty()) {
            for (size_t i = 0; i < types_.size() && i < static_cast<size_t>(DayTypeCount); ++i)
                Data.Description[static_cast<long>(i) + 1].Assign(types_[i].description);
        } else {
            for (int i = 0; i < DayTypeCount; ++i) {
                if (named_[i]) result_.lunavueTypes = true;
                Data.Description[i + 1].Assign(named_[i] ? names_[i] : typeNames_[i]);
            }
        }
    }

    // Into the cell of the window, or, for column 0, into the records before it.
    // Keeps what made row a start, and names the cycle it ends when that is shorter
    // than a tag would make it.
    void NoteStart(const DayRow& row) {
        CsvStart start;
        start.line = row.line;
        start.date = row.date;
        start.bleeding = row.bleeds ? row.bleeding : -1;
        start.cause = row.marked ? CsvStartCause::Note
                      : start.bleeding == 0 ? CsvStartCause::Spotting
                                            : CsvStartCause::Bleeding;
        if (lastStart_.line > 0) {
            const long days = row.number - DayNumber(lastStart_.date);
            if (days < ShortestImportedCycle) result_.shortCycles.push_back({lastStart_, start, days});
        }
        lastStart_ = start;
    }

    void StoreDay(const DayRow& row, bool start, Int16 day, Int16 column) {
        const bool reading = row.hasReading && !row.readingExcluded;
        const bool carried = reading && DataFileCarriesReading(row.reading);
        if (reading && !carried) result_.unread.push_back({row.line, CsvRowProblem::ReadingNotCarried, row.readingText});
        if (row.hasReading && row.readingExcluded) ++result_.excludedReadings;
        if (start) {
            if (carried) ++result_.readingsOnStarts;
        } else if (carried && !row.fahrenheit && row.reading > FahrenheitAbove) {
            ++result_.feverReadings;  // drip's figure is Celsius; the data file would read it as Fahrenheit
        } else if (carried && !AcceptedTemperature(row.reading)) {
            ++result_.refusedReadings;
        } else if (carried && !AsksReading(row.number)) {
            ++result_.readingsOnDaysWithout;
        } else if (carried) {
            if (column > 0) {
                Data.Temperature(day, column) = row.reading;
                Data.HaveTemperatures = true;
            } else {
                earlier_.readings.push_back({row.date, row.reading});
            }
            ++result_.readings;
            if (row.fahrenheit) ++result_.fahrenheitReadings;
        }
        if (IsDayType(row.type)) {
            if (column > 0) {
                Data.DayType(day, column) = static_cast<Int16>(row.type);
                Data.HaveDayTypes = true;
            } else {
                earlier_.dayTypes.push_back({row.date, static_cast<Int16>(row.type)});
            }
            ++result_.typedDays;
            ++result_.daysOfType[row.type - 1];
            if (row.types > 1) ++result_.secondTypes;
        }
    }

    // As the calendar's entry: the two days after a start take no reading.
    bool AsksReading(long number) const {
        // A start on day 10 leaves days 11 and 12 without a reading; day 13 takes one again.
        for (long before = 1; before <= DaysWithoutReadingAfterStart; ++before)
            if (starts_.count(number - before) > 0) return false;
        return true;
    }

    CsvReader reader_;
    const std::vector<CsvTypeColumn>& types_;
    CsvImport result_;
    std::vector<std::string> columns_;
    // By name, so that a header of many columns is read in one pass.
    std::unordered_map<std::string, int> columnIndex_;
    int date_ = -1, reading_ = -1, readingExclude_ = -1, readingNote_ = -1;
    int bleeding_ = -1, bleedingExclude_ = -1, note_ = -1;
    std::vector<int> typeColumns_;
    std::vector<DayRow> rows_;
    std::set<long> starts_;   // day numbers of the starts taken
    CsvStart lastStart_;      // the latest start taken so far; line 0 before the first
    RecordsHistory earlier_;  // what the rows before the window gave, oldest first
    // Descriptions from the name lines, and from the day type lines for types not named.
    bool named_[DayTypeCount] = {};
    std::string names_[DayTypeCount];
    bool typeSeen_[DayTypeCount] = {};
    std::string typeNames_[DayTypeCount];
};
}  // namespace

namespace {
// What a row of the CSV tells of one day.
struct CsvDay {
    CalendarDay date;
    bool start = false;
    bool reading = false;
    double value = 0.0;
    Int16 type = 0;
};

// drip's header, a row for each day (oldest first), and the descriptions on the first.
std::string CsvTextOfDays(const std::vector<CsvDay>& days, int* rows) {
    const int ReadingField = ColumnIndex(ReadingColumn);
    const int ReadingExcludeField = ColumnIndex(ReadingExcludeColumn);
    const int ReadingNoteField = ColumnIndex(ReadingNoteColumn);
    const int BleedingField = ColumnIndex(BleedingColumn);
    const int BleedingExcludeField = ColumnIndex(BleedingExcludeColumn);
    const int NoteField = ColumnIndex(NoteColumn);

    std::string text;
    AppendRow(text, std::vector<std::string>(DripColumns, DripColumns + DripColumnCount));
    const bool names = AnyDescription();
    bool first = true;
    int count = 0;
    auto row = [&](const std::string& date) {
        ++count;
        std::vector<std::string> fields(static_cast<size_t>(DripColumnCount));
        fields[0] = date;
        return fields;
    };
    for (const CsvDay& day : days) {
        std::vector<std::string> fields = row(IsoDate(day.date));
        std::string note;
        if (day.reading) {
            // The reading as the data file writes it: that is what comes back, and what
            // tells Celsius from Fahrenheit after a load.
            const std::string written = TwoDecimals(day.value);
            double carried = day.value;
            ReadDecimal(written, carried);
            const bool fahrenheit = carried > FahrenheitAbove;
            fields[ReadingField] = fahrenheit ? TwoDecimals(Celsius(carried)) : written;
            fields[ReadingExcludeField] = "false";
            if (fahrenheit) fields[ReadingNoteField] = written + std::string(FahrenheitMark);
        }
        if (IsDayType(day.type)) AppendNumberedLine(note, DayTypeLine, day.type);
        if (day.start) {
            fields[BleedingField] = std::string(StartBleeding);  // not from the view: g++ 12 -O3 warns falsely
            fields[BleedingExcludeField] = "false";
            if (!note.empty()) note += '\n';
            note += StartLine;
        }
        if (first && names) AppendNames(note);
        first = false;
        fields[NoteField] = note;
        AppendRow(text, fields);
    }
    // Descriptions without a single day still travel, on a row of today's date.
    if (first && names) {
        CalendarDay today;
        GetToday(today.Day, today.Month, today.Year);
        std::vector<std::string> fields = row(IsoDate(today));
        std::string note;
        AppendNames(note);
        fields[NoteField] = note;
        AppendRow(text, fields);
    }
    if (rows != nullptr) *rows = count;
    return text;
}
}  // namespace

std::string CsvRecordsText(int* rows) {
    std::vector<CsvDay> days;
    ForEachCell([&](Int16 day, Int16 column) {
        CsvDay csvDay;
        csvDay.start = IsTaggedStart(day, column);
        csvDay.value = Data.Temperature(day, column);
        csvDay.reading = !csvDay.start && InFileReadingRange(csvDay.value);
        csvDay.type = Data.DayType(day, column);
        if (!csvDay.start && !csvDay.reading && !IsDayType(csvDay.type)) return;
        csvDay.date.Day = day;
        MonthOf(column, csvDay.date.Month, csvDay.date.Year);
        days.push_back(csvDay);
    });
    return CsvTextOfDays(days, rows);
}

std::string CsvHistoryText(int* rows) {
    const RecordsHistory history = HistoryOfRecords();
    // By day: a day's start, its first reading and its first day type, as a load keeps
    // them; a start day takes no reading.
    std::map<long, CsvDay> days;
    auto dayOf = [&](const CalendarDay& date) -> CsvDay& {
        CsvDay& day = days[DayNumber(date)];
        day.date = date;
        return day;
    };
    for (const CalendarDay& start : history.starts) dayOf(start).start = true;
    for (const DatedReading& reading : history.readings) {
        CsvDay& day = dayOf(reading.date);
        if (day.start || day.reading || !InFileReadingRange(reading.value)) continue;
        day.reading = true;
        day.value = reading.value;
    }
    for (const DatedDayType& type : history.dayTypes) {
        CsvDay& day = dayOf(type.date);
        if (!IsDayType(day.type)) day.type = type.type;
    }
    std::vector<CsvDay> ordered;
    for (const auto& [number, day] : days)
        if (day.start || day.reading || IsDayType(day.type)) ordered.push_back(day);
    return CsvTextOfDays(ordered, rows);
}

// Replaces the store's contents whatever the outcome. An empty types selects Lunavue's own note
// lines; otherwise its order gives the day types, the first entry being type 1.
CsvImport ReadCsvRecords(std::string_view text, const std::vector<CsvTypeColumn>& types) {
    CsvImporter importer(text, types);
    return importer.Run();
}
