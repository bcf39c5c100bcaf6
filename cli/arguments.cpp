/*
 * Turns the argument list into an ordered list of names and options, checked against the options a
 * command takes. ParseArguments fills it and stops at the first fault, which it returns as text;
 * Names, Find and Count then answer from that list.
 */
#include "cli/arguments.h"

namespace {
const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view name) {
    // The one short spelling every command has always taken.
    if (name == "-h") name = "--help";
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

// An option's own wording goes first; otherwise the text is joined from its name and value, as
// "--date needs YYYY-MM-DD".
std::string MissingValue(const OptionSpec& option) {
    if (option.needs != nullptr) return option.needs;
    return std::string(option.name) + " needs " + option.value;
}
}  // namespace

std::vector<std::string_view> Arguments::Names() const {
    std::vector<std::string_view> names;
    for (const Argument& argument : given)
        if (argument.option == nullptr) names.push_back(argument.text);
    return names;
}

const Argument* Arguments::Find(std::string_view option) const {
    for (const Argument& argument : given)
        if (argument.option != nullptr && option == argument.option->name) return &argument;
    return nullptr;
}

int Arguments::Count(std::string_view option) const {
    int count = 0;
    for (const Argument& argument : given)
        if (argument.option != nullptr && option == argument.option->name) ++count;
    return count;
}

// The entries point into argv and options, which have to outlive them. After a fault, into holds
// what was read before it.
std::string ParseArguments(std::span<const OptionSpec> options, int argc, const char* const* argv, Arguments& into) {
    into.given.clear();
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || !IsOption(argument)) {
            into.given.push_back({nullptr, argument, {}});
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = argument;
        std::string_view value;
        bool joined = false;
        // Only long options are split at the sign. The value may be empty, as in --date=, and is
        // passed on so.
        if (size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            joined = true;
        }
        const OptionSpec* option = FindOption(options, name);
        if (option == nullptr) return "unknown option " + std::string(name);
        if (option->value == nullptr) {
            if (joined) return std::string(option->name) + " takes no value";
        } else if (!joined) {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) return MissingValue(*option);
            value = argv[++i];
        }
        // The table's spelling is kept, so -h is found as --help.
        into.given.push_back({option, option->name, value});
    }
    return "";
}
