// Player-service replies from arbitrary bytes: the HTTP header and chunked-body readers, every
// field read into small and large buffers, copied out whole, and the text unpacked as a blob and
// packed again.
#include "online/net/VNQuorixHttp.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixLeaderboard.h"
#include "online/service/VNQuorixUserFriend.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace online;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    std::string text(reinterpret_cast<char const*>(data), size);
    char const* c = text.c_str();
    {
        VNQuorixHttp http("h", "1", "/p");
        http.SetResponseHeader(text.data(), static_cast<int>(size));
        std::string value;
        (void)http.GetHeaderKey("Content-Length", value);
        if (VNQuorixSocket::ParseChunkedContent(text).size() > size)
            std::abort();
        (void)VNQuorixSocket::CalculateTotalLength(text);
        (void)VNQuorixSocket::IsChunked(text);
    }
    {
        VNQuorixLeaderboard board;
        board.readRankPage(c);
        for (int i = -1; i <= board.getLeaderboardSize(); ++i)
            (void)board.getLeaderboardEntryPlayerName(i);
        board.clearLeaderboard();
        board.readAroundPlayer(c);
    }
    {
        VNQuorixUserFriendXp friends;
        friends.processFriendsList(c);
        for (int i = -1; i <= friends.GetFriendsCount(); ++i)
            (void)friends.GetName(i);
    }
    for (int n = 0; n < 64; ++n) {
        char small[4];
        char large[256];
        int a = QR_API_PARSE_DATA(c, small, sizeof small, n, '|');
        int b = QR_API_PARSE_DATA(c, large, sizeof large, n, '|');
        char* copy = nullptr;
        int d = QR_API_PARSE_DATA_NEW(c, &copy, n, '|');
        if (a != b || a != d || std::strlen(small) > 3 || std::strncmp(small, copy, 3) != 0)
            std::abort();
        delete[] copy;
    }
    unsigned char* bytes = nullptr;
    int length = SSEncDec_Blob2ByteArray(&bytes, c);
    char* blob = SSEncDec_ByteArray2Blob(bytes, length);
    unsigned char* again = nullptr;
    if (SSEncDec_Blob2ByteArray(&again, blob) != length || std::memcmp(bytes, again, static_cast<std::size_t>(length)) != 0)
        std::abort();
    delete[] again;
    delete[] blob;
    delete[] bytes;
    return 0;
}
