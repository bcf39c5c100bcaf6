/*
 * Turns the raw bytes a terminal sent back into a TerminalAnswers record and holds the questions
 * that draw those bytes out. One pass visits every ESC in the replies, tells a kitty reply from a
 * CSI one by the next byte, and fills in the matching fields. Whatever is unrecognised or missing
 * leaves the defaults standing, and a later reply of the same kind overwrites earlier sizes.
 */
#include "console/graphics/terminal_replies.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// The 31 here and in the search in ReadAnswers are literals, so both must change along with
// KittyQueryId.
const char TerminalQuestions[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[c";
const char SizeQuestions[] = "\x1b[14t\x1b[16t\x1b[c";

namespace {
// An empty field counts as 0, so "4;;800" gives 4, 0, 800 and an empty string gives a single 0.
std::vector<int> Numbers(std::string_view parameters) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char ch : parameters) {
        if (ch >= '0' && ch <= '9') {
            value = value * 10 + (ch - '0');
            // Capping after each digit keeps the next multiplication by ten within int, however
            // long the number.
            if (value > 100000) value = 100000;
            any = true;
        } else if (ch == ';') {
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    numbers.push_back(any ? value : 0);
    return numbers;
}
}  // namespace

TerminalAnswers ReadAnswers(std::string_view replies) {
    TerminalAnswers answers;
    std::size_t at = 0;
    while ((at = replies.find('\x1b', at)) != std::string_view::npos) {
        std::string_view rest = replies.substr(at);
        if (rest.size() < 2) break;
        if (rest[1] == '_') {  // kitty: ESC _ G i=31;OK ESC '\'
            std::size_t end = rest.find("\x1b\\");
            std::string_view body = rest.substr(2, end == std::string_view::npos ? rest.size() : end - 2);
            if (body.size() > 1 && body[0] == 'G' && body.find("i=31") != std::string_view::npos &&
                body.find(";OK") != std::string_view::npos)
                answers.kittyImages = true;
        } else if (rest[1] == '[') {
            std::size_t end = 2;
            while (end < rest.size() && !(rest[end] >= 0x40 && rest[end] <= 0x7e)) ++end;
            // A sequence cut off before its final byte sets nothing.
            if (end < rest.size()) {
                std::string_view parameters = rest.substr(2, end - 2);
                char final = rest[end];
                if (final == 'c' && !parameters.empty() && parameters[0] == '?') {
                    answers.answered = true;
                    std::vector<int> numbers = Numbers(parameters.substr(1));
                    // The first number is the terminal's class; the features follow it.
                    for (std::size_t i = 1; i < numbers.size(); ++i)
                        if (numbers[i] == 4) answers.sixel = true;
                } else if (final == 't') {
                    // Height comes before width: CSI 4;600;800 t means 800 wide and 600 high.
                    std::vector<int> numbers = Numbers(parameters);
                    if (numbers.size() >= 3 && numbers[0] == 4) {
                        answers.windowHeight = numbers[1];
                        answers.windowWidth = numbers[2];
                    } else if (numbers.size() >= 3 && numbers[0] == 6) {
                        answers.cellHeight = numbers[1];
                        answers.cellWidth = numbers[2];
                    }
                }
            }
        }
        // Moves past this ESC only; the ESC that ends a kitty reply is then visited too, and
        // matches neither branch.
        ++at;
    }
    return answers;
}
