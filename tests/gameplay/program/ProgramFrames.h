#pragma once
// The frames a program has begun, counted in its console log (kept with VN_CONSOLE=1), which has
// a line "update" a frame and is flushed at every line. A loaded machine stretches the clock's
// time of a frame, so waits that the game's own time decides count frames, not seconds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace vntest::programframes {

class FrameCount {
public:
    FrameCount() = default;
    explicit FrameCount(std::string path) : mPath(std::move(path)) {}
    void Follow(std::string path) { mPath = std::move(path); }
    // Reads on from where the last call stopped.
    long Count()
    {
        static constexpr char kLine[] = "update\n";
        constexpr std::size_t kLength = sizeof kLine - 1;
        if (FILE* f = std::fopen(mPath.c_str(), "rb")) {
            if (std::fseek(f, mOffset, SEEK_SET) == 0) {
                char chunk[8192];
                std::size_t n;
                while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
                    mOffset += static_cast<long>(n);
                    // What the last read ended with may begin a line this one ends.
                    std::string const text = mTail + std::string(chunk, n);
                    for (std::size_t at = 0; (at = text.find(kLine, at)) != std::string::npos; at += kLength)
                        ++mFrames;
                    mTail = text.substr(text.size() - std::min(text.size(), kLength - 1));
                }
            }
            std::fclose(f);
        }
        return mFrames;
    }

private:
    std::string mPath, mTail;
    long mOffset = 0, mFrames = 0;
};

// The game's time of the last frame drawn, from the program's frame log (VN_GAME_TIME_LOG: a
// line a frame drawn, the game's time then in ms). The world steps at most 100 ms a frame, so on
// a loaded machine the game's time, by which the player walks, falls behind the clock.
class GameTime {
public:
    explicit GameTime(std::string path) : mPath(std::move(path)) {}
    std::string const& Path() const { return mPath; }
    // Seconds; -1 before any frame. Reads on from where the last call stopped.
    double Last()
    {
        if (FILE* f = std::fopen(mPath.c_str(), "rb")) {
            if (std::fseek(f, mOffset, SEEK_SET) == 0) {
                char chunk[4096];
                std::size_t n;
                while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
                    mOffset += static_cast<long>(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        // A line the program is still writing is taken once it ends.
                        if (chunk[i] != '\n') {
                            mLine += chunk[i];
                            continue;
                        }
                        char* end = nullptr;
                        long long const ms = std::strtoll(mLine.c_str(), &end, 10);
                        if (end && end != mLine.c_str() && *end == '\0')
                            mLast = static_cast<double>(ms) / 1000.0;
                        mLine.clear();
                    }
                }
            }
            std::fclose(f);
        }
        return mLast;
    }

private:
    std::string mPath, mLine;
    long mOffset = 0;
    double mLast = -1.0;
};

} // namespace vntest::programframes
