#pragma once
// An environment variable set, or unset, for as long as the object lives, then put back
// as it was: a test never depends on what the shell that ran it had set.
#include <stdlib.h>

#include <optional>
#include <string>

class ScopedVariable {
public:
    // value nullptr: the variable is unset.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* before = getenv(name)) before_ = before;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (before_)
            setenv(name_.c_str(), before_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};
