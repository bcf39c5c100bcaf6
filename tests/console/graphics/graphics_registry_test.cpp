/*
 * Checks which display drivers and stroked fonts can be registered, and that one refused
 * registration stops the program at startup. The tests steer this through a global name that the
 * replaced refusal hook compares with each name it is given. Registrations outlast a single
 * program run, so the fixture and the loop over refused names clear them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/graphics/registry.h"
#include "tests/support/program_harness.h"

// This test program's own answer to every registration, in place of the program's: it
// refuses the one name a test asks it to.
namespace {
const char* refusedName = nullptr;
}
// Stands outside the unnamed namespace because it needs external linkage to be linked in as the
// hook. A null result accepts the name.
const char* RegistrationRefusal(const char* name) {
    return refusedName != nullptr && std::strcmp(name, refusedName) == 0 ? "Refused by the test" : nullptr;
}

namespace {
class RegistrationTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
        ForgetRegistrations();
    }
    void TearDown() override {
        // The global outlives the fixture: left at "Triplex", it would make later tests in this
        // process fail.
        refusedName = nullptr;
        ForgetRegistrations();
        ProgramTest::TearDown();
    }
};

TEST_F(RegistrationTest, AFailedRegistrationEndsTheProgramWithItsLine) {
    struct Case {
        const char* refused;
        const char* line;
        // Drivers come before fonts, so refusing "Small" leaves all five drivers and the two fonts
        // ahead of it.
        int drivers, fonts;  // registered before the failure
    } cases[] = {
        {"AT&T", "AT&T: Refused by the test", 0, 0},       {"Hercules", "Hercules: Refused by the test", 3, 0},
        {"PC-3720", "PC-3720: Refused by the test", 4, 0}, {"Gothic", "Gothicfont: Refused by the test", 5, 0},
        {"Small", "Smallfont: Refused by the test", 5, 2}, {"Triplex", "Triplexfont: Refused by the test", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // Drops what the previous round registered before its refusal, which would otherwise add
        // to the counts.
        ForgetRegistrations();
        refusedName = c.refused;
        ASSERT_EQ(RunProgram(PastStartPages()), Outcome::Ended);
        EXPECT_EQ(exitCode, 1);
        std::string line = Row(2);
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the line becomes
        // empty.
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(Row(1).find_first_not_of(' '), std::string::npos);  // before anything else is shown
        EXPECT_EQ(RegisteredDriverCount(), c.drivers);                // the remaining ones are not tried
        EXPECT_EQ(RegisteredFontCount(), c.fonts);
    }
}

TEST_F(RegistrationTest, OnlyTheBuiltInNamesAreTaken) {
    struct Case {
        const char* name;
        bool driver;
        int result;  // the index, or -1
        const char* error;
    } cases[] = {
        {"CGA", true, 0, nullptr},
        {"CGA", true, 0, nullptr},  // again: the same entry
        {"VESA", true, -1, "No such display driver"},
        {"Small", false, 0, nullptr},
        {"Script", false, -1, "No such stroked font"},
        {"", true, -1, "Invalid name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drivers and fonts are indexed separately: "Small" gets 0 although "CGA" already holds
        // driver 0.
        int result = c.driver ? RegisterDisplayDriver(c.name) : RegisterStrokedFont(c.name);
        EXPECT_EQ(result, c.result);
        if (c.error != nullptr) {
            EXPECT_STREQ(GraphicsErrorText(), c.error);
        }
    }
    EXPECT_TRUE(DisplayDriverRegistered("CGA"));
    EXPECT_FALSE(DisplayDriverRegistered("EGA-VGA"));
    EXPECT_TRUE(StrokedFontRegistered("Small"));
}

TEST_F(RegistrationTest, TheProgramStartsWhenEveryRegistrationSucceeds) {
    EXPECT_EQ(RunProgram(PastStartPages()), Outcome::WaitingForKey);
    EXPECT_EQ(RegisteredDriverCount(), 5);
    EXPECT_EQ(RegisteredFontCount(), 4);
}
}  // namespace
