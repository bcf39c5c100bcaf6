#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/counted_cycles.h"
#include "core/clock.h"
#include "core/store.h"

// The data file's text and the store, both ways. Nothing here touches a file or the
// screen: the caller brings the bytes and takes the text.

// Where the bytes of a data file come from. Read returns the number of bytes it put
// into `into` (at most size), 0 at the end, and a negative number when reading failed.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual long Read(char* into, size_t size) = 0;
};

// A line of the file that names a date or holds a value the records cannot take as
// they are: where it stood, as it stood, and why. The lines kept in the file untouched
// (a date after today, a value no reading has) and those set aside, kept after the
// records (a reading on a cycle start, a day's second reading) are both named.
struct LineNote {
    long number = 0;    // 1 for the file's first line
    std::string text;   // without its line end
    std::string why;    // "its date is after today", "a cycle start takes no reading"
    bool setAside = false;
};

// EndedEarly: the file stops before its last section is complete (cut short); what it
// held up to there is stored. Lines skipped before are counted as well.
enum class LoadOutcome { Clean, LinesSkipped, NotDataFile, ReadFailed, EndedEarly };

struct ReadReport {
    LoadOutcome outcome = LoadOutcome::Clean;
    long skipped = 0;  // lines whose date or value could not be stored
    // For EndedEarly: where the file stops, as words that follow "it ends early, ":
    // "before the day types", "after 3 of 26 cycle starts", "within the temperatures".
    std::string endsEarly;
    // The skipped lines, each named; a save keeps every one of them.
    std::vector<LineNote> notes;
};

// Empties the store and fills it from a data file's bytes, in the window of the store's
// WindowDay. Lines whose date or value cannot be stored are skipped and counted; a text
// that is not a data file at all, or a source that fails, leaves the store empty.
// Whatever follows the day types' section is kept, byte for byte, as TextAfterRecords.
// The file's lines stay the records in memory: what lies before the window, and every
// skipped line, is written back by the next save as it was read.
ReadReport ReadRecords(ByteSource& source);
ReadReport ReadRecordsText(std::string_view text);

// A data file's text read once, its lines kept as the file wrote them, whole dates and
// all: the records as dated facts, for as far back as the file goes. Where a date lands
// depends on the day (the window ends with its month), so the lines are placed anew for
// each day: Place(day) stores and reports exactly what ReadRecordsText of the same text
// would with the store's WindowDay set to day, without reading it again, and the lines
// become the records in memory.
class RecordLines {
public:
    RecordLines() = default;
    explicit RecordLines(std::string_view text);
    explicit RecordLines(ByteSource& source);
    // Sets the store's WindowDay to day, empties the store and fills it from the lines.
    ReadReport Place(const ClockReading& day) const;
    bool ReadFailed() const { return readFailed_; }

    struct Dated {
        long month, day, year;
    };
    // Where a line stood and what it said, so that a line the store cannot hold is
    // written back as it was.
    struct Source {
        long number = 0;
        std::string text;
    };
    // What became of a line when it was last placed.
    enum class Fate : unsigned char { Placed, BeforeWindow, Kept, SetAside, Removed };
    struct Start {
        Dated date;
        Source source;
        Fate fate = Fate::Placed;
    };
    struct Reading {
        Dated date;
        double value;
        bool carried;  // a value the file can carry: worked out once, it needs no clock
        Source source;
        Fate fate = Fate::Placed;
    };
    struct DayType {
        Dated date;
        long type;
        Source source;
        Fate fate = Fate::Placed;
    };
    struct Description {
        int index;
        std::string text;
        bool clean;  // false: it holds control characters, and the store keeps it empty
        Source source;
    };

    // The lines themselves, for the records' own reading and writing.
    void Read(ByteSource& source);

    bool dataFile_ = false;
    bool readFailed_ = false;
    long count_ = 0;
    long skipped_ = 0;  // lines refused whatever the date (a description with controls)
    std::vector<Start> starts_;
    std::vector<Reading> readings_;
    std::vector<Description> descriptions_;
    std::vector<DayType> dayTypes_;
    // What earlier saves set aside, kept after the records: readings and day types of days
    // that took none when the change was made.
    std::vector<Reading> asideReadings_;
    std::vector<DayType> asideDayTypes_;
    // Her word on cycles, by the start that begins each.
    struct Mark {
        Dated date;
        CycleMarkKind kind;
        std::string reason;
    };
    std::vector<Mark> marks_;
    std::vector<LineNote> notes_;  // the lines refused whatever the date
    std::string endsEarly_;
    std::string after_;
    // Which ClearData the placing followed (Store::RecordsCleared): records put into the
    // store afresh since then no longer stand for these lines.
    unsigned long placedAfter_ = 0;
};

// The records in memory as dated facts, oldest first: the window as the store holds it
// now, and before it what the file last read held there. Lines that name no date the
// records can hold are not among them, nor what is set aside.
struct DatedReading {
    CalendarDay date;
    double value;
};
struct DatedDayType {
    CalendarDay date;
    Int16 type;
};
struct RecordsHistory {
    std::vector<CalendarDay> starts;
    std::vector<DatedReading> readings;
    std::vector<DatedDayType> dayTypes;
    std::vector<DatedReading> asideReadings;
    std::vector<DatedDayType> asideDayTypes;
};
RecordsHistory HistoryOfRecords();

// Readings and day types set aside (their days took none when a change was made, a tag
// on the day, say) that the days take again: put back into the store's empty cells for
// which takes(day, column, reading) is true. Returns what came back, oldest first.
struct BroughtBack {
    CalendarDay date;
    bool reading;  // else a day type
    double value;
};
std::vector<BroughtBack> BringBackSetAside(const std::function<bool(Int16 day, Int16 column, bool reading)>& takes);

// For a reading or day type that she removes herself: the store's cell is emptied by the
// caller, and what the records held on the day, set aside or not, goes for good with the
// next save instead of being set aside. True when something set aside went too.
bool ForgetReadingOn(Int16 day, Int16 column);
bool ForgetDayTypeOn(Int16 day, Int16 column);

// The data file's text for the records in memory, CRLF line ends, and after it the text
// that followed the last section of the file they were read from.
std::string RecordsText();

// What followed the day types' section of the file last read (her own notes, say), as
// it stood there, line ends and all; empty when nothing did. A read replaces it; a save
// writes it back after the records, so that no load and save loses it.
const std::string& TextAfterRecords();
// For records that no longer stand for the file last read: new ones, started afresh.
// The lines of the file last read go too.
void ForgetTextAfterRecords();

// The records in memory, the store and the text after them, kept whole while the store
// is lent to another reading (a file read to tell what it holds, the records placed for
// an earlier day) and given back, exactly, when this goes.
class KeptRecords {
public:
    KeptRecords();
    ~KeptRecords();
    KeptRecords(const KeptRecords&) = delete;
    KeptRecords& operator=(const KeptRecords&) = delete;

private:
    std::unique_ptr<Store> store_;
    std::unique_ptr<RecordLines> lines_;
    std::string after_;
};

// Digits with an optional point and more digits, an optional sign in front: the way
// readings are written. No exponents, no "nan" or "inf", no blanks.
bool ReadDecimal(std::string_view text, double& value);


// For records put into the store afresh (an import): the records in memory become the
// store's and, before the window, the starts, readings and day types of earlier that
// lie before it, as a load of a file that held them would give them: a save writes them
// as the file's lines, HistoryOfRecords counts them. What earlier holds in or after the
// window, and its set-aside lists, are not taken.
void KeepRecordsBeforeWindow(const RecordsHistory& earlier);

// The reasons a cycle may be left out of the estimates for, as the file and the commands
// spell them.
constexpr std::string_view CycleBreakReasons[] = {"pregnancy", "breastfeeding", "contraception", "illness",
                                                  "atypical"};

// Her word on the cycles of the records in memory, by the start that begins each,
// oldest first: kept in the file after the records, in a block headed "Cycles marked by
// Lunavue.".
struct CycleMark {
    CalendarDay start;
    CycleMarkKind kind;
    std::string reason;  // for one left out: one of CycleBreakReasons, or "" for none given
};
std::vector<CycleMark> CycleMarks();
// Sets her word on the cycle that begins at start; CycleMarkKind::None takes it away.
void MarkCycle(const CalendarDay& start, CycleMarkKind kind, std::string_view reason);
