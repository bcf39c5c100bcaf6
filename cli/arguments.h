#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The arguments of the program or of one of its commands, read against the options it
// takes: long options as --opt VALUE or --opt=VALUE, in any order around the names; --
// ends the options ("-" alone is a name: standard input or output). -h stands for --help
// wherever --help is taken.

struct OptionSpec {
    const char* name;   // "--date"
    const char* value;  // the value it takes, as the help calls it ("YYYY-MM-DD"); nullptr for none
    const char* needs;  // what is told when the value is missing: "--cycle takes a cycle's number, ..."
    const char* help;   // its lines of --help, exactly as printed
};

struct Argument {
    const OptionSpec* option = nullptr;  // nullptr for a name
    std::string_view text;               // the name, or the option's name as given ("--date")
    std::string_view value;              // the option's value
};

struct Arguments {
    std::vector<Argument> given;  // in the order given

    std::vector<std::string_view> Names() const;
    // The first time the option was given; nullptr when it was not.
    const Argument* Find(std::string_view option) const;
    bool Has(std::string_view option) const { return Find(option) != nullptr; }
    int Count(std::string_view option) const;
};

// An argument that reads as an option rather than a name ("-" alone is a name:
// standard input or output).
inline bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// Reads argv against options. Empty when every argument was understood, else the one
// fault, naming the option: "unknown option --bogus", "--svg needs the name of the file
// to write", "--help takes no value". An argument that begins with -- is never taken
// as the value that follows an option (--svg --all is a forgotten OUT far more often
// than a file named "--all"); --opt=--VALUE gives such a value. "-" and "-36.5" are
// taken.
std::string ParseArguments(std::span<const OptionSpec> options, int argc, const char* const* argv, Arguments& into);
