#pragma once
#include <cstddef>
#include <string>
#include <string_view>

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
    const std::string& Replies() const { return replies_; }

private:
    enum class State { Ground, Escape, Csi, String, StringEscape };
    void EndSequence(bool isReply, std::string& keys);

    State state_ = State::Ground;
    std::string held_;  // the sequence read so far, Escape included
    std::string replies_;
    bool complete_ = false;
};

// What a terminal told about itself, read from its replies.
struct TerminalAnswers {
    bool answered = false;  // a primary device attributes reply came
    bool kittyImages = false;
    bool sixel = false;
    int windowWidth = 0;  // text area in pixels; 0 when not reported
    int windowHeight = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};
TerminalAnswers ReadAnswers(std::string_view replies);

// The questions: a one-pixel kitty query image (answered only by terminals that take
// kitty images), the text area and cell sizes in pixels, and primary device attributes.
extern const char TerminalQuestions[];
// The size questions alone, asked again after a resize.
extern const char SizeQuestions[];
// The id of the kitty query image.
constexpr int KittyQueryId = 31;
