/*
 * Copies one action list from the stream into mBytes, its zero terminator included, and remembers
 * where it began.
 */
#include "vecta/script/ActionBuffer.h"

#include "vecta/swf/Stream.h"

namespace vecta {

void ActionBuffer::read(Stream* in)
{
    mOffset = in->getPosition();
    mBytes.clear();
    int end = in->getTagEndPosition();
    while (in->getPosition() < end && !in->hasEnded()) {
        std::uint8_t code = in->readU8();
        mBytes.push_back(code);
        if (code == 0)
            break;
        // Codes below 0x80 stand alone. The others carry a 16-bit length, kept low byte first:
        // 0x0102 is stored as 02 01.
        if ((code & 0x80) == 0)
            continue;
        std::uint16_t length = in->readU16();
        mBytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
        mBytes.push_back(static_cast<std::uint8_t>(length >> 8));
        for (int i = 0; i < length && in->getPosition() < end && !in->hasEnded(); ++i)
            mBytes.push_back(in->readU8());
    }
}

} // namespace vecta
