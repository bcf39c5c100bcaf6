#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "tests/support/test_device.h"
#include "tests/support/scratch_folder.h"

// A screen row without its trailing blanks.
inline std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A row with each text starting at its column.
inline std::string Placed(std::initializer_list<std::pair<int, const char*>> texts) {
    std::string row;
    for (const auto& [column, text] : texts) {
        row.resize(static_cast<size_t>(column - 1), ' ');
        row += text;
    }
    return row;
}

// Runs screens of the program against a scripted keyboard in a temporary folder that
// holds copies of the shipped pages.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the shipped pages (or the named ones only) into the folder.
    void CopyPages();
    void WriteFile(const std::string& name, const std::string& bytes);
    void RemoveFile(const std::string& name);

    enum class Outcome { Returned, Ended, WaitingForKey };
    // Runs body with the script; reports how it stopped. exitCode is set for Returned
    // (the body's result) and Ended.
    template <typename Body>
    Outcome Run(const std::vector<int>& script, Body body) {
        device_.Reset(script);
        InstallConsoleDevice(&device_);
        try {
            exitCode = body();
            return Outcome::Returned;
        } catch (const TestDevice::ProgramEnded& ended) {
            exitCode = ended.exitCode;
            return Outcome::Ended;
        } catch (const TestDevice::ScriptExhausted&) {
            return Outcome::WaitingForKey;
        }
    }
    // The program from start-up.
    Outcome RunProgram(const std::vector<int>& script);

    // Keys that walk from start-up past the two start pages to the menu.
    static std::vector<int> PastStartPages() { return Keys("\r\r"); }

    std::string Row(int row) const { return Screen().RowText(row); }
    std::string ScreenText() const { return Screen().Dump(); }

    TestDevice device_;
    int exitCode = -1;
    ScratchFolder folder_{"test"};
};
