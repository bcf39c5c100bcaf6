#include "cli/passphrase_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {
constexpr std::string_view Prompt = "Passphrase: ";
constexpr std::string_view AgainPrompt = "Passphrase again: ";
constexpr std::string_view DifferMessage = "The two passphrases differ.\n";
constexpr char Interrupt = 3;  // Ctrl-C, read as a byte while signals are off

bool promptForbidden = false;

void Say(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// One line from the terminal into passphrase, without its line end; false for Ctrl-C,
// the end of input or a line longer than the room for it.
bool ReadSecretLine(int fd, SecretBytes& passphrase) {
    passphrase.Wipe();
    bool fits = true;
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == Interrupt) {
            passphrase.Wipe();
            return false;
        }
        if (byte == '\n' || byte == '\r') break;
        if (passphrase.size() >= passphrase.capacity()) {
            fits = false;
            continue;
        }
        passphrase.data()[passphrase.size()] = byte;
        passphrase.Resize(passphrase.size() + 1);
    }
    if (!fits) passphrase.Wipe();
    return fits && passphrase.size() > 0;
}

// Echo off and Ctrl-C read as a byte, while the passphrase is typed; the old settings
// come back whatever happens.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
        quiet.c_lflag |= ECHONL | ICANON;
        changed_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (changed_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool changed_ = false;
};
}  // namespace

void ForbidPassphrasePrompt() { promptForbidden = true; }

bool AskPassphraseOnTerminal(std::string_view, bool twice, SecretBytes& passphrase) {
    if (promptForbidden) return false;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool given;
    {
        QuietTerminal quiet(fd);
        Say(fd, Prompt);
        given = ReadSecretLine(fd, passphrase);
        if (given && twice) {
            SecretBytes again(passphrase.capacity());
            Say(fd, AgainPrompt);
            given = ReadSecretLine(fd, again) && again.View() == passphrase.View();
            if (!given) Say(fd, DifferMessage);
        }
    }
    close(fd);
    if (!given) passphrase.Wipe();
    return given;
}
