/*
 * Checks that the static Printer calls reach whatever logger sits in the shared slot
 * Printer::Logger, and that they do nothing when it is empty. One test logger turns calls into
 * strings to compare; the other counts its living instances, so that lifetimes can be checked
 * while threads log. The slot is global to the process, so a test that fills it must empty it
 * again: the test without a logger asserts that it finds the slot empty.
 */
#include "lumora/os/Printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

namespace {

using lumora::E_LOG_LEVEL;
using lumora::os::Printer;

// Stores each call as the level number, a colon and the text, with a hint after a bar:
// "3:Corrupted file|a.bin". The lines vector has no lock, so this logger fits only tests that log
// from one thread.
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
        // Each wide character is cut to one char, which keeps ASCII text intact but not other
        // characters.
        std::string narrow;
        for (; *text; ++text)
            narrow.push_back(static_cast<char>(*text));
        lines.push_back(std::to_string(l) + ":" + narrow);
    }
    void logv(E_LOG_LEVEL l, char const* format, std::va_list args) override
    {
        // Text longer than 255 characters is cut by vsnprintf.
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
        // The slot holds the only counted reference. The raw pointer serves for looking inside and
        // dangles once TearDown resets the slot.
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
    // The numbers are the levels: error 3, warning 2, and 1 for logf without a level, which logs
    // as information.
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

namespace {

// The alive counter belongs to the test and must outlive each logger, as the destructor still
// writes to it. It is atomic because the last reference may be dropped on a logging thread.
class CountingLogger : public lumora::ILogger {
public:
    explicit CountingLogger(std::atomic<int>* alive) : alive(alive) { ++*alive; }
    ~CountingLogger() override { --*alive; }
    E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(E_LOG_LEVEL) override {}
    void log(char const*, E_LOG_LEVEL) override { ++lines; }
    void log(char const*, char const*, E_LOG_LEVEL) override { ++lines; }
    void log(wchar_t const*, E_LOG_LEVEL) override { ++lines; }
    void logv(E_LOG_LEVEL, char const*, std::va_list) override { ++lines; }
    std::atomic<int>* alive;
    std::atomic<int> lines{0};
};

TEST(PrinterThreads, logging_from_threads_while_the_logger_is_replaced_is_safe)
{
    std::atomic<int> alive{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back([&] {
            while (!stop.load()) {
                Printer::log("Corrupted file", "a.bin", lumora::ELL_ERROR);
                Printer::logf(lumora::ELL_WARNING, "%d", 1);
            }
        });
    // Even steps install a logger and odd ones empty the slot, so 1000 loggers come and go under
    // the three threads. A call in progress needs a reference of its own, or the reset would
    // destroy the logger beneath it.
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            Printer::Logger.reset(); // the last reference may go while a thread logs
        else
            Printer::Logger = new CountingLogger(&alive);
    }
    // Must come before the joins, since the threads loop until they see it.
    stop = true;
    for (auto& t : loggers)
        t.join();
    Printer::Logger.reset();
    EXPECT_EQ(alive.load(), 0);
}

TEST(PrinterThreads, slot_keeps_one_reference_and_hands_out_others)
{
    std::atomic<int> alive{0};
    boost::intrusive_ptr<CountingLogger> mine(new CountingLogger(&alive));
    Printer::Logger = mine;
    // One reference is held by mine and one by the slot; the copy below makes three, and leaving
    // its scope gives that one back.
    EXPECT_EQ(mine->getReferenceCount(), 2);
    {
        boost::intrusive_ptr<lumora::ILogger> copy = Printer::Logger;
        EXPECT_EQ(copy.get(), mine.get());
        EXPECT_EQ(mine->getReferenceCount(), 3);
    }
    Printer::Logger.reset();
    EXPECT_EQ(mine->getReferenceCount(), 1);
    mine.reset();
    EXPECT_EQ(alive.load(), 0);
}

} // namespace
