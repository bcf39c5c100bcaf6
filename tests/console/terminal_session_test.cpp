// The program's own screens through the real terminal device: after every present a
// replaying terminal must hold what the model holds, and the bytes of typical changes
// stay within their bounds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/screen_encoder.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "replay/replay_terminal.h"
#include "shell/program.h"
#include "tests/support/program_harness.h"
#include "tests/support/pty_output.h"
#include "tests/support/store_day.h"

#ifndef SAMPLES_DIR
#error "SAMPLES_DIR must name the shipped samples"
#endif

namespace {

// Where the device's bytes go: a pipe taken as 80 x 25, or a pseudo-terminal of a given
// size with the kernel's default line discipline (which adds a CR to each LF).
class Output {
public:
    explicit Output(int rows) : rows_(rows) {
        EXPECT_EQ(pipe(input_), 0);
        if (rows == ScreenRows) {
            EXPECT_EQ(pipe2(pipe_, O_NONBLOCK), 0);
            device = std::make_unique<TerminalDevice>(input_[0], pipe_[1], false);
            return;
        }
        winsize size{};
        size.ws_col = ScreenColumns;
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        device = std::make_unique<TerminalDevice>(input_[0], slave_, false);
    }
    ~Output() {
        device.reset();
        for (int fd : {input_[0], input_[1], pipe_[0], pipe_[1], master_, slave_})
            if (fd >= 0) close(fd);
    }
    // Everything sent since the last call, as the terminal receives it.
    std::string Take() {
        std::string got;
        char buffer[8192];
        if (master_ < 0) {
            ssize_t count;
            while ((count = read(pipe_[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(count));
            return got;
        }
        return TakePtyOutput(master_, slave_);
    }
    int Rows() const { return rows_; }
    bool LineFeedReturns() const { return master_ >= 0; }

    std::unique_ptr<TerminalDevice> device;

private:
    int rows_;
    int input_[2] = {-1, -1};
    int pipe_[2] = {-1, -1};
    int master_ = -1;
    int slave_ = -1;
};

std::string Readable(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        if (c == '\x1b')
            text += "\\e";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\b')
            text += "\\b";
        else
            text += c;
    }
    return text;
}

// Stands between the program and the script: every present goes through the terminal
// device and is replayed, and the yardstick encoder is given the same screens. The bytes
// of each step are those sent between one wait for a key and the next.
class ReplayingDevice : public ConsoleDevice {
public:
    struct Step {
        long bytes = 0;
        long reference = 0;
        std::string screen;  // the model's text when the step ended
        std::string sent;    // readable: controls as escapes
        bool notice = false;  // the size notice stood for a screen
    };

    ReplayingDevice(TestDevice& script, Output& output, const TerminalProfile& profile)
        : script_(script), output_(output), terminal_(output.Rows()) {
        output_.device->UseProfile(profile);
        reference_.UseProfile(profile);
        reference_.UseTraits(TerminalTraits{ScreenColumns, output.Rows(), profile.backgroundErase,
                                            output.LineFeedReturns(), true});
    }

    void Present(const ScreenModel& model) override {
        output_.device->Present(model);
        const std::string sent = output_.Take();
        terminal_.Replay(sent);
        current_.bytes += static_cast<long>(sent.size());
        current_.sent += Readable(sent);
        const RowView view = ChooseRowView(model, output_.Rows());
        ++presents_;
        if (!view.fits) {  // a screen too full for the window: the notice stands instead, drawn once
            if (inNotice_)
                EXPECT_EQ(sent, "") << "present " << presents_;
            else
                EXPECT_NE(sent.find("Lunavue needs a window"), std::string::npos) << "present " << presents_ << "\n"
                                                                                   << Readable(sent);
            inNotice_ = true;
            current_.notice = true;
            reference_.ForgetPicture();
            script_.Present(model);
            return;
        }
        inNotice_ = false;
        const int cursorRow = view.TerminalRow(model.CursorRow());
        std::string ignored;
        current_.reference += reference_.Encode(model, view, model.CursorColumn(), cursorRow, ignored,
                                                ScreenEncoder::Strategy::Reference);
        const std::string same(ScreenColumns, '.');
        for (int row = 1; row <= view.rows; ++row) {
            const std::string marks = terminal_.Differences(model, row, view.ModelRow(row));
            if (marks != same) ADD_FAILURE() << "present " << presents_ << ", terminal row " << row << ": " << marks
                                             << "\n" << model.Dump();
        }
        EXPECT_EQ(terminal_.CursorColumn(), model.CursorColumn()) << "present " << presents_;
        EXPECT_EQ(terminal_.CursorRow(), cursorRow) << "present " << presents_;
        EXPECT_EQ(terminal_.UnknownSequences(), 0) << "present " << presents_;
        script_.Present(model);
    }
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override {
        current_.screen = Screen().Dump();
        steps.push_back(current_);
        current_ = Step{};
        script_.WaitForKeys(timeoutMs, keys);
    }
    void Sleep(int milliseconds) override { script_.Sleep(milliseconds); }
    [[noreturn]] void EndProgram(int exitCode) override {
        script_.EndProgram(exitCode);
        std::abort();  // the script's device never returns from it
    }

    std::vector<Step> steps;  // steps[k]: what was sent before the wait for key k

private:
    TestDevice& script_;
    Output& output_;
    ReplayTerminal terminal_;
    ScreenEncoder reference_;
    Step current_;
    int presents_ = 0;
    bool inNotice_ = false;
};

constexpr int Left = 75;
constexpr int Up = 72;
constexpr int Down = 80;
constexpr int CtrlQ = 17;

// The screens a user goes through with the sample loaded: both start pages, a help page
// and back, the results and back, the calendar of R with cursor keys, a tag and its
// removal, the calendar's help page and back, and its end.
struct ScriptedStep {
    std::vector<int> keys;
    const char* change;  // what the key changes on the screen
};
const ScriptedStep Session[] = {
    {Keys("\r"), "second start page"},
    {Keys("\r"), "menu, the sample loaded"},
    {Keys("h"), "help page"},
    {Keys("\r"), "menu after a page"},
    {Keys("p"), "results"},
    {{TestDevice::Idle}, "results, an idle wait"},
    {Keys("x"), "menu after the results"},
    {Keys("r"), "calendar of R"},
    {Extended(Left), "cursor key left"},
    {Extended(Up), "cursor key up"},
    {Extended(Down), "cursor key down"},
    {Keys("\r"), "tag a day"},
    {Keys("\r"), "untag it"},
    {Keys("?"), "calendar help page"},
    {Keys("\r"), "calendar after its help page"},
    {{CtrlQ}, "end of the calendar"},
};
constexpr int SessionSteps = sizeof Session / sizeof Session[0];

class TerminalSessionTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
        std::filesystem::copy_file(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT", folder_.Path() / "SAMPLE.DAT");
        SetStoreDay(22, 12, 2026);
    }

    // Runs the session through a device for this terminal; the steps it took.
    std::vector<ReplayingDevice::Step> RunSession(const TerminalProfile& profile, int rows) {
        std::vector<int> script;
        for (const ScriptedStep& step : Session) script = script + step.keys;
        Output output(rows);
        ReplayingDevice replaying(device_, output, profile);
        Outcome outcome = Run(script, [&] {
            InstallConsoleDevice(&replaying);
            return RunLunavue("sample");
        });
        EXPECT_EQ(outcome, Outcome::WaitingForKey);
        return replaying.steps;
    }
};

TEST_F(TerminalSessionTest, EveryPresentShowsTheModelInEveryTerminal) {
    struct Terminal {
        const char* what;
        TerminalProfile profile;
        int rows;
    } terminals[] = {
        {"a terminal TERM does not name", ProfileFrom(nullptr, nullptr, nullptr, nullptr, "UTF-8"), 25},
        {"the Linux console", ProfileFrom(nullptr, "linux", nullptr, nullptr, "UTF-8"), 25},
        {"xterm at 16 colours", ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8"), 25},
        {"xterm at 256 colours", ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "UTF-8"), 25},
        {"24-bit colour", ProfileFrom("truecolor", "xterm-256color", nullptr, nullptr, "UTF-8"), 25},
        {"a tmux pane", ProfileFrom(nullptr, "tmux-256color", "/tmp/tmux-1/default,1,0", nullptr, "UTF-8"), 25},
        {"GNU screen", ProfileFrom(nullptr, "screen", nullptr, "1234.pts-0.host", "UTF-8"), 25},
        {"xterm at 80 x 24, the view of 24 rows", ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "UTF-8"),
         24},
        {"a tmux pane of 80 x 23", ProfileFrom(nullptr, "tmux-256color", "/tmp/tmux-1/default,1,0", nullptr, "UTF-8"),
         23},
    };
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.what);
        std::vector<ReplayingDevice::Step> steps = RunSession(terminal.profile, terminal.rows);
        // The first wait is at the first start page; one more for each key of the script.
        ASSERT_EQ(steps.size(), static_cast<size_t>(SessionSteps + 1));
        EXPECT_NE(steps[5].screen.find("Questions adressed"), std::string::npos) << steps[5].screen;
        EXPECT_NE(steps[7].screen.find("<Q>uit"), std::string::npos) << steps[7].screen;
        EXPECT_EQ(steps[6].bytes, 0) << "an idle wait at the results sends nothing";
        for (int k = 1; k <= SessionSteps; ++k) {
            SCOPED_TRACE(Session[k - 1].change);
            if (steps[k].notice) continue;  // the yardstick has nothing to send for it
            // Never worse than the yardstick by more than a quarter.
            EXPECT_LE(steps[k].bytes * 4, steps[k].reference * 5) << steps[k].bytes << " against " << steps[k].reference;
        }
        if (HasFailure()) return;
    }
}

// Bytes are the same on every run: typical changes have bounds, in xterm at sixteen
// colours and at 256 (whose colours take longer to name), and none costs more than the
// yardstick's only-the-changed-cells.
TEST_F(TerminalSessionTest, TypicalChangesStayWithinTheirBytes) {
    struct Bound {
        const char* change;
        long at16;
        long at256;
    } bounds[] = {
        // At sixteen colours too the grey of normal text is named as one of the 256.
        {"menu after a page", 480, 540},
        {"menu after the results", 480, 530},
        {"cursor key left", 3, 3},
        {"cursor key up", 3, 3},
        {"cursor key down", 1, 1},
        {"tag a day", 9, 15},
        {"untag it", 9, 15},
    };
    for (const char* term : {"xterm", "xterm-256color"}) {
        SCOPED_TRACE(term);
        std::vector<ReplayingDevice::Step> steps = RunSession(ProfileFrom(nullptr, term, nullptr, nullptr, "UTF-8"), 25);
        ASSERT_EQ(steps.size(), static_cast<size_t>(SessionSteps + 1));
        for (const Bound& bound : bounds) {
            SCOPED_TRACE(bound.change);
            int k = 1;
            while (k <= SessionSteps && std::string(Session[k - 1].change) != bound.change) ++k;
            ASSERT_LE(k, SessionSteps);
            EXPECT_LE(steps[k].bytes, std::string(term) == "xterm" ? bound.at16 : bound.at256) << steps[k].sent;
            EXPECT_LE(steps[k].bytes, steps[k].reference) << steps[k].sent;
            EXPECT_GT(steps[k].bytes, 0) << "the change must show";
        }
    }
}

}  // namespace
