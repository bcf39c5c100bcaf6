#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr OptionSpec Options[] = {
    {"--svg", "OUT", "--svg needs the name of the file to write", ""},
    {"--cycle", "N", nullptr, ""},
    {"--all", nullptr, nullptr, ""},
    {"--help", nullptr, nullptr, ""},
};

// What was understood, one word an argument: "name:TEXT" or "--opt=VALUE" ("--opt"
// alone for an option without a value).
std::vector<std::string> Understood(const Arguments& arguments) {
    std::vector<std::string> words;
    for (const Argument& argument : arguments.given) {
        if (argument.option == nullptr)
            words.push_back("name:" + std::string(argument.text));
        else if (argument.option->value == nullptr)
            words.push_back(std::string(argument.text));
        else
            words.push_back(std::string(argument.text) + "=" + std::string(argument.value));
    }
    return words;
}

TEST(ParseArguments, BothFormsInAnyOrderUntilTheEndOfTheOptions) {
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> understood;
    } cases[] = {
        {{}, {}},
        {{"cycles"}, {"name:cycles"}},
        {{"cycles", "--svg", "out.svg"}, {"name:cycles", "--svg=out.svg"}},
        {{"--svg", "out.svg", "cycles"}, {"--svg=out.svg", "name:cycles"}},
        {{"--svg=out.svg", "cycles"}, {"--svg=out.svg", "name:cycles"}},
        {{"--all", "cycles", "--cycle", "3"}, {"--all", "name:cycles", "--cycle=3"}},
        // Only the first "=" divides; an empty value is a value.
        {{"--svg=a=b.svg"}, {"--svg=a=b.svg"}},
        {{"--svg="}, {"--svg="}},
        // "-" is a name, and a value; so is a negative number.
        {{"-", "--svg", "-"}, {"name:-", "--svg=-"}},
        {{"--cycle", "-3"}, {"--cycle=-3"}},
        // A value that begins with -- only in the joined form.
        {{"--svg=--all"}, {"--svg=--all"}},
        // -- ends the options, and only the first is taken for that.
        {{"--", "--all", "-h"}, {"name:--all", "name:-h"}},
        {{"--all", "--", "--", "x"}, {"--all", "name:--", "name:x"}},
        {{"--svg", "out", "--", "--svg"}, {"--svg=out", "name:--svg"}},
        // -h is --help.
        {{"-h"}, {"--help"}},
        {{"cycles", "-h"}, {"name:cycles", "--help"}},
        // Given twice, kept twice: the command decides.
        {{"--all", "--all"}, {"--all", "--all"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.argv));
        Arguments arguments;
        EXPECT_EQ(ParseArguments(Options, static_cast<int>(c.argv.size()), c.argv.data(), arguments), "");
        EXPECT_EQ(Understood(arguments), c.understood);
    }
}

TEST(ParseArguments, AnOptionNotUnderstoodIsNamed) {
    struct Case {
        std::vector<const char*> argv;
        const char* fault;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"cycles", "--bogus=3"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-svg", "out"}, "unknown option -svg"},
        {{"--SVG", "out"}, "unknown option --SVG"},
        {{"--al"}, "unknown option --al"},
        {{"-h=1"}, "unknown option -h=1"},
        {{"---all"}, "unknown option ---all"},
        // A missing value: at the end, or where the next argument begins with --.
        {{"cycles", "--svg"}, "--svg needs the name of the file to write"},
        {{"--svg", "--all", "cycles"}, "--svg needs the name of the file to write"},
        {{"--svg", "--", "x"}, "--svg needs the name of the file to write"},
        {{"--svg", "--bogus"}, "--svg needs the name of the file to write"},
        {{"--cycle"}, "--cycle needs N"},
        // A value where none is taken.
        {{"--all=yes"}, "--all takes no value"},
        {{"--help="}, "--help takes no value"},
        // The first fault is told, whatever follows.
        {{"--bogus", "--svg"}, "unknown option --bogus"},
        {{"--svg", "--bogus"}, "--svg needs the name of the file to write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.argv));
        Arguments arguments;
        EXPECT_EQ(ParseArguments(Options, static_cast<int>(c.argv.size()), c.argv.data(), arguments), c.fault);
    }
}

TEST(ParseArguments, TheCommandAsksByTheOptionsName) {
    const char* argv[] = {"a", "--cycle", "2", "b", "-h", "--cycle=5"};
    Arguments arguments;
    ASSERT_EQ(ParseArguments(Options, 6, argv, arguments), "");
    EXPECT_EQ(arguments.Names(), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(arguments.Count("--cycle"), 2);
    ASSERT_NE(arguments.Find("--cycle"), nullptr);
    EXPECT_EQ(arguments.Find("--cycle")->value, "2");
    EXPECT_TRUE(arguments.Has("--help"));
    EXPECT_FALSE(arguments.Has("--svg"));
    EXPECT_EQ(arguments.Count("--all"), 0);
    // A second reading starts afresh.
    const char* again[] = {"--all"};
    ASSERT_EQ(ParseArguments(Options, 1, again, arguments), "");
    EXPECT_TRUE(arguments.Names().empty());
    EXPECT_TRUE(arguments.Has("--all"));
    EXPECT_FALSE(arguments.Has("--cycle"));
}
}  // namespace
