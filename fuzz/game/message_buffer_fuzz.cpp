// Network message buffers given bytes from anyone: the first byte says how many script bytes
// follow; each script byte picks the next field to read, and the rest is the message. Nothing
// may be read outside it, and no text handed out may claim more than the message held.
#include "Multiplayer/Net/CLobbyMessage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t const scriptLen = data[0] % 16;
    if (size < 1 + scriptLen)
        return 0;
    uint8_t const* script = data + 1;
    std::vector<unsigned char> body(data + 1 + scriptLen, data + size);
    CLobbyMessage m;
    if (!m.setMessageBody(body.data(), static_cast<short>(body.size() > 20000 ? 20000 : body.size())))
        return 0;
    short const len = m.getMessageLen();
    // A message of the length field alone counts as no message.
    if (len != (body.size() > 2 ? static_cast<short>(body.size()) : 0))
        std::abort();
    for (int round = 0; round < 64; ++round) {
        bool ok = true;
        for (size_t i = 0; i < scriptLen && ok; ++i) {
            switch (script[i] % 6) {
            case 0: {
                unsigned char b;
                ok = m.getByte(b);
                break;
            }
            case 1: {
                int v;
                ok = m.getInt(v);
                break;
            }
            case 2: {
                float f;
                ok = m.getFloat(f);
                break;
            }
            case 3: {
                short s;
                ok = m.getShort(s);
                break;
            }
            case 4:
            case 5: {
                char* text = nullptr;
                short n = 0;
                ok = script[i] % 6 == 4 ? m.getBlob(text, n) : m.getString(text, n);
                if (ok && (n < 0 || n > len || std::strlen(text) > static_cast<size_t>(n)))
                    std::abort();
                delete[] text;
                break;
            }
            }
            if (m.Cursor() > static_cast<short>(body.size()))
                std::abort();
        }
        if (!ok || scriptLen == 0)
            break;
    }
    // The copy of a message is the same message.
    CDefaultMessage copy(static_cast<CMessage&>(m));
    if (copy.getMessageLen() != len || (len > 0 && std::memcmp(copy.getMessageBody(), body.data(), body.size()) != 0))
        std::abort();
    return 0;
}
