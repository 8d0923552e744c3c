#pragma once
// The program on the sample data in a sandbox, drawn on Mesa: the frame presented last is read
// back before its swap, the mission is played from the campaign and the test looks at the game
// while it plays. Without an OpenGL ES 2 context the run reports not ready.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleProgram.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sampletest {

inline constexpr int kMesaWidth = 1024;
inline constexpr int kMesaHeight = 600;

using Pixel = std::array<int, 3>;

// The frame presented last, read back before its swap (rows from the bottom of the screen).
inline std::vector<unsigned char>& MesaFrame()
{
    static std::vector<unsigned char> frame;
    return frame;
}

inline void CaptureMesaFrame(int)
{
    std::vector<unsigned char>& frame = MesaFrame();
    frame.assign(static_cast<std::size_t>(kMesaWidth * kMesaHeight * 4), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kMesaWidth, kMesaHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
}

inline bool HasMesaFrame()
{
    return MesaFrame().size() == static_cast<std::size_t>(kMesaWidth * kMesaHeight * 4);
}

// The frame presented last kept as <name>.ppm in VN_TEST_SHOTS, when that is set.
inline void KeepMesaShot(std::string const& name)
{
    char const* folder = std::getenv("VN_TEST_SHOTS");
    std::vector<unsigned char> const& rgba = MesaFrame();
    int const w = kMesaWidth, h = kMesaHeight;
    if (!folder || rgba.size() < std::size_t(w) * std::size_t(h) * 4)
        return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    // Rows are read from the bottom of the screen.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            out.write(reinterpret_cast<char const*>(&rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]), 3);
}

// The pixel at (x, y) from the top left of the screen; -1s before a frame was read back.
inline Pixel MesaPixel(int x, int y)
{
    if (!HasMesaFrame())
        return {-1, -1, -1};
    std::vector<unsigned char> const& frame = MesaFrame();
    std::size_t const i = (static_cast<std::size_t>(kMesaHeight - 1 - y) * kMesaWidth + static_cast<std::size_t>(x)) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
}

inline std::string PixelText(Pixel p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

// Every channel within tolerance of the colour's.
inline bool NearColour(Pixel p, std::array<std::uint8_t, 3> c, int tolerance = 8)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > tolerance)
            return false;
    return true;
}

struct MesaRun {
    bool ready = false;   // an OpenGL ES 2 context was made
    bool played = false;  // the mission reached play and settled
    std::string why;      // why it was not played
};

// Writes the sample data, starts the program and plays the campaign's first mission; once it
// plays and its first frames have settled, `whilePlaying` looks at the game (before it is
// destroyed). With movies the program's own menus are loaded (see RunSampleProgram). The
// working folder and DISPLAY are restored afterwards.
inline MesaRun RunSampleMissionOnMesa(std::function<void(SampleGame&)> const& whilePlaying, bool withMovies = false)
{
    MesaRun run;
    run.ready = RunSampleProgram(withMovies, &CaptureMesaFrame, [&](SampleGame& game) {
        run.played = game.PlayFirstMission(run.why);
        // The world hides its first frames while it settles.
        for (int i = 0; run.played && i < 12; ++i)
            game.Frame();
        run.played = run.played && game.In(SampleGame::kPlay);
        if (run.played)
            whilePlaying(game);
    });
    return run;
}

// The same for a match the program hosts alone on 127.0.0.1 (HostSampleMatchAndSpawn): once its
// own player has spawned, `whilePlaying` looks at the game while the link is still up.
inline MesaRun RunSampleMatchOnMesa(std::function<void(SampleGame&)> const& whilePlaying,
                                    std::optional<bool> militarySupport = {})
{
    MesaRun run;
    run.ready = RunSampleProgram(false, &CaptureMesaFrame, [&](SampleGame& game) {
        LoopbackLink const link(game);
        run.played = HostSampleMatchAndSpawn(game, run.why, militarySupport);
        if (run.played)
            whilePlaying(game);
    });
    return run;
}

} // namespace sampletest
