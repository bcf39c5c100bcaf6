/*
 * Turns a data file into its encrypted form and back from the command line, and words each outcome
 * for the terminal. Both commands take one name through OneName, note what the change is, call the
 * conversion, drop the note and then look at the ConvertResult. A failed conversion goes through
 * ConvertProblemText, which picks the wording, and Fail, which prints it and gives exit status 1.
 * The note has to be set before the conversion call, which is not handed that wording itself.
 */
#include "cli/seal_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/age_convert.h"
#include "records/age_file.h"
#include "records/change_history.h"
#include "records/outcome_text.h"

// The three usage forms mirror the check in RunEncryptCommand: a passphrase or keys, not both. The
// two key options may be combined, as both add to one list there.
const CommandHelp EncryptHelp = {
    "Usage: lunavue encrypt [NAME] --passphrase\n"
    "       lunavue encrypt [NAME] --recipient AGE1... [--recipient AGE1...]...\n"
    "       lunavue encrypt [NAME] --recipients-file FILE\n",
    "\n"
    "Encrypts the data file NAME where it stands, in the age format\n"
    "(age-encryption.org): with a passphrase, asked twice on the terminal, or\n"
    "to age public keys, as age-keygen makes them. Keys' public halves are kept\n"
    "in NAME.DAT.recipients beside it, and every later save encrypts to them\n"
    "again; add a second key there as a recovery key. Every load then decrypts\n"
    "it: with the key file of --identity FILE or $LUNAVUE_IDENTITY, else by\n"
    "asking the passphrase. A lost passphrase or key cannot be recovered.\n"
    "age -d reads the file too.\n"
    "\n",
    "\n"
    "Exit status: 0 encrypted; 1 it was not (the file is as it was); 2 a usage\n"
    "error.\n",
};

const CommandHelp DecryptHelp = {
    nullptr,
    "\n"
    "Writes the plain text of the encrypted data file NAME in its place: the\n"
    "key file of --identity FILE or $LUNAVUE_IDENTITY opens it, else its\n"
    "passphrase, asked on the terminal.\n"
    "\n",
    "\n"
    "Exit status: 0 decrypted; 1 it was not (the file is as it was); 2 a usage\n"
    "error.\n",
};

namespace {
// Returns the exit status so that a caller can report and leave in one statement. Usage errors go
// through CommandUsageError instead.
int Fail(const char* command, const std::string& problem) {
    TellError(command, problem);
    return 1;
}

// Callers come here only when the problem is not None. Which fields of the result matter depends
// on the problem: opened for loading, save for writing, lockError for a busy file, detail for
// recipients.
std::string ConvertProblemText(std::string_view name, const ConvertResult& result) {
    switch (result.problem) {
        case ConvertProblem::NotFound:
            // A file over the size limit arrives as NotFound too, told apart by EFBIG. The shift
            // turns bytes into whole MiB: 33554432 >> 20 is 32.
            if (result.opened.fileError == EFBIG)
                return result.opened.path + " is too large for a data file (over " +
                       std::to_string(LongestDataFile >> 20) + " MiB); nothing was changed";
            return LoadProblemText(name, result.opened);
        case ConvertProblem::NotDataFile: return result.path + ": " + "is not a Lunavue data file; nothing was changed";
        case ConvertProblem::AlreadySealed: return result.path + " is encrypted already; nothing was changed";
        case ConvertProblem::NotSealed: return result.path + " is not encrypted; nothing was changed";
        case ConvertProblem::NotOpened: return LoadOutcomeText(result.opened);
        case ConvertProblem::Recipients:
            // Here the data file was already encrypted when the recipients step failed, and
            // writing the plain text back failed as well. The message must therefore not say that
            // nothing was changed; it gives both causes, detail for the first and save for the
            // second.
            if (result.leftEncrypted)
                return result.detail + "; " + result.path +
                       " is encrypted to the keys all the same, as its plain text could not be written back: " +
                       SaveProblemText(result.save);
            return result.detail + "; nothing was changed";
        case ConvertProblem::NoMemory:
            return result.path + ": the passphrase " + ScryptMemoryText("encrypt", result.workFactor) +
                   "; nothing was changed";
        case ConvertProblem::Busy: return LockProblemText(name, result.lockError);
        case ConvertProblem::Save:
            return std::string("the file could not be saved in ") + result.save.path + ": " +
                   SaveProblemText(result.save) + "; the file is as it was";
        case ConvertProblem::None: break;
    }
    return "";
}

// On false the usage error has been told and exitCode holds the status to return. On true exitCode
// is left alone and name holds its own copy of the text.
bool OneName(const CommandEntry& command, const Arguments& arguments, std::string& name, int& exitCode) {
    std::vector<std::string_view> names = arguments.Names();
    if (names.size() != 1) {
        exitCode = CommandUsageError(command, names.empty() ? "which data file?" : "one data file at a time");
        return false;
    }
    name = names[0];
    return true;
}
}  // namespace

int RunEncryptCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    std::string name;
    int exitCode = 0;
    if (!OneName(command, arguments, name, exitCode)) return exitCode;
    const bool passphrase = arguments.Has("--passphrase");
    const bool keys = arguments.Has("--recipient") || arguments.Has("--recipients-file");
    // Equal flags mean that both ways were given or neither was; either is a usage error.
    if (passphrase == keys)
        return CommandUsageError(command, "either --passphrase or the keys (--recipient, --recipients-file)");
    ConvertResult result;
    size_t keyCount = 0;
    if (passphrase) {
        SecretBytes typed(PassphraseCapacity);
        // Comes before the question, so that it is in effect by the time a passphrase is typed.
        KeepSecretsInMemory();
        if (!AskPassphrase(name, true, typed))
            return Fail(command.name, "no passphrase was given (it is asked twice on the terminal); nothing was changed");
        // Noted only once the passphrase is in hand, so the early return above leaves no note
        // behind.
        NoteChange(command.name, "encrypted with a passphrase");
        result = EncryptWithPassphrase(name, typed.View());
        // Dropped before the result is examined, so a failed conversion clears the note as well.
        ForgetNotedChange();
    } else {
        std::vector<X25519Public> recipients;
        for (const Argument& given : arguments.given) {
            // Arguments with no option attached carry no key, so they are skipped.
            if (given.option == nullptr) continue;
            std::string problem;
            if (given.text == "--recipient") {
                X25519Public key;
                // The first bad key ends the command, even after good ones: the conversion starts
                // only when the whole list has been read.
                if (!ParseRecipient(given.value, key))
                    return Fail(command.name, std::string(given.value) + " is not an age public key (age1...); nothing was changed");
                recipients.push_back(key);
            } else if (given.text == "--recipients-file" &&
                       !ReadRecipientsFile(std::string(given.value), recipients, problem)) {
                return Fail(command.name, problem + "; nothing was changed");
            }
        }
        // Counted after the loop, from the list itself, so it does not depend on which options
        // filled it. One key gives "encrypted to 1 key", three give "encrypted to 3 keys"; the
        // closing message uses the same count.
        keyCount = recipients.size();
        std::string what = "encrypted to ";
        what += std::to_string(keyCount);
        what += keyCount == 1 ? " key" : " keys";
        NoteChange(command.name, what);
        result = EncryptToRecipients(name, recipients);
        ForgetNotedChange();
    }
    if (result.problem != ConvertProblem::None) return Fail(command.name, ConvertProblemText(name, result));
    if (passphrase)
        std::printf("%s is encrypted with the passphrase; without it the records cannot be read.\n",
                    Printable(result.path).c_str());
    else
        std::printf("%s is encrypted to %zu %s, kept in %s; without one of their key files the records cannot "
                    "be read.\n",
                    Printable(result.path).c_str(), keyCount, keyCount == 1 ? "key" : "keys",
                    Printable(result.recipientsPath).c_str());
    return Flushed(stdout) ? 0 : 1;
}

int RunDecryptCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    std::string name;
    int exitCode = 0;
    if (!OneName(command, arguments, name, exitCode)) return exitCode;
    // Set and dropped around the conversion as in RunEncryptCommand. No key or passphrase is
    // handled here: DecryptDataFile gets the name alone, and a failure to open the file comes back
    // as a problem in the result.
    NoteChange(command.name, "decrypted: plain text again");
    ConvertResult result = DecryptDataFile(name);
    ForgetNotedChange();
    if (result.problem != ConvertProblem::None) return Fail(command.name, ConvertProblemText(name, result));
    std::printf("%s is decrypted: it holds plain text now.\n", Printable(result.path).c_str());
    return Flushed(stdout) ? 0 : 1;
}
