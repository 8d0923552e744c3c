/*
 * Turns formatted text with brace tags into plain output and changes to a colour stack. The
 * formatting calls fill a ConsoleScopeBuffer and end in PrintRaw, which strips the tags, applies
 * push, set and pop, and hands runs of plain text to WritePiece. From there a piece goes to the
 * installed sink or, without one, to the log file and standard output. Nothing is written until
 * output is switched on, though tags still move the stack. One spin lock guards the stack, another
 * the opening of the file.
 */
#include "vnf/console/Console.h"

#include "vnf/console/ConsoleScopeBuffer.h"
#include "vnf/thread/SpinLock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vnf {

namespace {

std::atomic<bool> gIsOutputDebugString{false};
std::atomic<FILE*> gOutputFile{nullptr};
std::atomic<bool> gOutputFileTried{false};
std::atomic<detail::ConsoleSink> gSink{nullptr};

SpinLock& StackLock()
{
    static SpinLock lock;
    return lock;
}

SpinLock& FileLock()
{
    static SpinLock lock;
    return lock;
}

struct Name {
    char const* text;
    unsigned len;
};

// The position is the Color value: GetColor casts the index and GetColorName looks up by it, so
// the order must follow the enum.
constexpr Name gColors[16] = {
    {"lblack", 6}, {"lblue", 5}, {"lgreen", 6}, {"lcyan", 5},
    {"lred", 4}, {"lmagenta", 8}, {"lyellow", 7}, {"lwhite", 6},
    {"black", 5}, {"blue", 4}, {"green", 5}, {"cyan", 4},
    {"red", 3}, {"magenta", 7}, {"yellow", 6}, {"white", 5},
};

// In ConsoleInstr order, since PrintRaw switches on the index. No entry is a prefix of another, so
// the first match is the only one.
constexpr Name gInstructions[Console::InstrCount] = {
    {"push:", 5}, {"set:", 4}, {"pop", 3}, {"clear", 5},
    {"bgpush:", 7}, {"bgset:", 6}, {"bgpop", 5}, {"bgclear", 7},
};

void WritePiece(char const* piece)
{
    if (!gIsOutputDebugString.load(std::memory_order_relaxed))
        return;
    if (auto sink = gSink.load())
        sink(piece);
    else
        Print(piece);
}

// Opens the log file once. Without HOME (or when it cannot be opened) the text still goes to
// standard output.
FILE* OutputFile()
{
    if (gOutputFileTried.load(std::memory_order_acquire))
        return gOutputFile.load(std::memory_order_acquire);
    LockGuard<SpinLock> guard(FileLock());
    if (!gOutputFileTried.load(std::memory_order_relaxed)) {
        if (char const* home = std::getenv("HOME")) {
            std::string path = std::string(home) + "/consoleOutput.txt";
            gOutputFile.store(std::fopen(path.c_str(), "w"), std::memory_order_release);
        }
        // Set after the file pointer: a thread that sees true on the unlocked path must also see
        // the opened file.
        gOutputFileTried.store(true, std::memory_order_release);
    }
    return gOutputFile.load(std::memory_order_acquire);
}

} // namespace

Console::Color Console::sStackColor[Console::kStackSize] = {};
unsigned Console::sStackLevel = 0;
Console::Color Console::sDefaultColor = Console::NoColor;

bool Console::SetOutputDebugString(bool on)
{
    return gIsOutputDebugString.exchange(on);
}

bool Console::IsOutputDebugString()
{
    return gIsOutputDebugString.load();
}

void Console::Print(char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    VPrint(fmt, args);
    va_end(args);
}

void Console::VPrint(char const* fmt, va_list args)
{
    // Tags are looked for after formatting, so braces that come in through an argument are parsed
    // as well.
    ConsoleScopeBuffer buffer;
    PrintRaw(buffer.VPrint(fmt, args));
}

void Console::Println(char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    VPrintln(fmt, args);
    va_end(args);
}

void Console::VPrintln(char const* fmt, va_list args)
{
    ConsoleScopeBuffer buffer;
    PrintRaw(buffer.VPrintln(fmt, args));
}

// In "{push:red}Hi{pop}" the first tag pushes colour 12, Hi is collected, and the second tag
// flushes Hi before it pops. An unknown tag is dropped from the output too, and a brace left open
// swallows the rest of the text.
void Console::PrintRaw(char const* text)
{
    if (!text)
        return;
    char pending[256];
    unsigned pendingLen = 0;
    char tag[33];
    unsigned tagLen = 0;
    bool inTag = false;

    auto flush = [&] {
        if (pendingLen) {
            pending[pendingLen] = '\0';
            WritePiece(pending);
            pendingLen = 0;
        }
    };

    for (char const* p = text; *p; ++p) {
        char c = *p;
        if (!inTag) {
            if (c == '{') {
                inTag = true;
                tagLen = 0;
                continue;
            }
            // One byte is kept for the terminator, so a run of 300 characters goes out as 255 and
            // 45.
            if (pendingLen == sizeof pending - 1)
                flush();
            pending[pendingLen++] = c;
            continue;
        }
        if (c != '}') {
            // Characters past the 32nd are dropped, which leaves room for the terminator.
            if (tagLen < sizeof tag - 1)
                tag[tagLen++] = c;
            continue;
        }

        inTag = false;
        tag[tagLen] = '\0';
        int instr = -1;
        for (int i = 0; i < InstrCount; ++i) {
            if (std::strncmp(tag, gInstructions[i].text, gInstructions[i].len) == 0) {
                instr = i;
                break;
            }
        }
        flush();
        if (instr < 0)
            continue;
        char const* name = tag + gInstructions[instr].len;
        // Cannot wrap: the match proves that the tag holds at least the instruction's length.
        unsigned nameLen = tagLen - gInstructions[instr].len;
        switch (instr) {
        case Push: {
            Color color = GetColor(name, nameLen);
            // An unknown colour still pushes an entry, so that the matching pop removes this one
            // and not an outer one.
            PushColor(color == NoColor ? GetConsoleColor() : color);
            break;
        }
        case Set:
            SetColor(GetColor(name, nameLen));
            break;
        case Pop:
            PopColor();
            break;
        default:
            break;
        }
    }
    flush();
}

void Console::PushColor(Color c)
{
    LockGuard<SpinLock> guard(StackLock());
    if (sDefaultColor == NoColor)
        sDefaultColor = GetConsoleColor();
    if (sStackLevel < kStackSize)
        sStackColor[sStackLevel++] = c;
}

void Console::PopColor()
{
    LockGuard<SpinLock> guard(StackLock());
    if (sStackLevel > 0)
        --sStackLevel;
}

void Console::SetColor(Color c)
{
    LockGuard<SpinLock> guard(StackLock());
    if (sStackLevel > 0)
        sStackColor[sStackLevel - 1] = c;
    else
        sDefaultColor = c;
}

char const* Console::GetColorName(Color c)
{
    return c >= 0 && c < 16 ? gColors[c].text : "";
}

char const* Console::GetInstrName(ConsoleInstr i)
{
    return i >= 0 && i < InstrCount ? gInstructions[i].text : "";
}

void ClearColorStack()
{
    LockGuard<SpinLock> guard(StackLock());
    Console::sStackLevel = 0;
}

// Compares over the shorter of the two lengths, and the first hit wins: "bl" gives black (8), "l"
// gives lblack (0) and "reddish" gives red (12).
Console::Color GetColor(char const* name, unsigned len)
{
    if (!name || len == 0)
        return Console::NoColor;
    for (int i = 0; i < 16; ++i) {
        unsigned n = len < gColors[i].len ? len : gColors[i].len;
        if (std::strncmp(name, gColors[i].text, n) == 0)
            return static_cast<Console::Color>(i);
    }
    return Console::NoColor;
}

void SetConsoleColor(Console::Color) {}

Console::Color GetConsoleColor()
{
    return Console::LBlack;
}

void Print(char const* text)
{
    if (!text || !gIsOutputDebugString.load(std::memory_order_relaxed))
        return;
    std::size_t len = std::strlen(text);
    if (FILE* file = OutputFile()) {
        std::fwrite(text, 1, len, file);
        // Flushed after each piece, so that a crash of the process does not lose text already
        // printed.
        std::fflush(file);
    }
    std::fwrite(text, 1, len, stdout);
}

namespace detail {

ConsoleSink SetConsoleSink(ConsoleSink sink)
{
    return gSink.exchange(sink);
}

} // namespace detail

} // namespace vnf
