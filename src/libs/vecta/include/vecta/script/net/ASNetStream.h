#pragma once
// The script NetStream: video is not supported, so it cannot be made.
namespace vecta {

struct FunctionCall;

class ASNetStream {
public:
    // "NetStream": logs that video is missing and gives undefined.
    static void ctor(FunctionCall const& call);
};

} // namespace vecta
