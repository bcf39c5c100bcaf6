/*
 * Sorts input byte by byte with a state machine that outlives each call, so a sequence split
 * between two reads is still recognised. From an Escape on, bytes gather in held_ until the
 * sequence ends, then go whole to the replies or to the caller's keys. Finish must follow the last
 * Feed, or a sequence cut short is never handed on.
 */
#include "console/reply_collector.h"

#include <string>

namespace {
constexpr unsigned char Esc = 0x1b;
constexpr std::size_t LongestReply = 4096;  // anything longer is not a reply of ours

bool IsDeviceAttributes(const std::string& sequence) {
    // Four bytes is the shortest form, Escape [ ? c; testing the size first also keeps index 2 in
    // range.
    return sequence.size() >= 4 && sequence[2] == '?' && sequence.back() == 'c';
}
bool IsWindowReport(const std::string& sequence) { return sequence.size() >= 4 && sequence.back() == 't'; }
}  // namespace

void ReplyCollector::EndSequence(bool isReply, std::string& keys) {
    if (isReply) {
        replies_ += held_;
        // String replies pass here too, but they end in BEL or a backslash, never in c.
        if (IsDeviceAttributes(held_)) complete_ = true;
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
                    // The second Escape is already in held_, so it comes off before the first goes
                    // out, then starts a sequence of its own: Escape Escape [ A gives a lone
                    // Escape, then Escape [ A.
                    held_.pop_back();
                    keys += held_;
                    held_.assign(1, static_cast<char>(byte));
                } else {
                    EndSequence(false, keys);
                }
                break;
            case State::Csi:
                held_ += static_cast<char>(byte);
                // The opening [ lies in this range too, but the Escape state has already consumed
                // it.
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
            case State::StringEscape:
                // Only a backslash right after the Escape ends the string; with any other byte
                // both stay as content.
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
    // In Ground nothing is held, so calling this again adds nothing.
    if (state_ != State::Ground) EndSequence(false, keys);
}
