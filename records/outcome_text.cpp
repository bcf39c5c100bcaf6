#include "records/outcome_text.h"

#include <cstdio>
#include <string_view>

namespace {
constexpr std::string_view NotFoundMessage = "File cannot be found.";
constexpr std::string_view RetrievedMessage = "File has been retrieved successfully.";
constexpr std::string_view NotDataFileMessage = "This is not a Lunavue data file; nothing has been loaded.";
constexpr std::string_view ReadFailedMessage = "The file could not be read; nothing has been loaded.";
constexpr const char* SkippedMessage = "File has been retrieved, but %ld %s skipped (bad date or value).";
// The screen shows the text from column 3 of its 80: the commands tell the very same
// words, cut where the screen cuts them.
constexpr size_t LongestText = 80 - 3 - 1;
}  // namespace

std::string LoadOutcomeText(const LoadResult& result) {
    switch (result.outcome) {
        case LoadStatus::NotFound: return std::string(NotFoundMessage);
        case LoadStatus::ReadFailed: return std::string(ReadFailedMessage);
        case LoadStatus::NotDataFile: return std::string(NotDataFileMessage);
        case LoadStatus::LinesSkipped: {
            char text[LongestText + 1];
            long skipped = result.skipped;
            std::snprintf(text, sizeof text, SkippedMessage, skipped, skipped == 1 ? "line was" : "lines were");
            return text;
        }
        case LoadStatus::Loaded: break;
    }
    return std::string(RetrievedMessage);
}
