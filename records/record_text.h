#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// EndedEarly: the file stops before its last section is complete (cut short); what it
// held up to there is stored. Lines skipped before are counted as well.
enum class LoadOutcome { Clean, LinesSkipped, NotDataFile, ReadFailed, EndedEarly };

struct ReadReport {
    LoadOutcome outcome = LoadOutcome::Clean;
    long skipped = 0;  // lines whose date or value could not be stored
    // For EndedEarly: where the file stops, as words that follow "it ends early, ":
    // "before the day types", "after 3 of 26 cycle starts", "within the temperatures".
    std::string endsEarly;
};

// Empties the store and fills it from a data file's bytes, in the window of the store's
// WindowDay. Lines whose date or value cannot be stored are skipped and counted; a text
// that is not a data file at all, or a source that fails, leaves the store empty.
// Whatever follows the day types' section is kept, byte for byte, as TextAfterRecords.
ReadReport ReadRecords(ByteSource& source);
ReadReport ReadRecordsText(std::string_view text);

// A data file's text read once, its lines kept as the file wrote them, whole dates and
// all. Where a date lands depends on the day (the window ends with its month), so the
// lines are placed anew for each day: Place(day) stores and reports exactly what
// ReadRecordsText of the same text would with the store's WindowDay set to day, without
// reading it again.
class RecordLines {
public:
    explicit RecordLines(std::string_view text);
    // Sets the store's WindowDay to day, empties the store and fills it from the lines.
    ReadReport Place(const ClockReading& day) const;

    struct Dated {
        long month, day, year;
    };
    struct Reading {
        Dated date;
        double value;
        bool carried;  // a value the file can carry: worked out once, it needs no clock
    };
    struct DayType {
        Dated date;
        long type;
    };
    struct Description {
        int index;
        std::string text;
    };

private:
    bool dataFile_ = false;
    long count_ = 0;
    long skipped_ = 0;  // lines refused whatever the date (a description with controls)
    std::vector<Dated> starts_;
    std::vector<Reading> readings_;
    std::vector<Description> descriptions_;
    std::vector<DayType> dayTypes_;
    std::string endsEarly_;
    std::string after_;
};

// The data file's text for the records in memory, CRLF line ends, and after it the text
// that followed the last section of the file they were read from.
std::string RecordsText();

// What followed the day types' section of the file last read (her own notes, say), as
// it stood there, line ends and all; empty when nothing did. A read replaces it; a save
// writes it back after the records, so that no load and save loses it.
const std::string& TextAfterRecords();
// For records that no longer stand for the file last read: new ones, started afresh.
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
    std::string after_;
};

// Digits with an optional point and more digits, an optional sign in front: the way
// readings are written. No exponents, no "nan" or "inf", no blanks.
bool ReadDecimal(std::string_view text, double& value);

