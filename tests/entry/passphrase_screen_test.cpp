// The passphrase of an encrypted data file asked on the message rows: nothing of it shown,
// Backspace taking back a character, Escape leaving the file unopened, characters beyond
// ASCII reaching scrypt in UTF-8 as age takes them from a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/store.h"
#include "entry/data_file.h"
#include "records/age_file.h"
#include "records/age_format.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"
#include "tests/support/test_device.h"

namespace {
const std::string Plain =
    "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 3 /  5 / 2023\r\n12 / 12 / 2023\r\n"
    "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
    "The days that have been categorized\r\n0\r\n";

// A low work factor keeps the test quick; the prompt does not depend on it.
void WritePassphraseFile(const std::string& name, const std::string& passphrase) {
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToPassphrase(passphrase, 10, seal));
    std::ofstream(name, std::ios::binary) << AgeEncrypt(Plain, seal);
}

class PassphraseScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(20, 3, 2024);
        InstallConsoleDevice(&device_);
        AskPassphrasesOnScreen();
    }
    void TearDown() override {
        SetPassphrasePrompt(nullptr);
        ForgetRecordsSeal();
        InstallConsoleDevice(nullptr);
    }
    std::string Row(int row) const {
        std::string text = Screen().RowText(row);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    TestDevice device_;
    ScratchFolder folder_{"passphrase"};
};

TEST_F(PassphraseScreenTest, ThePromptShowsNothingTypedAndEachWayOutIsTold) {
    const std::string cp437Umlaut(1, static_cast<char>(0x84));  // a-umlaut as the keys bring it
    struct Case {
        const char* what;
        std::string passphrase;
        std::vector<int> keys;
        std::string message;
        bool loaded;
    };
    const std::string wrong = "  cannot decrypt CYCLES.DAT: wrong passphrase, or not one of its keys";
    const Case cases[] = {
        {"typed and Enter", "moonlight", Keys("moonlight\r"), "  File has been retrieved successfully.", true},
        {"Backspace takes a character back", "moonlight", Keys("moonlighx\bt\r"),
         "  File has been retrieved successfully.", true},
        {"Backspace past the start", "moon", Keys("\b\bmoon\r"), "  File has been retrieved successfully.", true},
        {"a wrong one", "moonlight", Keys("sunlight\r"), wrong, false},
        {"Escape leaves it", "moonlight", Keys("moon\x1b"), "  cannot decrypt CYCLES.DAT: no passphrase given",
         false},
        {"an empty line gives none", "moonlight", Keys("\r"), "  cannot decrypt CYCLES.DAT: no passphrase given",
         false},
        {"beyond ASCII in UTF-8", "m\xc3\xa4rz", Keys("m" + cp437Umlaut + "rz\r"),
         "  File has been retrieved successfully.", true},
        {"an umlaut taken back whole", "mrz", Keys("m" + cp437Umlaut + "\brz\r"),
         "  File has been retrieved successfully.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePassphraseFile("CYCLES.DAT", c.passphrase);
        ClearScreen();
        device_.Reset(c.keys);
        LoadDataFile("CYCLES");
        EXPECT_EQ(Row(24), c.message);
        EXPECT_EQ(Data.HaveCycleData, c.loaded);
        EXPECT_EQ(RecordsSealed(), c.loaded);
    }

    // While it waits: the prompt, its keys, and none of what was typed.
    WritePassphraseFile("CYCLES.DAT", "moonlight");
    ClearScreen();
    device_.Reset(Keys("moonli"));
    EXPECT_THROW(LoadDataFile("CYCLES"), TestDevice::ScriptExhausted);
    EXPECT_EQ(Row(24), "  Passphrase:");
    EXPECT_EQ(Row(25), "  Enter: open the file  Esc: leave it");
    EXPECT_EQ(Screen().Dump().find("moonli"), std::string::npos);
}
}  // namespace
