#pragma once
// A clip event: its code, for key presses the key, and the arguments its handler receives
// (not owned; they live as long as the dispatch).
namespace vecta {

class ASValue;

struct EventId {
    enum Code : int {
        kInvalid = 0, kPress = 1, kRelease = 2, kReleaseOutside = 3, kRollOver = 4, kRollOut = 5,
        kDragOver = 6, kDragOut = 7, kKeyPress = 8, kInitialize = 9, kLoad = 10, kUnload = 11,
        kEnterFrame = 12, kMouseDown = 13, kMouseUp = 14, kMouseMove = 15, kKeyDown = 16,
        kKeyUp = 17, kData = 18, kConstruct = 19, kSetFocus = 20, kKillFocus = 21, kLoadComplete = 22,
        kLoadError = 23, kLoadInit = 24, kLoadProgress = 25, kLoadStart = 26,
    };
    int code = kInvalid;
    int keyCode = 0;
    ASValue const* args = nullptr;
    int argCount = 0;

    // The handler name of the event ("onLoad", "onRoll_Over", ...).
    char const* getFunctionName() const;
};

} // namespace vecta
