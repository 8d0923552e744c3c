// The program's entry: the framework's main asks for the application object here.
#include "App/Application.h"
#include "App/iZul.h"
#include "GameStart.h"

#include "audex/output/CapturePcmDevice.h"
#include "vnf/console/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

vnf::App* NewApp(int argc, char** argv)
{
    // VN_CONSOLE=1 switches the console's output on: the start-up and frame trace, diagnostics.
    if (char const* console = std::getenv("VN_CONSOLE"); console && std::strcmp(console, "1") == 0)
        vnf::Console::SetOutputDebugString(true);
    // VN_FRAME_CAP=N: at most N frames a second (the test harness runs the program so).
    if (char const* cap = std::getenv("VN_FRAME_CAP"); cap && !Application::s_framePacer.SetRate(cap))
        std::fprintf(stderr, "vexmoor: VN_FRAME_CAP is not a number of frames a second from 1 to 1000: no cap\n");
    // VN_SOUND_CAPTURE=<file> sends the sound to that file instead of the sound device (32 kHz,
    // 16-bit stereo, at the device's pace): what a player would hear, for tests to listen to.
    if (char const* capture = std::getenv("VN_SOUND_CAPTURE"); capture && *capture)
        if (!audex::CaptureOutputToFile(capture))
            std::fprintf(stderr, "VN_SOUND_CAPTURE: cannot write %s: playing to the sound device\n", capture);
    // VN_GAME_TIME_LOG=<file>: a line a frame drawn, the game's time then in ms; the world steps at
    // most 100 ms a frame, so on a slow machine it runs behind the clock, and tests judge what
    // a picture shows by this time.
    if (char const* log = std::getenv("VN_GAME_TIME_LOG"); log && *log && !Application::LogFramesTo(log))
        std::fprintf(stderr, "VN_GAME_TIME_LOG: cannot write %s: no frame log\n", log);
    GameStart::Install();
    return iZul::CreateInstance();
}
