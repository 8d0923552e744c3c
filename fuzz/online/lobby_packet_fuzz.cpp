// Lobby messages from anyone: the first byte says how many script bytes follow; each picks the
// next field to read (byte, short, int, float, string, blob, nested packet) and the rest is the
// received message. Nothing may be read outside it, and no text handed out may be longer than
// the message.
#include "online/lobby/DataPacketLobby.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace online;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t const scriptLen = data[0] % 16;
    if (size < 1 + scriptLen || size - 1 - scriptLen > 4096)
        return 0;
    uint8_t const* script = data + 1;
    std::vector<unsigned char> body(data + 1 + scriptLen, data + size);
    DataPacketLobby p;
    p.setMessageBody(body.data(), static_cast<int>(body.size()));
    int const len = p.getMessageLen();
    // The reader skips the bytes 1 and 2, then the id, as the client does.
    unsigned char b = 0;
    p.getByte(b);
    p.getByte(b);
    p.GetMessageType();
    for (int round = 0; round < 64 && scriptLen > 0; ++round) {
        int const before = p.position();
        for (size_t i = 0; i < scriptLen; ++i) {
            switch (script[i] % 7) {
            case 0:
                p.getByte(b);
                break;
            case 1: {
                short s;
                p.getShort(s);
                break;
            }
            case 2: {
                int v;
                p.getInt(v);
                break;
            }
            case 3: {
                float f;
                p.getFloat(f);
                break;
            }
            case 4:
            case 5: {
                char* text = nullptr;
                short n = 0;
                int const ok = script[i] % 7 == 4 ? p.getShortLenString(text, n) : p.getBlob(text, n);
                if (ok && (text == nullptr || n < 0 || n > len || std::strlen(text) > static_cast<size_t>(n)))
                    std::abort();
                delete[] text;
                break;
            }
            case 6: {
                DataPacket* inner = nullptr;
                if (p.getPacket(inner)) {
                    std::unique_ptr<DataPacket> owned(inner);
                    if (inner->getMessageLen() > len)
                        std::abort();
                }
                break;
            }
            }
            if (p.position() > len)
                std::abort();
        }
        if (p.position() == before)
            break;
    }
    return 0;
}
