/*
 * Checks that sys::print and sys::println format their text once, cut it at 8191 characters and
 * hand it to the console. The fixture SysPrint installs Capture as the console's sink, so the
 * output gathers in gOut, and it puts the old sink and output switch back after each test.
 */
#include "Core/Sys.h"

#include "vnf/console/Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gOut;

void Capture(char const* piece)
{
    // Appending keeps the checks independent of how many pieces a line arrives in.
    gOut += piece;
}

class SysPrint : public testing::Test {
protected:
    void SetUp() override
    {
        gOut.clear();
        mOldSink = vnf::detail::SetConsoleSink(Capture);
        mOldOutput = vnf::Console::SetOutputDebugString(true);
    }
    void TearDown() override
    {
        vnf::Console::SetOutputDebugString(mOldOutput);
        vnf::detail::SetConsoleSink(mOldSink);
    }

    vnf::detail::ConsoleSink mOldSink = nullptr;
    bool mOldOutput = false;
};

TEST_F(SysPrint, PrintWritesTheFormattedTextAsOneLine)
{
    sys::print("frame %d took %s", 12, "3 ms");
    EXPECT_EQ(gOut, "frame 12 took 3 ms\n");
}

TEST_F(SysPrint, PrintlnAppendsALineFeedAheadOfTheConsolesOwn)
{
    sys::println("done %c", '!');
    EXPECT_EQ(gOut, "done !\n\n");
}

TEST_F(SysPrint, FormattedTextIsNeverReadAsAFormatAgain)
{
    sys::print("%s", "50% %s %d %n");
    EXPECT_EQ(gOut, "50% %s %d %n\n");
    gOut.clear();
    sys::println("%s", "%x%%");
    EXPECT_EQ(gOut, "%x%%\n\n");
}

TEST_F(SysPrint, TextLongerThanTheBufferIsCut)
{
    std::string longText(10000, 'y');
    sys::print("%s", longText.c_str());
    EXPECT_EQ(gOut, std::string(8191, 'y') + "\n");
    gOut.clear();
    sys::println("%s", longText.c_str());
    // The cut takes only text: both line feeds still follow the 8191 characters.
    EXPECT_EQ(gOut, std::string(8191, 'y') + "\n\n");
}

TEST_F(SysPrint, NothingReachesTheConsoleWhileItsOutputIsOff)
{
    vnf::Console::SetOutputDebugString(false);
    sys::print("hidden");
    sys::println("hidden");
    EXPECT_EQ(gOut, "");
}

} // namespace
