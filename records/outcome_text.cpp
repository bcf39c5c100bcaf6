/*
 * Puts the result of a load into words and tells which results are failures to open an encrypted
 * file. LoadOutcomeText takes the status and, where a sentence needs them, the path, the count of
 * skipped lines, the place where the file stopped or the problem found with a key. Only the two
 * sentences with a varying part about retrieved records are cut to the screen's width. Nothing
 * here keeps state or prints.
 */
#include "records/outcome_text.h"

#include <cstdio>
#include <string_view>

namespace {
constexpr std::string_view NotFoundMessage = "File cannot be found.";
constexpr std::string_view NotRegularMessage = "This is not a regular file; nothing has been loaded.";
constexpr std::string_view RetrievedMessage = "File has been retrieved successfully.";
constexpr std::string_view NotDataFileMessage = "This is not a Lunavue data file; nothing has been loaded.";
constexpr std::string_view ReadFailedMessage = "The file could not be read; nothing has been loaded.";
constexpr const char* SkippedMessage = "File has been retrieved, but %ld %s skipped (bad date or value).";
constexpr std::string_view EndedEarlyMessage = "File has been retrieved, but it ends early, ";
// The screen shows the text from column 3 of its 80: the commands tell the very same
// words, cut where the screen cuts them.
constexpr size_t LongestText = 80 - 3 - 1;
}  // namespace

std::string LoadOutcomeText(const LoadResult& result) {
    switch (result.outcome) {
        case LoadStatus::NotFound:
            // A pipe or a device is there all right: "cannot be found" would send the user looking.
            return std::string(result.fileError == NotARegularFile ? NotRegularMessage : NotFoundMessage);
        case LoadStatus::ReadFailed: return std::string(ReadFailedMessage);
        case LoadStatus::NotDataFile: return std::string(NotDataFileMessage);
        case LoadStatus::LinesSkipped: {
            // One more than LongestText, for the terminating zero. snprintf cuts what does not
            // fit: 12 skipped lines give 71 characters, and the 76 are passed only from eight
            // digits on.
            char text[LongestText + 1];
            long skipped = result.skipped;
            std::snprintf(text, sizeof text, SkippedMessage, skipped, skipped == 1 ? "line was" : "lines were");
            return text;
        }
        case LoadStatus::EndedEarly: {
            // The fixed words take 44 characters, so 32 are left for the place and the full stop:
            // "after 3 of 26 cycle starts" makes 71 in all.
            std::string text = std::string(EndedEarlyMessage) + result.endsEarly + ".";
            return text.substr(0, LongestText);
        }
        // From here on the sentences name the file and are returned whole, since a path may be
        // longer than the screen is wide.
        case LoadStatus::WrongKey: return "cannot decrypt " + result.path + ": wrong passphrase, or not one of its keys";
        case LoadStatus::Damaged: return result.path + " is damaged";
        case LoadStatus::NoKey:
            return "cannot decrypt " + result.path + ": no key given (--identity FILE or LUNAVUE_IDENTITY)";
        case LoadStatus::NoPassphrase: return "cannot decrypt " + result.path + ": no passphrase given";
        case LoadStatus::KeyFileBad: return "cannot decrypt " + result.path + ": " + result.problem;
        case LoadStatus::Armored:
            return "cannot read " + result.path + ": age's ASCII armor is not read (age -d it first)";
        case LoadStatus::Loaded: break;
    }
    return std::string(RetrievedMessage);
}

bool IsSealProblem(LoadStatus status) {
    switch (status) {
        case LoadStatus::WrongKey:
        case LoadStatus::Damaged:
        case LoadStatus::NoKey:
        case LoadStatus::NoPassphrase:
        case LoadStatus::KeyFileBad:
        case LoadStatus::Armored: return true;
        default: return false;
    }
}
