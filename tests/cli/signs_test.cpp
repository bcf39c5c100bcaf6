#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "console/locale_charset.h"

namespace {
// What the commands write for the two signs in each kind of character set: the set's own
// character where it has one a terminal shows, else what the screens and the results
// table write in plain ASCII.
TEST(CommandSigns, FollowTheCharacterSet) {
    struct Case {
        const char* charset;
        bool utf8;
        std::string degree;
        std::string plusMinus;
    } cases[] = {
        {"UTF-8", true, "\u00b0", "\u00b1"},
        {"ISO-8859-1", false, "\xB0", "\xB1"},
        {"ISO-8859-15", false, "\xB0", "\xB1"},
        {"ANSI_X3.4-1968", false, "o", "+-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const LocaleCharset& charset = CharsetNamed(c.charset, c.utf8);
        EXPECT_EQ(DegreeSignIn(charset), c.degree);
        EXPECT_EQ(PlusMinusSignIn(charset), c.plusMinus);
    }
}
}  // namespace
