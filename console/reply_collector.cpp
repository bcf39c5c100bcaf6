/*
 * Splits terminal input byte by byte into replies and everything else. Feed holds a sequence in
 * held_ from its Escape onward until a final byte, a terminator or the length limit settles what
 * it is. EndSequence then moves the held bytes to replies_ or to the caller's keys. The state
 * outlives each Feed call, so a sequence may arrive in pieces; Finish releases what is still held
 * at the end of input.
 */
#include "console/reply_collector.h"

#include <string>

namespace {
constexpr unsigned char Esc = 0x1b;
constexpr std::size_t LongestReply = 4096;  // anything longer is not a reply of ours

bool IsDeviceAttributes(const std::string& sequence) {
    // The shortest match is ESC [ ? c, four bytes; testing the size first keeps index 2 in range.
    return sequence.size() >= 4 && sequence[2] == '?' && sequence.back() == 'c';
}
bool IsWindowReport(const std::string& sequence) { return sequence.size() >= 4 && sequence.back() == 't'; }

// The numbers of a window report, after ESC [ and before the final byte: false for
// anything but digits and semicolons, or more numbers than fit.
bool ReadNumbers(const std::string& sequence, int (&numbers)[3], int& count) {
    // Counting starts at one and an empty number reads as 0, so "8;;80" gives 8, 0, 80.
    count = 1;
    numbers[0] = numbers[1] = numbers[2] = 0;
    for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
        const char c = sequence[i];
        if (c == ';') {
            if (count == 3) return false;
            ++count;
        } else if (c >= '0' && c <= '9') {
            int& value = numbers[count - 1];
            // Tested before multiplying: 99999 may still grow to 999999, but a further digit is
            // refused, so the int cannot overflow.
            if (value > 99999) return false;
            value = value * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}
}  // namespace

void ReplyCollector::EndSequence(bool isReply, std::string& keys) {
    if (isReply) {
        replies_ += held_;
        if (IsDeviceAttributes(held_)) complete_ = true;
        int numbers[3];
        int count = 0;
        // ESC [ 8 ; 24 ; 80 t sets 24 rows and 80 columns. Other window reports are kept in
        // replies_ but leave the size as it was.
        if (IsWindowReport(held_) && ReadNumbers(held_, numbers, count) && count == 3 && numbers[0] == 8 &&
            numbers[1] > 0 && numbers[2] > 0) {
            reportedRows_ = numbers[1];
            reportedColumns_ = numbers[2];
        }
    } else {
        keys += held_;
    }
    held_.clear();
    state_ = State::Ground;
}

void ReplyCollector::Feed(const unsigned char* bytes, std::size_t count, std::string& keys) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char byte = bytes[i];
        switch (state_) {
            case State::Ground:
                if (byte == Esc) {
                    held_.assign(1, static_cast<char>(byte));
                    state_ = State::Escape;
                } else {
                    keys += static_cast<char>(byte);
                }
                break;
            case State::Escape:
                held_ += static_cast<char>(byte);
                if (byte == '[') {
                    state_ = State::Csi;
                } else if (byte == '_' || byte == 'P') {
                    state_ = State::String;
                } else if (byte == Esc) {  // Escape pressed twice: the first one is a key
                    held_.pop_back();
                    keys += held_;
                    held_.assign(1, static_cast<char>(byte));
                } else {
                    // Escape with any other byte goes out at once. For ESC O P, the P then passes
                    // through Ground, so the bytes keep their order.
                    EndSequence(false, keys);
                }
                break;
            case State::Csi:
                held_ += static_cast<char>(byte);
                // The opening bracket was consumed in Escape, so it cannot be mistaken for a final
                // byte here. ESC [ A ends as a key.
                if (byte >= 0x40 && byte <= 0x7e)
                    EndSequence(IsDeviceAttributes(held_) || IsWindowReport(held_), keys);
                else if (byte < 0x20 || held_.size() > LongestReply)
                    EndSequence(false, keys);
                break;
            case State::String:
                held_ += static_cast<char>(byte);
                if (byte == Esc)
                    state_ = State::StringEscape;
                else if (byte == 0x07)
                    EndSequence(true, keys);  // some terminals end strings with BEL
                else if (held_.size() > LongestReply)
                    EndSequence(false, keys);
                break;
            // Only a backslash right after Escape ends the string; with any other byte, both stay
            // part of it.
            case State::StringEscape:
                held_ += static_cast<char>(byte);
                if (byte == '\\')
                    EndSequence(true, keys);
                else
                    state_ = State::String;
                break;
        }
    }
}

void ReplyCollector::Finish(std::string& keys) {
    if (state_ != State::Ground) EndSequence(false, keys);
}
