#pragma once
// Scratch texts for what the GL hands back (logs, sources, names), taken from the process heap.
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/gles2/SGLDispatch.h"

#include <climits>

namespace lumora::video {

// A scratch text of length bytes plus the end, empty; null when length is not positive.
inline char* allocText(GLint length)
{
    if (length <= 0 || length == INT_MAX)
        return nullptr;
    char* text = static_cast<char*>(core::allocProcessBuffer(length + 1));
    if (text != nullptr)
        text[0] = '\0';
    return text;
}

inline void releaseText(char* text)
{
    if (text != nullptr)
        core::releaseProcessBuffer(text);
}

} // namespace lumora::video
