// The CSV of drip both ways: fields as RFC 4180 has them, the records they carry, and
// the round trip back to the same data file.
#include "records/drip_csv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "core/walks.h"
#include "records/csv_fields.h"
#include "records/record_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/store_day.h"
#include "tests/support/window_text.h"

namespace {
using Fields = std::vector<std::string>;

// ---------------------------------------------------------------- fields

struct ReadRecord {
    // The line the record begins on, counted from 1. It runs ahead of the record's number once a
    // quoted field holds line ends.
    long line;
    Fields fields;
};

// Reads until Next returns false, which it does at the end of the text and at a fault alike, so a
// caller has to look at Error() to know which it was. Each record is copied out because the same
// CsvRecord is filled again.
std::vector<ReadRecord> AllRecords(CsvReader& reader) {
    std::vector<ReadRecord> records;
    CsvRecord record;
    while (reader.Next(record)) records.push_back({record.line, record.fields});
    return records;
}

TEST(CsvFields, RecordsAndTheirLinesAreReadAsRfc4180HasThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ReadRecord> records;
    } cases[] = {
        {"plain, LF", "a,b,c\nd,e,f\n", {{1, {"a", "b", "c"}}, {2, {"d", "e", "f"}}}},
        {"CRLF and no line end at the end", "a,b\r\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"a lone CR ends a line", "a\rb\n", {{1, {"a"}}, {2, {"b"}}}},
        {"empty fields", ",a,,\n", {{1, {"", "a", "", ""}}}},
        {"a blank line is one empty field", "a\n\nb\n", {{1, {"a"}}, {2, {""}}, {3, {"b"}}}},
        {"a quoted comma", "x,\"b,c\",d\n", {{1, {"x", "b,c", "d"}}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\n", {{1, {"say \"hi\"", ""}}}},
        {"line ends inside quotes count as lines",
         "\"two\nlines\",x\r\n\"and\r\nthree\"\nnext\n",
         {{1, {"two\nlines", "x"}}, {3, {"and\r\nthree"}}, {5, {"next"}}}},
        {"a quote inside an unquoted field stays", "say \"\"hi\"\",b\n", {{1, {"say \"\"hi\"\"", "b"}}}},
        {"blanks after a closing quote", "\"a\"  ,b\n", {{1, {"a", "b"}}}},
        {"a byte order mark is no part of the text",
         "\xEF\xBB\xBF"
         "date,x\n",
         {{1, {"date", "x"}}}},
        {"text beyond ASCII is text", "caf\xC3\xA9,\xE2\x82\xAC\n", {{1, {"caf\xC3\xA9", "\xE2\x82\xAC"}}}},
        {"tabs are text", "a\tb,c\n", {{1, {"a\tb", "c"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader reader(c.text);
        std::vector<ReadRecord> records = AllRecords(reader);
        // Tells a text read to its end from one that stopped early with the same records.
        EXPECT_EQ(reader.Error(), CsvFieldsError::None);
        // An ASSERT, so that the loop below can index both lists by the same i.
        ASSERT_EQ(records.size(), c.records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << "record " << i;
            EXPECT_EQ(records[i].fields, c.records[i].fields) << "record " << i;
        }
    }
}

TEST(CsvFields, BrokenTextStopsAtTheLineOfTheFault) {
    struct Case {
        const char* name;
        std::string text;
        size_t recordsBefore;
        CsvFieldsError error;
        long line;
        unsigned char byte;
    } cases[] = {
        {"a quote left open names the line it opened on", "a\nb,\"open\nstill\nopen", 1, CsvFieldsError::QuoteOpen, 2,
         0},
        {"text after a closing quote", "a\n\"q\"x,b\n", 1, CsvFieldsError::TextAfterQuote, 2, 0},
        {"a control character", "a\nb\x01,c\n", 1, CsvFieldsError::NotText, 2, 0x01},
        {"a zero byte inside quotes, after quoted lines", "\"x\ny\"\n\"z", 1, CsvFieldsError::NotText, 3, 0},
        {"DEL", "a,\x7F\n", 0, CsvFieldsError::NotText, 1, 0x7F},
    };
    // The zero byte needs its place spelled out: a literal would end the string.
    cases[3].text = std::string("\"x\ny\"\n\"z\0\"", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader reader(c.text);
        std::vector<ReadRecord> records = AllRecords(reader);
        // The record that holds the fault is not handed out, not even the fields read before it.
        EXPECT_EQ(records.size(), c.recordsBefore);
        EXPECT_EQ(reader.Error(), c.error);
        EXPECT_EQ(reader.ErrorLine(), c.line);
        // The byte means something for NotText alone; in the other entries the 0 is just a filler.
        if (c.error == CsvFieldsError::NotText) {
            EXPECT_EQ(reader.ErrorByte(), c.byte);
        }
        CsvRecord more;
        EXPECT_FALSE(reader.Next(more)) << "nothing is read after a fault";
    }
}

// Checks each field's written form by itself, then puts all ten into one row and reads them back
// together, so that a field that is badly quoted would also upset its neighbours.
TEST(CsvFields, AWrittenFieldIsQuotedWhereNeededAndReadsBackAsItWas) {
    struct Case {
        std::string value;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"36.50", "36.50"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" leading", "\" leading\""},
        {"trailing ", "\"trailing \""},
        {"in side", "in side"},
    };
    std::string row;
    Fields values;
    for (const Case& c : cases) {
        EXPECT_EQ(CsvField(c.value), c.written) << c.value;
        // Two appends, not "," + field: g++ 12 at -O3 warns of a false overlap there.
        if (!row.empty() || !values.empty()) row += ',';
        // The comma goes before every field but the first. Looking at values as well as row keeps
        // that right even if the first value were empty, when row would still be empty at the
        // second field.
        row += CsvField(c.value);
        values.push_back(c.value);
    }
    row += "\r\n";
    CsvReader reader(row);
    CsvRecord record;
    // A single Next must give the whole row: the LF and the CR inside quoted fields may not end
    // the record, only the CRLF added last.
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.fields, values);
}

// ---------------------------------------------------------------- records

class DripCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(24, 12, 2026);  // the window runs from January 2025 to December 2026
    }

    static std::string Sample() { return FileBytes(SAMPLES_DIR "/SAMPLE.DAT"); }

    // The store holds the sample; a failed import must leave none of it.
    static void FillWithSample() { ASSERT_EQ(ReadRecordsText(Sample()).outcome, LoadOutcome::Clean); }

    // Looks at the three flags and also at every cell and description, since a value left in a
    // cell whose flag is down would otherwise go unseen.
    static bool StoreEmpty() {
        bool empty = !Data.HaveCycleData && !Data.HaveTemperatures && !Data.HaveDayTypes;
        ForEachCell([&](Int16 day, Int16 column) {
            if (Data.CycleStart(day, column) != 0 || Data.Temperature(day, column) != 0.0 ||
                Data.DayType(day, column) != 0)
                empty = false;
        });
        // Descriptions are numbered from 1, like the day types they belong to.
        for (Int16 i = 1; i <= DayTypeCount; ++i) empty = empty && Data.Description[i].Empty();
        return empty;
    }

    // The dates come in the order ForEachTaggedStart walks the store. The tests compare them with
    // lists running from oldest to newest, whatever the order of the rows in the CSV.
    static std::vector<std::string> StartDates() {
        std::vector<std::string> dates;
        ForEachTaggedStart([&](Int16 day, Int16 column) { dates.push_back(Date(day, column)); });
        return dates;
    }

    // Turns a cell back into its date: the row is the day of the month, and MonthOf fills in month
    // and year from the column.
    static std::string Date(Int16 day, Int16 column) {
        CalendarDay date;
        date.Day = day;
        MonthOf(column, date.Month, date.Year);
        return IsoDate(date);
    }

    // The cell of an ISO date of the window.
    static void Cell(const char* iso, Int16& day, Int16& column) {
        // A failed ASSERT leaves this helper only, not the test that called it, and day and column
        // may then be unset or still as the caller had them.
        CalendarDay date;
        ASSERT_TRUE(ParseIsoDate(iso, date)) << iso;
        day = date.Day;
        column = ColumnOf(date.Month, date.Year);
        ASSERT_GE(column, 1) << iso;
        ASSERT_LE(column, WindowColumns) << iso;
    }
    static double ReadingOn(const char* iso) {
        // Starting at 0 lets a date that could not be parsed be noticed below: column is still 0
        // and the result is -1, which no expectation uses.
        Int16 day = 0, column = 0;
        Cell(iso, day, column);
        return column == 0 ? -1 : Data.Temperature(day, column);
    }
    static Int16 TypeOn(const char* iso) {
        Int16 day = 0, column = 0;
        Cell(iso, day, column);
        return column == 0 ? -1 : Data.DayType(day, column);
    }
    // A start takes up the temperature cell of its day too: StartDayMark stands there in place of
    // a reading. Calling Reading for the same date afterwards would overwrite the mark.
    static void Start(const char* iso) {
        Int16 day, column;
        Cell(iso, day, column);
        Data.CycleStart(day, column) = 1;
        Data.Temperature(day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    // Puts the value straight into the store without the checks an import makes, so a test can
    // store readings the import would leave out. The flag has to be raised with it.
    static void Reading(const char* iso, double value) {
        Int16 day, column;
        Cell(iso, day, column);
        Data.Temperature(day, column) = value;
        Data.HaveTemperatures = true;
    }
    static void Type(const char* iso, Int16 type) {
        Int16 day, column;
        Cell(iso, day, column);
        Data.DayType(day, column) = type;
        Data.HaveDayTypes = true;
    }

    // The fields of the export's row for a date, by column name.
    static std::string ExportedField(const std::string& csv, const std::string& date, const std::string& column) {
        // Reads the export through CsvReader rather than searching the text, so that notes with
        // commas, quotes and line ends come back as they were. The date must be the first column,
        // as rows are found by fields[0].
        CsvReader reader(csv);
        CsvRecord header, record;
        EXPECT_TRUE(reader.Next(header));
        size_t index = 0;
        while (index < header.fields.size() && header.fields[index] != column) ++index;
        // When the column is missing, index equals the number of header fields; the length check
        // in the loop below then keeps it from being used on a row of that width.
        EXPECT_LT(index, header.fields.size()) << column;
        while (reader.Next(record))
            if (record.fields[0] == date && index < record.fields.size()) return record.fields[index];
        // A date without a row fails here, so a test that expects an empty field cannot pass by
        // the empty string returned next.
        ADD_FAILURE() << "no row for " << date;
        return {};
    }
};

TEST_F(DripCsvTest, EachBadFileIsRefusedWithItsLineAndNothingStays) {
    std::mt19937 random(20261224);
    std::string noise(4096, '\0');
    for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);

    // The line counts every physical line from 1, blank ones before the header and those inside
    // quotes included: in the case of the two-line note, the header is 1, the note covers 2 and 3,
    // and the bad date stands on 5. Column and value are filled when one field is to blame and
    // empty otherwise. Only the case of the missing type column sets types.
    struct Case {
        const char* name;
        std::string text;
        CsvFault fault;
        long line;
        std::string column;
        std::string value;
        std::vector<CsvTypeColumn> types = {};
    } cases[] = {
        {"an empty file", "", CsvFault::Empty, 1, "", ""},
        {"blank lines only", "\r\n\n\r\n", CsvFault::Empty, 1, "", ""},
        {"a byte order mark only", "\xEF\xBB\xBF", CsvFault::Empty, 1, "", ""},
        {"random bytes", noise, CsvFault::NotText, 1, "", ""},
        {"no date column", "temperature.value,bleeding.value\n36.50,2\n", CsvFault::NoDateColumn, 1, "", ""},
        {"no date column in a header after blank lines", "\n\nday,bleeding.value\n", CsvFault::NoDateColumn, 3, "", ""},
        {"a column twice", "date,bleeding.value,bleeding.value\n", CsvFault::ColumnTwice, 1, "bleeding.value", ""},
        {"a type column the header lacks",
         "date,pain.cramps\n2026-03-01,true\n",
         CsvFault::NoTypeColumn,
         1,
         "mood.sad",
         "",
         {{"pain.cramps", "CRAMPS"}, {"mood.sad", "SAD"}}},
        {"a day that does not exist", "date,bleeding.value\n2026-03-01,1\n2025-02-30,1\n", CsvFault::NotADate, 3,
         "date", "2025-02-30"},
        {"a month that does not exist", "date\n2026-13-01\n", CsvFault::NotADate, 2, "date", "2026-13-01"},
        {"a date not written YYYY-MM-DD", "date\n03/01/2026\n", CsvFault::NotADate, 2, "date", "03/01/2026"},
        {"a row without its date", "date,bleeding.value\n,2\n", CsvFault::NoDate, 2, "", ""},
        {"a reading with a decimal comma", "date,temperature.value\n2026-03-01,\"36,6\"\n", CsvFault::ReadingNotNumber,
         2, "temperature.value", "36,6"},
        {"a reading in words", "date,temperature.value\n2026-03-01,warm\n", CsvFault::ReadingNotNumber, 2,
         "temperature.value", "warm"},
        {"a reading with an exponent", "date,temperature.value\n2026-03-01,3.65e1\n", CsvFault::ReadingNotNumber, 2,
         "temperature.value", "3.65e1"},
        {"bleeding above 3", "date,bleeding.value\n2026-03-01,4\n", CsvFault::BleedingNotLevel, 2, "bleeding.value",
         "4"},
        {"bleeding below 0", "date,bleeding.value\n2026-03-01,-1\n", CsvFault::BleedingNotLevel, 2, "bleeding.value",
         "-1"},
        {"bleeding not a whole number", "date,bleeding.value\n2026-03-01,1.0\n", CsvFault::BleedingNotLevel, 2,
         "bleeding.value", "1.0"},
        {"an excluded day's bleeding is checked too", "date,bleeding.value,bleeding.exclude\n2026-03-01,9,true\n",
         CsvFault::BleedingNotLevel, 2, "bleeding.value", "9"},
        {"a flag neither true nor false", "date,bleeding.value,bleeding.exclude\n2026-03-01,1,yes\n",
         CsvFault::FlagNotTrueFalse, 2, "bleeding.exclude", "yes"},
        {"a quote left open", "date,note.value\n2026-03-01,fine\n2026-03-02,\"never\nclosed\n", CsvFault::QuoteOpen, 3,
         "", ""},
        {"text after a closing quote", "date,note.value\n2026-03-01,\"a\"b\n", CsvFault::TextAfterQuote, 2, "", ""},
        {"a control character", "date\n2026-03-01\x07\n", CsvFault::NotText, 2, "", ""},
        {"lines inside quotes are counted", "date,note.value\n2026-03-01,\"two\nlines\"\n2026-03-31,x\n2025-02-30,y",
         CsvFault::NotADate, 5, "date", "2025-02-30"},
        // Rows outside the window are checked like any other.
        {"a bad row before the window", "date,bleeding.value\n2019-05-01,5\n", CsvFault::BleedingNotLevel, 2,
         "bleeding.value", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is filled before every case, so that finding it empty afterwards shows the
        // failed import cleared it, and not that nothing had been there.
        FillWithSample();
        CsvImport result = ReadCsvRecords(c.text, c.types);
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.failure.fault, c.fault);
        EXPECT_EQ(result.failure.line, c.line);
        EXPECT_EQ(result.failure.column, c.column);
        EXPECT_EQ(result.failure.value, c.value);
        EXPECT_TRUE(StoreEmpty());
        // A null pointer means that no rule of the store is broken.
        EXPECT_EQ(StoreInvariantViolation(), nullptr);
    }
}

TEST_F(DripCsvTest, ACycleStartsOnBleedingAfterTwoDaysWithout) {
    // A bleeding day starts a cycle when the two days before it had no bleeding. After 1 March,
    // the 3rd has one dry day before it and stays in the period, while the 4th has two and starts
    // a new one. From 28 February 2026 to 3 March the dry days are 1 and 2 March, so the month's
    // end changes nothing. An excluded day counts as dry, and an empty exclude field as not
    // excluded. The start note overrides all this, even within a period or without bleeding.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> starts;
        // Rows dated after the window are counted here; those before it have their own count.
        long outsideWindow = 0;
        // Kept in the records before the window, not in the store.
        long beforeWindow = 0;
        // Starts, where beforeWindow counts rows: the period of 30 and 31 December 2024 is two
        // rows and one start. The bleeding of 1 January 2025 continues it, so the window itself
        // gets no start.
        std::vector<std::string> startsBefore = {};
    } cases[] = {
        {"days of one period", "date,bleeding.value\n2026-03-01,2\n2026-03-02,3\n2026-03-03,1\n", {"2026-03-01"}},
        {"one day without bleeding stays in the period",
         "date,bleeding.value\n2026-03-01,2\n2026-03-03,1\n",
         {"2026-03-01"}},
        {"two days without bleeding end it",
         "date,bleeding.value\n2026-03-01,2\n2026-03-04,1\n",
         {"2026-03-01", "2026-03-04"}},
        {"newest first, as drip writes",
         "date,bleeding.value\n2026-03-05,1\n2026-03-02,2\n2026-03-01,2\n",
         {"2026-03-01", "2026-03-05"}},
        {"spotting is a bleeding day, as drip counts it",
         "date,bleeding.value\n2026-02-27,0\n2026-02-28,0\n2026-03-01,2\n2026-03-02,0\n2026-03-03,0\n2026-03-04,1\n",
         {"2026-02-27"}},
        {"spotting after two days without starts a cycle",
         "date,bleeding.value\n2026-03-01,2\n2026-03-04,0\n",
         {"2026-03-01", "2026-03-04"}},
        {"an excluded day is no bleeding",
         "date,bleeding.value,bleeding.exclude\n2026-03-01,2,false\n2026-03-02,2,true\n2026-03-04,2,false\n"
         "2026-04-01,2,true\n2026-04-02,1,\n",
         {"2026-03-01", "2026-03-04", "2026-04-02"}},
        {"gaps across the end of a month",
         "date,bleeding.value\n2026-01-30,2\n2026-02-01,1\n2026-02-28,2\n2026-03-03,2\n",
         {"2026-01-30", "2026-02-28", "2026-03-03"}},
        {"columns in any order, unknown ones, CRLF",
         "mood.sad,bleeding.value,my.own,date\r\ntrue,2,x,2026-05-10\r\n,,,2026-05-11\r\nfalse,1,y,2026-05-12\r\n",
         {"2026-05-10"}},
        {"a period that began before the window",
         "date,bleeding.value\n2024-12-30,3\n2024-12-31,2\n2025-01-01,1\n",
         {},
         0,
         2,
         {"2024-12-30"}},
        {"cycles before the window and in it",
         "date,bleeding.value\n2024-11-03,2\n2024-12-01,2\n2025-01-02,2\n",
         {"2025-01-02"},
         0,
         2,
         {"2024-11-03", "2024-12-01"}},
        {"the first bleeding day of the file", "date,bleeding.value\n2025-01-01,1\n", {"2025-01-01"}},
        {"days after the window", "date,bleeding.value\n2026-12-01,1\n2027-01-05,2\n", {"2026-12-01"}, 1},
        {"a note of Lunavue marks a start",
         "date,bleeding.value,note.value\n2026-03-01,2,\n2026-03-02,2,Lunavue cycle start\n"
         "2026-06-01,,\"lunavue cycle start\"\n",
         {"2026-03-01", "2026-03-02", "2026-06-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImport result = ReadCsvRecords(c.text, {});
        ASSERT_FALSE(result.Failed()) << static_cast<int>(result.failure.fault) << " line " << result.failure.line;
        EXPECT_EQ(StartDates(), c.starts);
        // The count covers the starts before the window as well as those tagged in the store.
        EXPECT_EQ(result.starts, static_cast<int>(c.startsBefore.size() + c.starts.size()));
        EXPECT_EQ(result.outsideWindow, c.outsideWindow);
        EXPECT_EQ(result.beforeWindow, c.beforeWindow);
        std::vector<std::string> history;
        for (const CalendarDay& start : HistoryOfRecords().starts) history.push_back(IsoDate(start));
        // The history must hold both groups in one run of dates: first the starts before the
        // window, then those in it.
        std::vector<std::string> all = c.startsBefore;
        all.insert(all.end(), c.starts.begin(), c.starts.end());
        EXPECT_EQ(history, all);
        EXPECT_EQ(LoadedStoreViolation(), nullptr);
    }
}

// Starts taken less than 15 days apart are kept, and each such cycle is given with the
// rows that began and ended it and why each was taken for a start.
TEST_F(DripCsvTest, CyclesUnderFifteenDaysAreGivenWithTheStartsThatMadeThem) {
    struct Short {
        const char* from;
        long fromLine;
        CsvStartCause fromCause;
        const char* to;
        long toLine;
        CsvStartCause toCause;
        int toBleeding;
        long days;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Short> cycles;
    } cases[] = {
        {"spotting mid-cycle after two dry days",
         "date,bleeding.value\n2026-03-01,2\n2026-03-02,2\n2026-03-11,0\n2026-03-29,2\n",
         {{"2026-03-01", 2, CsvStartCause::Bleeding, "2026-03-11", 4, CsvStartCause::Spotting, 0, 10}}},
        {"a note's start the day after a bleeding one",
         "date,bleeding.value,note.value\n2026-03-01,3,\n2026-03-02,,Lunavue cycle start\n",
         {{"2026-03-01", 2, CsvStartCause::Bleeding, "2026-03-02", 3, CsvStartCause::Note, -1, 1}}},
        {"fifteen days apart is a cycle a tag makes",
         "date,bleeding.value\n2026-03-01,2\n2026-03-16,1\n",
         {}},
        {"fourteen days across the window's first day",
         "date,bleeding.value\n2024-12-20,2\n2025-01-03,1\n2025-02-01,2\n",
         {{"2024-12-20", 2, CsvStartCause::Bleeding, "2025-01-03", 3, CsvStartCause::Bleeding, 1, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImport result = ReadCsvRecords(c.text, {});
        ASSERT_FALSE(result.Failed());
        // In the first case one cycle is expected from three starts: 1 to 11 March is 10 days, but
        // 11 to 29 March is 18 and is not listed. The ASSERT also guards the indexing below.
        ASSERT_EQ(result.shortCycles.size(), c.cycles.size());
        for (size_t i = 0; i < c.cycles.size(); ++i) {
            const CsvShortCycle& got = result.shortCycles[i];
            const Short& want = c.cycles[i];
            EXPECT_EQ(IsoDate(got.from.date), want.from);
            EXPECT_EQ(got.from.line, want.fromLine);
            EXPECT_EQ(got.from.cause, want.fromCause);
            EXPECT_EQ(IsoDate(got.to.date), want.to);
            EXPECT_EQ(got.to.line, want.toLine);
            EXPECT_EQ(got.to.cause, want.toCause);
            EXPECT_EQ(got.to.bleeding, want.toBleeding);
            EXPECT_EQ(got.days, want.days);
        }
    }
}

TEST_F(DripCsvTest, ReadingsAreTakenAsTheyStandAndFahrenheitComesBackFromItsNote) {
    // Each case adds a single row to this header, so its line is 2.
    const std::string header = "date,temperature.value,temperature.exclude,temperature.note,bleeding.value\n";
    struct Case {
        const char* name;
        std::string row;  // of 2026-03-10
        // What the day's cell holds after the import: the reading, 0.0 when none was taken, or
        // StartDayMark when the day became a cycle start.
        double stored;
        int readings, fahrenheit;
        // The reason a reading was left out. Bleeding of 2 makes the day a start, so its reading
        // counts under onStarts; 1500 and 0.5 are listed as unread. The 98.10 without a note is
        // left out as well, but under none of these counts.
        long excluded, onStarts, unread;
    } cases[] = {
        {"Celsius", "2026-03-10,36.55,false,,", 36.55, 1, 0, 0, 0, 0},
        {"one decimal", "2026-03-10,36.3,,,", 36.30, 1, 0, 0, 0, 0},
        {"blanks around it", "2026-03-10, 36.40 ,,,", 36.40, 1, 0, 0, 0, 0},
        {"Fahrenheit kept in the note", "2026-03-10,36.90,false,98.42 F,", 98.42, 1, 1, 0, 0, 0},
        {"the note in small letters", "2026-03-10,36.90,false,98.42f,", 98.42, 1, 1, 0, 0, 0},
        {"a note that no longer fits the reading", "2026-03-10,37.50,false,98.42 F,", 37.50, 1, 0, 0, 0, 0},
        {"a note of words", "2026-03-10,36.70,false,\"slept in.\",", 36.70, 1, 0, 0, 0, 0},
        {"excluded", "2026-03-10,36.38,true,,", 0.0, 0, 0, 1, 0, 0},
        {"on a cycle start", "2026-03-10,36.40,false,,2", StartDayMark, 0, 0, 0, 1, 0},
        {"more than a data file holds", "2026-03-10,1500,false,,", 0.0, 0, 0, 0, 0, 1},
        {"not above 1", "2026-03-10,0.5,false,,", 0.0, 0, 0, 0, 0, 1},
        {"Fahrenheit as the value itself: drip's value is Celsius", "2026-03-10,98.10,false,,", 0.0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImport result = ReadCsvRecords(header + c.row + "\n", {});
        ASSERT_FALSE(result.Failed());
        // Compared exactly, without a tolerance. The note's 98.42 F is (98.42 - 32) / 1.8 = 36.90
        // and fits the value, so 98.42 itself is stored, not a figure worked back from 36.90.
        // Beside 37.50 the same note does not fit and the Celsius value stands.
        EXPECT_EQ(ReadingOn("2026-03-10"), c.stored);
        EXPECT_EQ(result.readings, c.readings);
        EXPECT_EQ(result.fahrenheitReadings, c.fahrenheit);
        EXPECT_EQ(result.excludedReadings, c.excluded);
        EXPECT_EQ(result.readingsOnStarts, c.onStarts);
        // Must hold before unread[0] is read below.
        ASSERT_EQ(result.unread.size(), static_cast<size_t>(c.unread));
        if (c.unread > 0) {
            EXPECT_EQ(result.unread[0].line, 2);
            EXPECT_EQ(result.unread[0].problem, CsvRowProblem::ReadingNotCarried);
        }
        EXPECT_EQ(LoadedStoreViolation(), nullptr);
    }
}

TEST_F(DripCsvTest, DayTypesComeFromTheColumnsGivenInTheirOrder) {
    const std::string text =
        "date,pain.cramps,mood.sad,desire.value\n"
        "2026-03-01,true,,\n"
        "2026-03-02,false,TRUE,\n"
        "2026-03-03,,,0\n"         // anything but nothing or "false"
        "2026-03-04,yes,true,2\n"  // several: the first given wins
        "2026-03-05,false,false,\n";
    // The place in this list gives the day type its number, so pain.cramps is type 1, mood.sad 2
    // and desire.value 3. An empty second part leaves the type without a description.
    const std::vector<CsvTypeColumn> types = {{"pain.cramps", "CRAMPS"}, {"mood.sad", "SAD"}, {"desire.value", ""}};
    CsvImport result = ReadCsvRecords(text, types);
    ASSERT_FALSE(result.Failed());
    EXPECT_EQ(TypeOn("2026-03-01"), 1);
    EXPECT_EQ(TypeOn("2026-03-02"), 2);
    EXPECT_EQ(TypeOn("2026-03-03"), 3);
    EXPECT_EQ(TypeOn("2026-03-04"), 1);
    EXPECT_EQ(TypeOn("2026-03-05"), 0);
    // 5 March has "false" in both of its filled columns and gets no type, so four of the five days
    // are typed.
    EXPECT_EQ(result.typedDays, 4);
    // Counts days, not columns: 4 March has two further columns set after the winning one and
    // still counts once.
    EXPECT_EQ(result.secondTypes, 1);
    // This list is indexed from 0, so type 1 is at [0]; it has 1 and 4 March. The three counts add
    // up to typedDays.
    EXPECT_EQ(result.daysOfType[0], 2);
    EXPECT_EQ(result.daysOfType[1], 1);
    EXPECT_EQ(result.daysOfType[2], 1);
    // Set when the types come from Lunavue's own notes, as in the round trip of the sample; here
    // they come from the columns asked for.
    EXPECT_FALSE(result.lunavueTypes);
    EXPECT_EQ(Data.Description[1].View(), "CRAMPS");
    EXPECT_EQ(Data.Description[2].View(), "SAD");
    EXPECT_TRUE(Data.Description[3].Empty());
    EXPECT_TRUE(Data.Description[4].Empty());
    EXPECT_EQ(LoadedStoreViolation(), nullptr);

    // Without the options, drip's own columns give no types.
    result = ReadCsvRecords(text, {});
    ASSERT_FALSE(result.Failed());
    EXPECT_EQ(result.typedDays, 0);
    // The second import replaces what the first one stored, so the types of the first must be
    // gone, flag included.
    EXPECT_FALSE(Data.HaveDayTypes);
}

// A header as wide as a spreadsheet's export can make it: every column is still found by
// its name wherever it stands, columns without a name may repeat, a named one may not.
TEST_F(DripCsvTest, AHeaderOfManyColumnsFindsEachByNameAndRefusesOneTwice) {
    // About two thirds of these columns have a name. Comparing each name with every other would
    // take close to nine billion comparisons, so a slow search for repeated names would be felt
    // here.
    constexpr size_t Width = 200000;
    std::vector<std::string> header(Width);
    for (size_t i = 0; i < Width; ++i)
        if (i % 3 != 0) header[i] = 'x', header[i] += std::to_string(i);  // every third has no name
    // The needed columns stand second, just past the middle and in the last two places, with the
    // date at the very end, so nothing may rely on the date coming first.
    const size_t reading = 1, bleeding = Width / 2 + 1, type = Width - 2, date = Width - 1;
    header[reading] = "temperature.value";
    header[bleeding] = "bleeding.value";
    header[type] = "pain.cramps";
    header[date] = "date";
    std::vector<std::string> first(Width), second(Width);
    first[date] = "2026-03-01";
    first[bleeding] = "2";
    first[type] = "true";
    // Four days after the start, because a reading on either of the two days after a start would
    // be left out.
    second[date] = "2026-03-05";
    second[reading] = "36.55";
    // Joins the fields with commas and ends the row with CRLF. Nothing is quoted, which suits
    // these values, as none holds a comma, a quote or a line end.
    auto line = [](const std::vector<std::string>& fields) {
        std::string text;
        for (size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "," : "") + fields[i];
        return text + "\r\n";
    };
    const std::vector<CsvTypeColumn> types = {{"pain.cramps", "CRAMPS"}};

    CsvImport result = ReadCsvRecords(line(header) + line(first) + line(second), types);
    ASSERT_FALSE(result.Failed()) << static_cast<int>(result.failure.fault) << " " << result.failure.column;
    EXPECT_EQ(StartDates(), std::vector<std::string>{"2026-03-01"});
    EXPECT_EQ(TypeOn("2026-03-01"), 1);
    EXPECT_DOUBLE_EQ(ReadingOn("2026-03-05"), 36.55);
    EXPECT_EQ(LoadedStoreViolation(), nullptr);

    // The loop above already named index 2 "x2", since 2 is not divisible by 3. The two stand
    // almost 200000 columns apart, and neither is a column the import uses, yet the repeat is
    // refused.
    header[Width - 3] = "x2";  // the name of the third column, far from it
    result = ReadCsvRecords(line(header) + line(first), types);
    EXPECT_EQ(result.failure.fault, CsvFault::ColumnTwice);
    EXPECT_EQ(result.failure.column, "x2");
    EXPECT_EQ(result.failure.line, 1);
}

TEST_F(DripCsvTest, RowsThatCannotBeReadAreListedByLineAndTheRestIsTaken) {
    const std::string text =
        "date,temperature.value,bleeding.value\n"
        "2026-03-01,,2\n"
        "2026-03-05,36.40,,surplus\n"  // line 3: one field too many
        "2026-03-06,36.50,\n"
        "2026-03-01,36.90,\n"  // line 5: the date again
        "2026-03-07,2000,\n";  // line 6: the reading only
    CsvImport result = ReadCsvRecords(text, {});
    ASSERT_FALSE(result.Failed());
    // The entries come in the order of their lines. The ASSERT keeps the three lookups below
    // inside the list.
    ASSERT_EQ(result.unread.size(), 3u);
    EXPECT_EQ(result.unread[0].line, 3);
    EXPECT_EQ(result.unread[0].problem, CsvRowProblem::MoreFields);
    EXPECT_EQ(result.unread[1].line, 5);
    EXPECT_EQ(result.unread[1].problem, CsvRowProblem::SecondRow);
    EXPECT_EQ(result.unread[1].value, "2026-03-01");
    EXPECT_EQ(result.unread[2].line, 6);
    EXPECT_EQ(result.unread[2].problem, CsvRowProblem::ReadingNotCarried);
    EXPECT_EQ(result.unread[2].value, "2000");
    // Counts every row below the header, also those listed as unread.
    EXPECT_EQ(result.rows, 5);
    // The first row of a date is the one kept; a row with a surplus field is not read.
    EXPECT_EQ(StartDates(), (std::vector<std::string>{"2026-03-01"}));
    EXPECT_EQ(ReadingOn("2026-03-05"), 0.0);
    EXPECT_EQ(ReadingOn("2026-03-06"), 36.50);
    EXPECT_EQ(ReadingOn("2026-03-07"), 0.0);
    EXPECT_EQ(result.readings, 1);
    EXPECT_EQ(LoadedStoreViolation(), nullptr);
}

// The export read back gives the same data file, whatever part of the sample the
// window holds on the day.
TEST_F(DripCsvTest, TheSampleComesBackByteForByte) {
    // Each date moves the window over the sample, so that it holds a different part of it.
    struct Today {
        Int16 day, month, year;
    } days[] = {{24, 12, 2026}, {1, 1, 2027}, {15, 6, 2027}, {10, 3, 2026}};
    const std::string sample = Sample();
    for (const Today& today : days) {
        SCOPED_TRACE(std::to_string(today.day) + "." + std::to_string(today.month) + "." + std::to_string(today.year));
        SetStoreDay(today.day, today.month, today.year);
        // Clean is not asked for, since a window that does not cover the whole sample may make the
        // load end otherwise; it is enough that the text is taken for a data file.
        ASSERT_NE(ReadRecordsText(sample).outcome, LoadOutcome::NotDataFile);
        // The expected text, the starts and the CSV must all be taken before the store is reset,
        // as they are read from it.
        const std::string expected = WindowOnlyText();
        const int starts = TaggedStartCount();
        int rows = 0;
        const std::string csv = CsvRecordsText(&rows);
        ASSERT_GT(rows, 0);
        // Empties the store so that whatever is compared below can only have come through the CSV.
        ResetStore();
        CsvImport result = ReadCsvRecords(csv, {});
        ASSERT_FALSE(result.Failed());
        EXPECT_EQ(result.rows, rows);
        EXPECT_EQ(result.starts, starts);
        EXPECT_TRUE(result.lunavueTypes);
        // None of these counts can be negative, so a sum of 0 means each of them is 0: the import
        // had nothing to leave out.
        EXPECT_EQ(result.outsideWindow + result.excludedReadings + result.readingsOnStarts + result.secondTypes, 0);
        EXPECT_TRUE(result.unread.empty());
        EXPECT_EQ(LoadedStoreViolation(), nullptr);
        EXPECT_EQ(RecordsText(), expected);
        // On 24 December 2026 the window holds the whole sample, so the text must match the file
        // itself and not just the part in the window.
        if (today.year == 2026 && today.month == 12) {
            EXPECT_EQ(RecordsText(), sample);
        }
    }
}

TEST_F(DripCsvTest, TheExportShowsDripStartsCelsiusAndTheDescriptions) {
    FillWithSample();
    const std::string csv = CsvRecordsText();
    std::string header(DripColumns[0]);
    for (int i = 1; i < DripColumnCount; ++i) header += std::string(",") + DripColumns[i];
    // The two extra characters are the CRLF, which shows that the header ends there and has no
    // further column.
    EXPECT_EQ(csv.substr(0, header.size() + 2), header + "\r\n");
    EXPECT_EQ(DripColumnCount, 49);
    // The first start of the sample and the day after it.
    EXPECT_EQ(ExportedField(csv, "2025-01-06", "bleeding.value"), "2");
    EXPECT_EQ(ExportedField(csv, "2025-01-06", "bleeding.exclude"), "false");
    // The start's row also carries the names of all five day types, a line for each, so they
    // travel with the records. The first line is what marks the day as a start when the file is
    // read back.
    EXPECT_EQ(ExportedField(csv, "2025-01-06", "note.value"),
              "Lunavue cycle start\n"
              "Lunavue name of day type 1: CRAMPS\n"
              "Lunavue name of day type 2: OVULATION PAIN\n"
              "Lunavue name of day type 3: PMS\n"
              "Lunavue name of day type 4: HEADACHE\n"
              "Lunavue name of day type 5: FELT GOOD");
    // Lunavue keeps starts, not bleeding days, so the day after a start is exported without a
    // bleeding value.
    EXPECT_EQ(ExportedField(csv, "2025-01-07", "bleeding.value"), "");
    EXPECT_EQ(ExportedField(csv, "2025-01-07", "note.value"), "Lunavue day type 1: CRAMPS");
    EXPECT_EQ(ExportedField(csv, "2025-01-09", "temperature.value"), "36.33");
    EXPECT_EQ(ExportedField(csv, "2025-01-09", "temperature.exclude"), "false");
    // A Celsius reading needs no note; only a Fahrenheit one keeps its original figure there.
    EXPECT_EQ(ExportedField(csv, "2025-01-09", "temperature.note"), "");
}

// Fahrenheit, starts closer than any plausible cycle, and descriptions that need
// quoting, blanks at their ends, one left empty and one no day uses. Of the readings,
// those the entry would not take stay behind: the two days after the start of 4 March,
// and 999.99 and 1.01, which are no body temperature.
TEST_F(DripCsvTest, FahrenheitAndOddRecordsComeBackByteForByte) {
    Start("2026-03-01");
    // 1 and 2 March are neighbouring days and by bleeding alone would be one period. The start
    // notes in the export are what bring all four starts back.
    Start("2026-03-02");
    Start("2026-03-04");
    Start("2026-04-01");
    Reading("2026-03-05", 36.45);
    Reading("2026-03-06", 98.42);
    Reading("2026-03-07", 40.01);
    Reading("2026-03-08", 40.00);
    Reading("2026-03-09", 999.99);
    Reading("2026-03-10", 1.01);
    Type("2026-03-01", 1);
    // Type 2 gets no description below, so its note must end right after the colon and still be
    // read back as type 2.
    Type("2026-03-06", 2);
    Type("2026-03-11", 3);
    Type("2026-03-12", 4);
    Data.Description[1].Assign("CRAMPS");
    Data.Description[3].Assign("A, \"QUOTED\" ONE");
    Data.Description[4].Assign(" BLANKS AROUND ");
    Data.Description[5].Assign("NO DAY HAS IT");
    // Through the data file first, so that the store is what a load gives.
    ASSERT_EQ(ReadRecordsText(RecordsText()).outcome, LoadOutcome::Clean);
    const std::string csv = CsvRecordsText();
    // Order matters: the CSV above was written with these four readings in it, so the import has
    // them to leave out. They are cleared here so that the expected text holds what should remain.
    for (const char* left : {"2026-03-05", "2026-03-06", "2026-03-09", "2026-03-10"}) Reading(left, 0.0);
    const std::string expected = WindowOnlyText();

    EXPECT_EQ(ExportedField(csv, "2026-03-06", "temperature.value"), "36.90");
    EXPECT_EQ(ExportedField(csv, "2026-03-06", "temperature.note"), "98.42 F");
    // Anything above 40 is Fahrenheit, so 40.01 goes out as (40.01 - 32) / 1.8 = 4.45 with the
    // original in the note. 40.00 is still Celsius and goes out unchanged, without a note.
    EXPECT_EQ(ExportedField(csv, "2026-03-07", "temperature.value"), "4.45");
    EXPECT_EQ(ExportedField(csv, "2026-03-07", "temperature.note"), "40.01 F");
    EXPECT_EQ(ExportedField(csv, "2026-03-08", "temperature.value"), "40.00");
    EXPECT_EQ(ExportedField(csv, "2026-03-08", "temperature.note"), "");
    EXPECT_EQ(ExportedField(csv, "2026-03-06", "note.value"), "Lunavue day type 2:");
    EXPECT_EQ(ExportedField(csv, "2026-03-11", "note.value"), "Lunavue day type 3: A, \"QUOTED\" ONE");

    ResetStore();
    CsvImport result = ReadCsvRecords(csv, {});
    ASSERT_FALSE(result.Failed());
    EXPECT_EQ(result.starts, 4);
    // The readings of 7 and 8 March, 40.01 and 40.00. The 98.42 is among those left out, which is
    // why only one Fahrenheit reading is counted.
    EXPECT_EQ(result.readings, 2);
    EXPECT_EQ(result.fahrenheitReadings, 1);  // 40.01
    EXPECT_EQ(result.readingsOnDaysWithout, 2);
    EXPECT_EQ(result.refusedReadings, 2);
    EXPECT_EQ(ReadingOn("2026-03-06"), 0.0);
    EXPECT_EQ(LoadedStoreViolation(), nullptr);
    EXPECT_EQ(RecordsText(), expected);
}

// A data file may hold readings with more decimals than it writes; the export carries
// each as the data file writes it, so that it is taken on both sides of 40 alike.
TEST_F(DripCsvTest, ReadingsWithMoreDecimalsComeBackAsTheDataFileWritesThem) {
    // 40.004 is above 40 but is written as 40.00, which is Celsius, while 40.006 becomes 40.01 and
    // is Fahrenheit. The export has to choose the unit from the rounded figure, or it would
    // disagree with the data file. Values such as 98.555 sit between two roundings, so the
    // expected text is taken from RecordsText and not spelled out.
    const double readings[] = {98.555, 98.545, 40.004, 40.006, 36.555, 104.449};
    const char* const dates[] = {"2026-05-01", "2026-05-02", "2026-05-03", "2026-05-04", "2026-05-05", "2026-05-06"};
    for (int i = 0; i < 6; ++i) Reading(dates[i], readings[i]);
    const std::string expected = RecordsText();
    const std::string csv = CsvRecordsText();
    ResetStore();
    ASSERT_FALSE(ReadCsvRecords(csv, {}).Failed());
    EXPECT_EQ(RecordsText(), expected);
}

TEST_F(DripCsvTest, DescriptionsWithoutADayTravelOnARowOfToday) {
    Data.Description[2].Assign("ONLY NAMES");
    const std::string expected = RecordsText();
    int rows = 0;
    const std::string csv = CsvRecordsText(&rows);
    // No day has a record, yet the description must not be lost, so one row is made for the
    // store's day, 24 December 2026. It lists the empty names too, which keeps type 2 at its
    // number.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(ExportedField(csv, "2026-12-24", "note.value"),
              "Lunavue name of day type 1:\n"
              "Lunavue name of day type 2: ONLY NAMES\n"
              "Lunavue name of day type 3:\n"
              "Lunavue name of day type 4:\n"
              "Lunavue name of day type 5:");
    ResetStore();
    ASSERT_FALSE(ReadCsvRecords(csv, {}).Failed());
    EXPECT_EQ(RecordsText(), expected);

    // Nothing at all: the header alone, and an empty data file again.
    ResetStore();
    const std::string empty = RecordsText();
    const std::string header = CsvRecordsText(&rows);
    // A header without rows is a valid file with no records, unlike an empty text, which is
    // refused.
    EXPECT_EQ(rows, 0);
    CsvImport result = ReadCsvRecords(header, {});
    ASSERT_FALSE(result.Failed());
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(RecordsText(), empty);
}

// Spotting that begins a period, a fever, a reading below any body temperature and
// readings on the days after a start: what the entry would not take is left out, each
// for its reason, and 40.0 itself stays Celsius.
TEST_F(DripCsvTest, ReadingsTheEntryWouldNotTakeAreLeftOutByReason) {
    const std::string text = FileBytes(FIXTURES_DIR "/drip_fever.csv");
    // Stops with a clear failure when the fixture yields no text, before an import error could
    // hide the cause.
    ASSERT_FALSE(text.empty());
    CsvImport result = ReadCsvRecords(text, {});
    ASSERT_FALSE(result.Failed()) << static_cast<int>(result.failure.fault) << " line " << result.failure.line;
    EXPECT_EQ(result.rows, 12);
    // 30 October spots, 1 November bleeds one day later: one period. The excluded
    // spotting of 27 November is none, so 28 November starts the next.
    EXPECT_EQ(StartDates(), (std::vector<std::string>{"2026-10-30", "2026-11-28"}));
    // What each date's cell must hold, with 0.0 where the reading was left out. 29 November is the
    // day after the second start.
    struct Day {
        const char* date;
        double stored;
    } days[] = {
        {"2026-10-31", 0.0},                         // the first day after a start
        {"2026-11-01", 0.0},                         // the second
        {"2026-11-02", 36.40},                       // the third asks a reading again
        {"2026-11-10", 36.45}, {"2026-11-12", 0.0},  // 34.1: no body temperature
        {"2026-11-16", 0.0},                         // 40.2 °C would read as Fahrenheit
        {"2026-11-20", 36.80}, {"2026-11-21", 40.00}, {"2026-11-29", 0.0},
    };
    for (const Day& d : days) EXPECT_EQ(ReadingOn(d.date), d.stored) << d.date;
    // The four are 36.40, 36.45, 36.80 and 40.00. Together with the readings left out below, each
    // counted under one reason, they make ten.
    EXPECT_EQ(result.readings, 4);
    EXPECT_EQ(result.readingsOnStarts, 1);
    EXPECT_EQ(result.readingsOnDaysWithout, 3);
    EXPECT_EQ(result.feverReadings, 1);
    EXPECT_EQ(result.refusedReadings, 1);
    // 40.00 lies on the limit and is still Celsius. A stored 40.2 would be taken for Fahrenheit
    // later, so it is left out as a fever reading instead.
    EXPECT_EQ(result.fahrenheitReadings, 0);
    EXPECT_TRUE(result.unread.empty());
    EXPECT_EQ(LoadedStoreViolation(), nullptr);
}

// A file written by hand from drip's documented columns, the way drip writes them:
// newest first, LF, no line end at the end, notes in small letters.
TEST_F(DripCsvTest, AFileOfDripGivesItsStartsReadingsAndChosenTypes) {
    const std::string text = FileBytes(FIXTURES_DIR "/drip_export.csv");
    ASSERT_FALSE(text.empty());
    // The list gives cramps the number 1 and sadness 2; the other symptom columns of the file are
    // not asked for and give no type.
    CsvImport result = ReadCsvRecords(text, {{"pain.cramps", "CRAMPS"}, {"mood.sad", "MOOD SAD"}});
    ASSERT_FALSE(result.Failed()) << static_cast<int>(result.failure.fault) << " line " << result.failure.line;
    EXPECT_EQ(result.rows, 25);
    // The spotting of 29 September begins the period of 1 October, as in drip.
    EXPECT_EQ(StartDates(),
              (std::vector<std::string>{"2026-09-03", "2026-09-29", "2026-10-29", "2026-11-27", "2026-12-20"}));
    // Two rows, counted apart from the five starts above, which are those tagged in the window.
    EXPECT_EQ(result.beforeWindow, 2);  // a period in November 2024, kept before the window
    EXPECT_EQ(result.outsideWindow, 0);
    EXPECT_EQ(result.readings, 4);
    EXPECT_EQ(ReadingOn("2026-09-08"), 36.35);
    EXPECT_EQ(ReadingOn("2026-09-09"), 36.30);
    EXPECT_EQ(ReadingOn("2026-09-10"), 0.0);  // excluded
    EXPECT_EQ(ReadingOn("2026-10-31"), 0.0);  // the second day after the start of 29 October
    EXPECT_EQ(result.readingsOnDaysWithout, 1);
    EXPECT_EQ(result.excludedReadings, 1);
    EXPECT_EQ(result.readingsOnStarts, 1);  // 2026-09-03
    EXPECT_EQ(TypeOn("2026-09-29"), 1);
    EXPECT_EQ(TypeOn("2026-10-01"), 1);
    EXPECT_EQ(TypeOn("2026-10-20"), 2);
    EXPECT_EQ(TypeOn("2026-09-20"), 0);  // ovulation pain was not asked for
    EXPECT_EQ(result.typedDays, 4);
    EXPECT_EQ(result.secondTypes, 1);
    EXPECT_TRUE(result.unread.empty());
    EXPECT_EQ(Data.Description[2].View(), "MOOD SAD");
    EXPECT_EQ(LoadedStoreViolation(), nullptr);
    // The program can work with what came in.
    EXPECT_EQ(BuildCycleLengths(), CycleLengthsPlausible);
    // Five starts enclose four cycles, of 26, 30, 29 and 23 days. The period of November 2024 lies
    // before the window and adds none.
    EXPECT_EQ(Data.CycleCount, 4);
}
}  // namespace
