#pragma once
// The frames a program has begun, counted in its console log (kept with VN_CONSOLE=1), which has
// a line "update" a frame and is flushed at every line. A loaded machine stretches the clock's
// time of a frame, so waits that the game's own time decides count frames, not seconds.
#include <algorithm>
#include <cstdio>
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

} // namespace vntest::programframes
