#include "entry/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "core/month_window.h"
#include "core/store.h"
#include "shell/screen_routines.h"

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

constexpr std::string_view SaveExtension = ".DAT";
constexpr std::string_view LoadExtension = ".dat";

// A reading is stored only when it lies strictly between these.
constexpr double LowestReading = 1.0;
constexpr double HighestReading = 1000.0;

// Messages of the load and the save.
constexpr int MessageColumn = 3;
constexpr int MessageRow = 24;
constexpr int AdviceRow = 25;
constexpr int MessageMs = 5000;
constexpr std::string_view NotFoundMessage = "File cannot be found.";
constexpr std::string_view RetrievedMessage = "File has been retrieved successfully.";
constexpr std::string_view NotDataFileMessage = "This is not a Lunavue data file; nothing has been loaded.";
constexpr std::string_view ReadFailedMessage = "The file could not be read; nothing has been loaded.";
constexpr const char* SkippedMessage = "File has been retrieved, but %ld %s skipped (bad date or value).";
constexpr const char* SaveFailedMessage = "The data could not be saved in %s: %s.";
constexpr std::string_view SaveAdvice = "Your records are still in memory; please give another name.";
constexpr long MostSkippedShown = 99999;  // keeps the message on its row

constexpr int PathCapacity = 4096;
constexpr int EndOfFile = -1;

bool HasFullStop(std::string_view name) { return name.find('.') != std::string_view::npos; }

// The name as typed, with the extension added when it has no full stop anywhere.
bool MakePath(std::string_view name, std::string_view extension, char (&path)[PathCapacity]) {
    bool add = !HasFullStop(name);
    size_t length = name.size() + (add ? extension.size() : 0);
    if (length >= static_cast<size_t>(PathCapacity)) return false;
    std::memcpy(path, name.data(), name.size());
    if (add) std::memcpy(path + name.size(), extension.data(), extension.size());
    path[length] = '\0';
    return true;
}

// A reading in fixed-point notation with two decimals ("36.50"); returns its length.
int ReadingText(double value, char (&text)[32]) {
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return 0;
    return static_cast<int>(end - text);
}

// A reading the file can carry: inside the range, and still inside it once written
// with two decimals, so that whatever is loaded is saved and loaded again unchanged.
bool CarriedReading(double value) {
    if (!(value > LowestReading && value < HighestReading)) return false;
    char text[32];
    int length = ReadingText(value, text);
    double written = 0.0;
    auto [end, error] = std::from_chars(text, text + length, written, std::chars_format::fixed);
    return error == std::errc() && end == text + length && written > LowestReading && written < HighestReading;
}

template <typename Visit>
void ForEachCell(Visit visit) {
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 day = 1; day <= GridDays; ++day) visit(day, column);
}

int CountTaggedStarts() {
    int starts = 0;
    ForEachCell([&](Int16 day, Int16 column) {
        if (Data.CycleStart(day, column) == 1) ++starts;
    });
    return starts;
}

// ---------------------------------------------------------------- writing

// Collects the text and hands it to the file in large pieces; after the first failed
// write it writes nothing more and keeps the reason.
class RecordWriter {
public:
    explicit RecordWriter(int fd) : fd_(fd) {}

    void Text(std::string_view text) {
        while (!text.empty()) {
            if (used_ == sizeof buffer_) Flush();
            size_t room = sizeof buffer_ - used_;
            size_t piece = text.size() < room ? text.size() : room;
            std::memcpy(buffer_ + used_, text.data(), piece);
            used_ += piece;
            text.remove_prefix(piece);
        }
    }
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
        MonthOf(column, month, year);
        Number(month, 2);
        Text(DateSeparator);
        Number(day, 2);
        Text(DateSeparator);
        Number(year, 4);
    }
    bool Finish() {
        Flush();
        if (failed_) errno = error_;
        return !failed_;
    }

private:
    void Padded(std::string_view text, int width) {
        for (int blanks = width - static_cast<int>(text.size()); blanks > 0; --blanks) Text(" ");
        Text(text);
    }
    void Flush() {
        const char* next = buffer_;
        size_t left = used_;
        used_ = 0;
        while (!failed_ && left > 0) {
            ssize_t written = write(fd_, next, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                error_ = written < 0 ? errno : EIO;
                return;
            }
            next += written;
            left -= static_cast<size_t>(written);
        }
    }

    int fd_;
    char buffer_[8192];
    size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// A file-size limit would otherwise end the program in the middle of a save; ignored,
// it becomes a failed write that is reported like a full disk.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction saved_ {};
};

// The replacement keeps the permissions of the file it replaces; a new file gets the
// usual ones.
mode_t ModeForFile(const char* path) {
    struct stat old {};
    if (stat(path, &old) == 0) return old.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder part of a path: "." when it has none, "/" for a file at the root.
void FolderOf(const char* path, char (&folder)[PathCapacity]) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
}

// Makes the rename itself durable. The new file is in place whatever this says, so a
// failure here has nothing left to undo.
void SyncFolderOf(const char* path) {
    char folder[PathCapacity];
    FolderOf(path, folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void ClearMessageRows() {
    for (int row = MessageRow; row <= AdviceRow; ++row) {
        MoveCursor(MessageColumn, row);
        ClearToLineEnd();
    }
}

bool SaveFailed(const char* path, int error) {
    char text[ScreenColumns - MessageColumn];
    // Cut to the row on purpose; the length it would have had is of no use here.
    if (std::snprintf(text, sizeof text, SaveFailedMessage, path, std::strerror(error)) < 0) text[0] = '\0';
    ClearMessageRows();
    WriteAt(MessageColumn, MessageRow, text);
    WriteAt(MessageColumn, AdviceRow, SaveAdvice);
    Pause(MessageMs);
    return false;
}

// ---------------------------------------------------------------- reading

// Reads the file character by character through a buffer of its own.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd) {}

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

private:
    bool Fill() {
        if (ended_) return false;
        ssize_t got;
        do {
            got = read(fd_, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ended_ = true;
            failed_ = got < 0;
            return false;
        }
        next_ = 0;
        end_ = static_cast<size_t>(got);
        return true;
    }

    int fd_;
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

// Digits with an optional point and more digits, as the file writes readings; an
// optional sign in front. No exponents, no "nan" or "inf".
bool DecimalNumber(const Token& token, double& value) {
    if (token.missing || token.tooLong || token.length == 0) return false;
    const char* first = token.text;
    const char* last = token.text + token.length;
    if (*first == '+') ++first;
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

// A whole line as text, without its line end; the part beyond the capacity is dropped.
// False when the line holds control characters, which no description can have.
template <typename Text>
bool ReadTextLine(FileReader& in, Text& into) {
    char text[Text::capacity];
    int kept = 0;
    bool clean = true;
    for (int c = in.Get(); c != EndOfFile && c != '\n'; c = in.Get()) {
        if (c == '\r' && (in.Peek() == '\n' || in.Peek() == EndOfFile)) continue;
        if (IsControl(c)) clean = false;
        if (kept < Text::capacity) text[kept++] = static_cast<char>(c);
    }
    if (clean) into.Assign(std::string_view(text, static_cast<size_t>(kept)));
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
// after the current month).
Placement PlaceDate(long month, long day, long year, Int16& cellDay, Int16& column) {
    if (month < 1 || month > 12 || year < 1 || year > 9999) return Placement::Unusable;
    if (day < 1 || day > DaysInMonth(static_cast<Int16>(month), static_cast<Int16>(year))) return Placement::Unusable;
    Int16 todayDay, todayMonth, todayYear;
    GetToday(todayDay, todayMonth, todayYear);
    // ColumnOf counts in 16 bits; years this far off are placed without it.
    if (year < todayYear - 2) return Placement::BeforeWindow;
    if (year > todayYear) return Placement::Unusable;
    column = ColumnOf(static_cast<Int16>(month), static_cast<Int16>(year));
    if (column < 1) return Placement::BeforeWindow;
    if (column > WindowColumns) return Placement::Unusable;
    cellDay = static_cast<Int16>(day);
    return Placement::InWindow;
}

enum class LoadOutcome { Clean, LinesSkipped, NotDataFile };

class RecordReader {
public:
    explicit RecordReader(FileReader& in) : in_(in) {}

    long Skipped() const { return skipped_; }

    LoadOutcome Read() {
        SkipLine(in_);  // the first heading, whatever it says
        long count;
        if (!WholeNumber(ReadToken(in_, false), count) || count < 0 || count >= MaxCycleStarts ||
            !RestOfLineBlank(in_))
            return LoadOutcome::NotDataFile;
        Data.CycleCount = static_cast<Int16>(count);
        if (!ReadStarts(count)) return LoadOutcome::NotDataFile;
        if (!ReadDatedSection(&RecordReader::StoreReading)) return LoadOutcome::NotDataFile;
        SkipLine(in_);  // the description heading
        for (Int16 i = 1; i <= DayTypeCount; ++i)
            if (!ReadTextLine(in_, Data.Description[i])) Skip();
        SkipLine(in_);  // the day-type heading
        if (!ReadDatedSection(&RecordReader::StoreDayType)) return LoadOutcome::NotDataFile;
        return skipped_ > 0 ? LoadOutcome::LinesSkipped : LoadOutcome::Clean;
    }

private:
    // Each stores one dated value; false when the value is no number at all.
    using StoreValue = bool (RecordReader::*)(long month, long day, long year, const Token& value);

    // Counts a line that could not be used; the line itself was well formed.
    bool Skip() {
        if (skipped_ < MostSkippedShown) ++skipped_;
        return true;
    }

    // count + 1 start lines, then the temperature heading.
    bool ReadStarts(long count) {
        for (long i = 0; i <= count; ++i) {
            Token month = ReadToken(in_, false);
            // A store without any start is saved with the count 0 and no start line.
            if (count == 0 && month.View() == TemperatureHeadingWord) break;
            long monthNumber, day, year;
            if (!WholeNumber(month, monthNumber) || !ReadDateRest(in_, day, year) || !RestOfLineBlank(in_))
                return false;
            StoreStart(monthNumber, day, year);
        }
        SkipLine(in_);
        return true;
    }

    // Date lines with a value, up to the line whose first number is 0. A file that ends
    // first simply ends the section.
    bool ReadDatedSection(StoreValue store) {
        for (;;) {
            Token first = ReadToken(in_, false);
            if (first.missing) return true;
            long month;
            if (!WholeNumber(first, month)) return false;
            if (month == 0) return RestOfLineBlank(in_);
            long day, year;
            if (!ReadDateRest(in_, day, year) || !SkipTwo(in_)) return false;
            Token value = ReadToken(in_, true);
            if (!RestOfLineBlank(in_) || !(this->*store)(month, day, year, value)) return false;
        }
    }

    void StoreStart(long month, long day, long year) {
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, cellDay, column);
        if (place == Placement::Unusable) Skip();
        if (place != Placement::InWindow) return;
        Data.CycleStart(cellDay, column) = 1;
        Data.Temperature(cellDay, column) = StartDayMark;
        Data.HaveCycleData = true;
    }

    bool StoreReading(long month, long day, long year, const Token& value) {
        double reading;
        if (!DecimalNumber(value, reading)) return false;
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, cellDay, column);
        if (place == Placement::Unusable || !CarriedReading(reading)) return Skip();
        if (place == Placement::BeforeWindow) return true;
        // A start day takes no reading, and a day's first reading is not overwritten.
        double& cell = Data.Temperature(cellDay, column);
        if (cell != 0.0) return Skip();
        cell = reading;
        Data.HaveTemperatures = true;
        return true;
    }

    bool StoreDayType(long month, long day, long year, const Token& value) {
        long type;
        if (!WholeNumber(value, type)) return false;
        Int16 cellDay = 0, column = 0;
        Placement place = PlaceDate(month, day, year, cellDay, column);
        if (place == Placement::Unusable || type < 1 || type > DayTypeCount) return Skip();
        if (place == Placement::BeforeWindow) return true;
        Int16& cell = Data.DayType(cellDay, column);
        if (cell != 0) return Skip();
        cell = static_cast<Int16>(type);
        Data.HaveDayTypes = true;
        return true;
    }

    FileReader& in_;
    long skipped_ = 0;
};

// Opens a regular file for reading; -1 for anything else (a folder, a device, a pipe
// would only hang or fail later).
int OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Where upper and lower case differ, the name is looked up in its folder regardless of
// case, the way it would have been found where they do not.
int OpenIgnoringCase(const char* path) {
    char folder[PathCapacity];
    const char* slash = std::strrchr(path, '/');
    const char* leaf = slash == nullptr ? path : slash + 1;
    if (*leaf == '\0') return -1;
    FolderOf(path, folder);
    DIR* entries = opendir(folder);
    if (entries == nullptr) return -1;
    char match[NAME_MAX + 1] = "";
    while (const dirent* entry = readdir(entries)) {
        // Of several spellings, the same one every time.
        if (strcasecmp(entry->d_name, leaf) == 0 && (match[0] == '\0' || std::strcmp(entry->d_name, match) < 0))
            std::snprintf(match, sizeof match, "%s", entry->d_name);
    }
    closedir(entries);
    if (match[0] == '\0') return -1;
    char found[PathCapacity];
    int length = slash == nullptr ? std::snprintf(found, sizeof found, "%s", match)
                                  : std::snprintf(found, sizeof found, "%s/%s", folder, match);
    if (length < 0 || length >= PathCapacity) return -1;
    return OpenRegularFile(found);
}

int OpenDataFile(std::string_view name) {
    char path[PathCapacity];
    if (!MakePath(name, LoadExtension, path)) return -1;
    int fd = OpenRegularFile(path);
    if (fd >= 0) return fd;
    if (!HasFullStop(name)) {
        char saved[PathCapacity];
        if (MakePath(name, SaveExtension, saved) && (fd = OpenRegularFile(saved)) >= 0) return fd;
    }
    return OpenIgnoringCase(path);
}

void ShowLoadMessage(std::string_view text) {
    MoveCursor(MessageColumn, MessageRow);
    HighIntensity();
    WriteText(text);
    Pause(MessageMs);
    NormalIntensity();
}
}  // namespace

bool WriteRecords(int fd) {
    RecordWriter out(fd);
    out.Line(StartHeading);
    // The count the reader relies on, taken from the tags themselves; after
    // BuildCycleLengths it is CycleCount.
    int starts = CountTaggedStarts();
    out.Number(starts > 1 ? starts - 1 : 0, 0);
    out.Text(LineEnd);
    ForEachCell([&](Int16 day, Int16 column) {
        if (Data.CycleStart(day, column) != 1) return;
        out.Date(day, column);
        out.Text(LineEnd);
    });

    out.Line(TemperatureHeading);
    ForEachCell([&](Int16 day, Int16 column) {
        double value = Data.Temperature(day, column);
        if (!(value > LowestReading && value < HighestReading)) return;
        out.Date(day, column);
        out.Text(ValueSeparator);
        out.Reading(value);
        out.Text(LineEnd);
    });
    out.Line(SectionEnd);

    out.Line(DescriptionHeading);
    for (Int16 i = 1; i <= DayTypeCount; ++i) out.Line(Data.Description[i].View());

    out.Line(DayTypeHeading);
    ForEachCell([&](Int16 day, Int16 column) {
        Int16 type = Data.DayType(day, column);
        if (type < 1 || type > DayTypeCount) return;
        out.Date(day, column);
        out.Text(ValueSeparator);
        out.Number(type, 2);
        out.Text(LineEnd);
    });
    out.Line(SectionEnd);
    return out.Finish();
}

bool SaveDataFile(std::string_view name) {
    char path[PathCapacity];
    if (!MakePath(name, SaveExtension, path)) {
        std::snprintf(path, sizeof path, "%.*s", static_cast<int>(name.size() > 60 ? 60 : name.size()), name.data());
        return SaveFailed(path, ENAMETOOLONG);
    }
    char temporary[PathCapacity + 8];
    std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);

    FileSizeSignalIgnored quietLimit;
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return SaveFailed(path, errno);
    // A file system without permissions refuses this; its files keep the ones it gives.
    (void)fchmod(fd, ModeForFile(path));
    bool written = WriteRecords(fd) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary, path) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary);
        return SaveFailed(path, error);
    }
    SyncFolderOf(path);
    return true;
}

void LoadDataFile(std::string_view name) {
    ClearData();
    int fd = OpenDataFile(name);
    if (fd < 0) {
        ShowLoadMessage(NotFoundMessage);
        return;
    }
    FileReader in(fd);
    RecordReader reader(in);
    LoadOutcome outcome = reader.Read();
    bool readFailed = in.Failed();
    close(fd);

    if (readFailed || outcome == LoadOutcome::NotDataFile) {
        // Half a file is worse than none: nothing of it stays.
        ClearData();
        ShowLoadMessage(readFailed ? ReadFailedMessage : NotDataFileMessage);
        return;
    }
    if (outcome == LoadOutcome::LinesSkipped) {
        char text[ScreenColumns - MessageColumn];
        long skipped = reader.Skipped();
        std::snprintf(text, sizeof text, SkippedMessage, skipped, skipped == 1 ? "line was" : "lines were");
        ShowLoadMessage(text);
        return;
    }
    ShowLoadMessage(RetrievedMessage);
}
