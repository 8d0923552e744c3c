#include "lumora/os/Printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using lumora::E_LOG_LEVEL;
using lumora::os::Printer;

class RecordingLogger : public lumora::ILogger {
public:
    E_LOG_LEVEL getLogLevel() const override { return level; }
    void setLogLevel(E_LOG_LEVEL l) override { level = l; }
    void log(char const* text, E_LOG_LEVEL l) override { lines.push_back(std::to_string(l) + ":" + text); }
    void log(char const* text, char const* hint, E_LOG_LEVEL l) override
    {
        lines.push_back(std::to_string(l) + ":" + text + "|" + hint);
    }
    void log(wchar_t const* text, E_LOG_LEVEL l) override
    {
        std::string narrow;
        for (; *text; ++text)
            narrow.push_back(static_cast<char>(*text));
        lines.push_back(std::to_string(l) + ":" + narrow);
    }
    void logv(E_LOG_LEVEL l, char const* format, std::va_list args) override
    {
        char buf[256];
        std::vsnprintf(buf, sizeof buf, format, args);
        lines.push_back(std::to_string(l) + ":" + buf);
    }

    E_LOG_LEVEL level = lumora::ELL_INFORMATION;
    std::vector<std::string> lines;
};

// Installs a recording logger for one test and removes it afterwards.
class PrinterWithLogger : public ::testing::Test {
protected:
    void SetUp() override
    {
        logger = new RecordingLogger;
        Printer::Logger = logger;
    }
    void TearDown() override { Printer::Logger.reset(); }
    RecordingLogger* logger = nullptr;
};

TEST(Printer, without_logger_level_is_none_and_calls_do_nothing)
{
    ASSERT_FALSE(Printer::Logger);
    EXPECT_EQ(Printer::getLogLevel(), lumora::ELL_NONE);
    Printer::log("dropped", lumora::ELL_ERROR);
    Printer::log("dropped", "hint", lumora::ELL_ERROR);
    Printer::log(L"dropped", lumora::ELL_ERROR);
    Printer::logf("dropped %d", 1);
    Printer::logf(lumora::ELL_WARNING, "dropped %s", "x");
    Printer::setLogLevel(lumora::ELL_TRACE);
    EXPECT_EQ(Printer::getLogLevel(), lumora::ELL_NONE);
}

TEST_F(PrinterWithLogger, every_form_reaches_the_installed_logger_with_its_level)
{
    Printer::log("plain", lumora::ELL_ERROR);
    Printer::log("Corrupted file", "a.bin", lumora::ELL_ERROR);
    Printer::log(L"wide", lumora::ELL_WARNING);
    Printer::logf("n=%d", 42);
    Printer::logf(lumora::ELL_WARNING, "%s!", "warn");
    std::vector<std::string> want{"3:plain", "3:Corrupted file|a.bin", "2:wide", "1:n=42", "2:warn!"};
    EXPECT_EQ(logger->lines, want);
}

TEST_F(PrinterWithLogger, log_level_goes_through_the_logger)
{
    Printer::setLogLevel(lumora::ELL_ERROR);
    EXPECT_EQ(logger->level, lumora::ELL_ERROR);
    EXPECT_EQ(Printer::getLogLevel(), lumora::ELL_ERROR);
}

} // namespace
