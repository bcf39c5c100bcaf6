#pragma once
#include <cstddef>
#include <string>

// Separates a terminal's replies to queries from the keys typed in the same input.
// Replies are the strings a terminal sends of itself: APC and DCS strings, primary
// device attributes (CSI ? ... c) and window reports (CSI ... t). Everything else is
// handed on unchanged, for the key decoder.
class ReplyCollector {
public:
    // Takes in bytes as they arrive; what is not a reply is appended to keys.
    void Feed(const unsigned char* bytes, std::size_t count, std::string& keys);
    // No more bytes will come: a reply cut short is handed on as keys.
    void Finish(std::string& keys);
    // True once a primary device attributes reply has come.
    bool Complete() const { return complete_; }
    // True while a sequence is read that may still turn out a reply.
    bool Holding() const { return state_ != State::Ground; }
    // The text area's size from the last report of it (CSI 8 ; rows ; columns t); 0
    // before one came.
    int ReportedRows() const { return reportedRows_; }
    int ReportedColumns() const { return reportedColumns_; }
    const std::string& Replies() const { return replies_; }

private:
    enum class State { Ground, Escape, Csi, String, StringEscape };
    void EndSequence(bool isReply, std::string& keys);

    State state_ = State::Ground;
    std::string held_;  // the sequence read so far, Escape included
    std::string replies_;
    bool complete_ = false;
    int reportedRows_ = 0;
    int reportedColumns_ = 0;
};
