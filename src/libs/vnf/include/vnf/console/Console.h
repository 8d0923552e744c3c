#pragma once
// The framework's diagnostic text output.
//
// Text may carry colour markup in braces: {push:red}, {set:lblue}, {pop}, {clear} and the
// background forms {bgpush:...}, {bgset:...}, {bgpop}, {bgclear}. Markup is always parsed (it
// drives the colour stack); the text between tags reaches the sink only while output is switched
// on, which it is not by default. The sink writes each piece to "consoleOutput.txt" in the home
// folder and to standard output, never interpreting it as a format.
#include <cstdarg>

namespace vnf {

class Console {
public:
    enum Color {
        LBlack, LBlue, LGreen, LCyan, LRed, LMagenta, LYellow, LWhite,
        Black, Blue, Green, Cyan, Red, Magenta, Yellow, White,
        NoColor  // 16: none
    };

    enum ConsoleInstr { Push, Set, Pop, Clear, BgPush, BgSet, BgPop, BgClear, InstrCount };

    // Sets the output flag; returns the previous value.
    static bool SetOutputDebugString(bool on);
    static bool IsOutputDebugString();

    static void Print(char const* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void VPrint(char const* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    static void Println(char const* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void VPrintln(char const* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    // Parses markup and writes the text pieces between tags.
    static void PrintRaw(char const* text);

    static void PushColor(Color c);
    static void PopColor();
    static void SetColor(Color c);

    static char const* GetColorName(Color c);
    static char const* GetInstrName(ConsoleInstr i);

    // The colour stack: at most kStackSize entries, the level counting those in use.
    static constexpr unsigned kStackSize = 8;
    static Color sStackColor[kStackSize];
    static unsigned sStackLevel;
    static Color sDefaultColor;
};

// The sink: writes text unchanged to the log file (opened on first use) and to standard output.
void Print(char const* text);

void ClearColorStack();
// Colour index for a name compared over min(len, name length) characters; NoColor when none
// matches (an empty name matches none).
Console::Color GetColor(char const* name, unsigned len);
// The terminal colour is not changed on this platform.
void SetConsoleColor(Console::Color c);
Console::Color GetConsoleColor();

} // namespace vnf

namespace vnf::detail {
// Test seam: when set, the pieces that would reach Print go to this function instead.
using ConsoleSink = void (*)(char const* piece);
ConsoleSink SetConsoleSink(ConsoleSink sink);
} // namespace vnf::detail
