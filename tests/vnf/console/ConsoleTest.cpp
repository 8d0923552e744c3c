/*
 * Replaces the console's sink with a function that stores the pieces it receives, then checks how
 * text with {tags} is split, formatted and applied to the colour stack. Stack, default colour,
 * sink and output flag are shared by the whole process, so the fixture sets them before a test and
 * puts the sink and flag back afterwards. The tests without the fixture cover the output flag, the
 * name lookups and the buffer that formats the text.
 */
#include "vnf/console/Console.h"
#include "vnf/console/ConsoleScopeBuffer.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Global because the sink receives just the text, with no argument through which to pass a target.
std::vector<std::string> gPieces;

// Copies the text into a string, so the piece need not outlive the call.
void Capture(char const* piece)
{
    gPieces.emplace_back(piece);
}

// Captures the pieces written while it lives, with output switched on.
class ConsolePieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPieces.clear();
        // The previous sink and flag are kept here for TearDown to restore.
        mOldSink = vnf::detail::SetConsoleSink(Capture);
        mOldOutput = vnf::Console::SetOutputDebugString(true);
        vnf::ClearColorStack();
        // Pushing or setting a colour can change the default, so a value left by an earlier test
        // must not carry over.
        vnf::Console::sDefaultColor = vnf::Console::NoColor;
    }
    void TearDown() override
    {
        vnf::Console::SetOutputDebugString(mOldOutput);
        vnf::detail::SetConsoleSink(mOldSink);
        vnf::ClearColorStack();
    }

    vnf::detail::ConsoleSink mOldSink = nullptr;
    bool mOldOutput = false;
};

TEST_F(ConsolePieces, MarkupSplitsTextAndDrivesTheColourStack)
{
    // The push and its pop are in separate calls: the stack keeps its state between prints.
    vnf::Console::PrintRaw("a{push:red}b");
    EXPECT_EQ(vnf::Console::sStackLevel, 1u);
    EXPECT_EQ(vnf::Console::sStackColor[0], vnf::Console::Red);
    vnf::Console::PrintRaw("{pop}c");
    EXPECT_EQ(vnf::Console::sStackLevel, 0u);
    EXPECT_EQ(gPieces, (std::vector<std::string>{"a", "b", "c"}));

    gPieces.clear();
    vnf::Console::PrintRaw("a{push:red}b{pop}c");
    EXPECT_EQ(gPieces, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(vnf::Console::sStackLevel, 0u);
}

TEST_F(ConsolePieces, TagTable)
{
    struct Case {
        char const* text;
        unsigned level;
        vnf::Console::Color top;
    };
    using C = vnf::Console;
    // An unknown name ends differently by tag: push stores LBlack, while set stores NoColor. Tags
    // that are not known, and the background ones, leave the stack alone.
    Case const cases[] = {
        {"{push:lb}", 1, C::LBlack},       // a prefix selects the first colour it begins
        {"{push:lblue}", 1, C::LBlue},
        {"{push:white}", 1, C::White},
        {"{push:nosuch}", 1, C::LBlack},   // no match: the console's colour (0)
        {"{push:red}{set:green}", 1, C::Green},
        {"{push:red}{set:nosuch}", 1, C::NoColor},
        {"{push:red}{set:}", 1, C::NoColor},
        {"{push:red}{clear}{bgpush:blue}{bgpop}{unknown}", 1, C::Red},
        {"{push:red}{push:blue}{pop}", 1, C::Red},
        {"{popcorn}", 0, C::LBlack},       // begins with "pop"
    };
    for (auto const& c : cases) {
        vnf::ClearColorStack();
        // Gives slot 0 a known colour, so that a row does not depend on the one before it.
        vnf::Console::sStackColor[0] = C::LBlack;
        vnf::Console::PrintRaw(c.text);
        EXPECT_EQ(vnf::Console::sStackLevel, c.level) << c.text;
        if (c.level) {
            EXPECT_EQ(vnf::Console::sStackColor[c.level - 1], c.top) << c.text;
        }
    }
    EXPECT_TRUE(gPieces.empty()) << "tags write no text";
}

TEST_F(ConsolePieces, SetWithAnEmptyStackChangesTheDefault)
{
    // With nothing pushed there is no top entry to replace, so set writes the default colour and
    // the level stays 0.
    vnf::Console::PrintRaw("{set:nosuch}");
    EXPECT_EQ(vnf::Console::sDefaultColor, vnf::Console::NoColor);
    vnf::Console::SetColor(vnf::Console::Cyan);
    EXPECT_EQ(vnf::Console::sDefaultColor, vnf::Console::Cyan);
    EXPECT_EQ(vnf::Console::sStackLevel, 0u);
}

TEST_F(ConsolePieces, StackHoldsEightAndPopStopsAtEmpty)
{
    // Pushes colours 0 to 8 onto eight slots. Slot 7 holding colour 7 shows that the ninth push
    // did not overwrite the top.
    for (int i = 0; i < 9; ++i)
        vnf::Console::PushColor(static_cast<vnf::Console::Color>(i));
    EXPECT_EQ(vnf::Console::sStackLevel, 8u);
    EXPECT_EQ(vnf::Console::sStackColor[7], static_cast<vnf::Console::Color>(7)) << "the ninth is ignored";
    EXPECT_EQ(vnf::Console::sDefaultColor, vnf::GetConsoleColor()) << "first push records the default";
    // Two pops more than there are entries; the level must stop at 0 rather than go below it.
    for (int i = 0; i < 10; ++i)
        vnf::Console::PopColor();
    EXPECT_EQ(vnf::Console::sStackLevel, 0u);
}

TEST_F(ConsolePieces, LongTextIsWrittenInPiecesOf255WithNothingLost)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>('a' + i % 26);
    vnf::Console::PrintRaw(text.c_str());
    // 600 characters split into 255 + 255 + 90.
    ASSERT_EQ(gPieces.size(), 3u);
    EXPECT_EQ(gPieces[0].size(), 255u);
    EXPECT_EQ(gPieces[1].size(), 255u);
    EXPECT_EQ(gPieces[2].size(), 90u);
    EXPECT_EQ(gPieces[0] + gPieces[1] + gPieces[2], text);
}

TEST_F(ConsolePieces, LongTagIsCutAndUnclosedTagIsDropped)
{
    // The tag is far longer than a colour name, yet none of it may leak out as text, and printing
    // must resume right after the closing brace.
    std::string tag = "{push:" + std::string(100, 'r') + "}x";
    vnf::Console::PrintRaw(tag.c_str());
    EXPECT_EQ(gPieces, std::vector<std::string>{"x"});
    gPieces.clear();
    vnf::Console::PrintRaw("ab{push:red");
    EXPECT_EQ(gPieces, std::vector<std::string>{"ab"});
    vnf::Console::PrintRaw(nullptr);
}

TEST_F(ConsolePieces, PrintlnFormatsWholeTextBeyondTheInlineBuffer)
{
    std::string longArg(3000, 'q');
    vnf::Console::Println("<%s>%d", longArg.c_str(), 7);
    std::string joined;
    // The sink gets the long line in several pieces, so they are joined before comparing.
    for (auto const& p : gPieces)
        joined += p;
    EXPECT_EQ(joined, "<" + longArg + ">7\n");
}

TEST_F(ConsolePieces, PercentInArgumentsReachesTheSinkUnchanged)
{
    // The text is formatted once. Treating the result as a format again would read arguments that
    // do not exist.
    vnf::Console::Print("%s", "100% %d %n");
    EXPECT_EQ(gPieces, std::vector<std::string>{"100% %d %n"});
}

TEST_F(ConsolePieces, OutputOffWritesNothingButStillParses)
{
    // The flag gates the sink and not the parser, so colours stay balanced when a push and its pop
    // fall on different sides of a switch.
    vnf::Console::SetOutputDebugString(false);
    vnf::Console::Println("a{push:red}b");
    EXPECT_TRUE(gPieces.empty());
    EXPECT_EQ(vnf::Console::sStackLevel, 1u);
}

TEST(ConsoleFlag, SetReturnsThePreviousValue)
{
    bool old = vnf::Console::SetOutputDebugString(true);
    EXPECT_TRUE(vnf::Console::SetOutputDebugString(false));
    // Checks the false set just above and puts the original flag back in the same call.
    EXPECT_FALSE(vnf::Console::SetOutputDebugString(old));
}

TEST(ConsoleNames, TablesAndLookups)
{
    EXPECT_STREQ(vnf::Console::GetColorName(vnf::Console::LMagenta), "lmagenta");
    EXPECT_STREQ(vnf::Console::GetColorName(vnf::Console::White), "white");
    EXPECT_STREQ(vnf::Console::GetInstrName(vnf::Console::BgClear), "bgclear");
    EXPECT_STREQ(vnf::Console::GetInstrName(vnf::Console::Push), "push:");
    EXPECT_EQ(vnf::GetColor("yellowish", 9), vnf::Console::Yellow) << "compared over the name's length";
    // Here the given text is the shorter one, so its two letters decide. An empty text would match
    // on zero letters and is answered with NoColor.
    EXPECT_EQ(vnf::GetColor("re", 2), vnf::Console::Red);
    EXPECT_EQ(vnf::GetColor("", 0), vnf::Console::NoColor);
    EXPECT_EQ(vnf::GetColor(nullptr, 3), vnf::Console::NoColor);
    EXPECT_EQ(vnf::GetConsoleColor(), vnf::Console::LBlack);
}

std::string Format(bool line, char const* fmt, ...)
{
    vnf::ConsoleScopeBuffer buffer;
    va_list args;
    va_start(args, fmt);
    // One branch runs, so the argument list is consumed once. The result is copied into a string
    // before the buffer goes out of scope.
    std::string s = line ? buffer.VPrintln(fmt, args) : buffer.VPrint(fmt, args);
    va_end(args);
    return s;
}

TEST(ConsoleScopeBuffer, InlineAndHeapAtTheBoundaries)
{
    // With newline and terminator, 1022 characters need 1024 bytes and 1023 need 1025; without the
    // newline, 1023 need 1024. The lengths thus straddle that size for both calls.
    for (std::size_t len : {0u, 1021u, 1022u, 1023u, 1024u, 5000u}) {
        std::string text(len, 'k');
        EXPECT_EQ(Format(true, "%s", text.c_str()), text + "\n") << len;
        EXPECT_EQ(Format(false, "%s", text.c_str()), text) << len;
    }
}

} // namespace
