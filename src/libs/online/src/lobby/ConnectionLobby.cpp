/*
 * Builds the binary lobby requests on top of Connection's queues and socket handling. A request
 * starts in begin with a numeric id, gets its fields appended in a fixed order and goes to
 * queueRequest, which packs and queues it. The order and width of the fields are the wire format,
 * so the helpers write a zero where a text or parameter block is empty. newPacket, writeText and
 * frame replace the default format, because here the body carries its own two length bytes.
 * VerNumber2Int stands apart and turns a dotted version text into one integer.
 */
#include "online/lobby/ConnectionLobby.h"

#include "online/OnlineClock.h"

#include <cerrno>
#include <cstring>
#include <random>

namespace online {

namespace {

// Seeded from the clock on the first call only; later calls continue the same sequence. The mask
// keeps the result from being negative.
int PseudoRandom()
{
    static std::minstd_rand generator(static_cast<unsigned>(online::NowMs()));
    return static_cast<int>(generator() & 0x7FFFFFFF);
}

// Lengths travel as signed 16-bit values, so longer input is cut to 32767 bytes.
short ClampLength(size_t n)
{
    return static_cast<short>(n > 0x7FFF ? 0x7FFF : n);
}

// Reads up to maxDigits digits and leaves at on the first character it did not take. It fails only
// when there is no digit at all.
bool TwoDigits(std::string const& t, size_t& at, int& out, size_t maxDigits)
{
    size_t n = 0;
    out = 0;
    while (at < t.size() && n < maxDigits && t[at] >= '0' && t[at] <= '9') {
        out = out * 10 + (t[at] - '0');
        ++at;
        ++n;
    }
    return n > 0;
}

} // namespace

// Accepts three numbers of one or two digits with dots between them and an optional final letter,
// which is where the limits of 5 ("1.2.3") and 9 ("12.34.56a") characters come from. On failure
// out is left unchanged.
bool VerNumber2Int(int& out, std::string const& text)
{
    if (text.size() < 5 || text.size() > 9)
        return false;
    size_t at = 0;
    int a = 0, b = 0, c = 0;
    // The length test runs before text[at++], so a text that ends early is never read past its
    // end. A third digit fails here too, since a dot must follow.
    if (!TwoDigits(text, at, a, 2) || at >= text.size() || text[at++] != '.')
        return false;
    if (!TwoDigits(text, at, b, 2) || at >= text.size() || text[at++] != '.')
        return false;
    if (!TwoDigits(text, at, c, 2))
        return false;
    int letter = 0;
    if (at < text.size()) {
        char const l = text[at++];
        bool const isLetter = (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z');
        if (!isLetter || at != text.size())
            return false;
        letter = l - 96;
    }
    // Each part takes two decimal places: "1.2.3" gives 1020300 and "1.2.3b" gives 1020302.
    out = ((a * 100 + b) * 100 + c) * 100 + letter;
    return true;
}

ConnectionLobby::ConnectionLobby(char* host, int port) : Connection(host, port)
{
}

// Received packets and retry copies need this type too, so that they match the requests built by
// begin.
DataPacket* ConnectionLobby::newPacket()
{
    return new DataPacketLobby;
}

void ConnectionLobby::writeText(DataPacket& p, char const* text, int length)
{
    // The cast requires that p was made by this class's newPacket or begin.
    addText(static_cast<DataPacketLobby&>(p), text, ClampLength(static_cast<size_t>(length < 0 ? 0 : length)));
}

// No copy is made: bytes points into the packet, which sendData deletes only after the whole
// message is out. m_sendBuffer is not used here.
bool ConnectionLobby::frame(DataPacket& p, unsigned char const*& bytes, int& n)
{
    // The body already starts with its two length bytes.
    bytes = p.getMessageBody();
    n = p.getMessageLen();
    return true;
}

// The packet belongs to the caller until queueRequest takes it.
DataPacketLobby* ConnectionLobby::begin(int id)
{
    auto* p = new DataPacketLobby;
    p->InitMessage(id);
    return p;
}

// A null set, a set with nothing filled in, or a block too long for a short is written as one 0
// byte. A packed block begins with its entry count, so this has the form of a block with no
// entries, and the fields after it keep their places.
void ConnectionLobby::addParameterBlock(DataPacketLobby& p, CLobbyParameterAndQuery* set)
{
    int length = 0;
    std::unique_ptr<unsigned char[]> block(set ? set->PackParameter(length) : nullptr);
    if (!block || length <= 0 || length > 0x7FFF) {
        p.addByte(0);
        return;
    }
    p.addQueryString(reinterpret_cast<char const*>(block.get()), static_cast<short>(length));
}

void ConnectionLobby::addString(DataPacketLobby& p, char const* text)
{
    addText(p, text, text != nullptr ? ClampLength(std::strlen(text)) : 0);
}

void ConnectionLobby::addText(DataPacketLobby& p, char const* text, short length)
{
    // An empty text is sent as the length 0: written as nothing at all, it would make the
    // reader take the next field's bytes for its length.
    if (text == nullptr || length <= 0)
        p.addShort(0);
    else
        p.addShortLenString(text, length);
}

// The request id depends on the version, and any version other than 1 or 2 gets the last one. The
// two functions below choose in the same way.
int ConnectionLobby::listRequestId(int version)
{
    return version == 2 ? 128 : version == 1 ? 96 : 13;
}

int ConnectionLobby::lobbyForNameRequestId(int version)
{
    return version == 2 ? 130 : version == 1 ? 97 : 52;
}

int ConnectionLobby::lobbyForFriendRequestId(int version)
{
    return version == 2 ? 132 : version == 1 ? 99 : 54;
}

void ConnectionLobby::sendEstablishConnectionPackage()
{
    // Reading must start at a message length on a new connection.
    resetReceive();
    DataPacketLobby* p = begin(1);
    p->addInt(PseudoRandom());
    // Passing false keeps the opening message out of the retry slot, as with the closing and
    // keep-alive messages.
    queueRequest(p, false);
    m_lastRequestTime = online::NowMs();
    m_requestTime = m_lastRequestTime;
}

void ConnectionLobby::sendFinishConnectionPackage()
{
    DataPacketLobby* p = begin(3);
    p->addInt(PseudoRandom());
    queueRequest(p, false);
    m_lastRequestTime = online::NowMs();
}

DataPacket* ConnectionLobby::keepAlivePacket()
{
    return begin(9);
}

// The first argument is not sent. A count of 0 is raised to 1 and a negative offset becomes 0.
void ConnectionLobby::sendGetLobbyListPackage(int, int filter, unsigned char count, int offset,
                                              CLobbyParameterAndQuery* query, unsigned char flag, int version)
{
    DataPacketLobby* p = begin(listRequestId(version));
    p->addInt(filter);
    p->addByte(count == 0 ? 1 : count);
    p->addInt(offset < 0 ? 0 : offset);
    addParameterBlock(*p, query);
    p->addByte(flag);
    queueRequest(p);
}

void ConnectionLobby::sendJoinLobbyPackage(int lobbyId, unsigned char flag, char* data, short length)
{
    DataPacketLobby* p = begin(15);
    p->addInt(lobbyId);
    p->addByte(flag);
    p->addBlob(data, length);
    queueRequest(p);
}

void ConnectionLobby::sendLeaveLobbyPackage()
{
    queueRequest(begin(19));
}

void ConnectionLobby::sendGetLobbyInfo(int lobbyId, unsigned char flag)
{
    DataPacketLobby* p = begin(22);
    p->addInt(lobbyId);
    // Any nonzero flag is sent as 1.
    p->addByte(flag ? 1 : 0);
    queueRequest(p);
}

void ConnectionLobby::sendKickOutPackage(char* name)
{
    DataPacketLobby* p = begin(24);
    addString(*p, name);
    queueRequest(p);
}

void ConnectionLobby::sendSetGameParameter(char* data, short length, CLobbyParameterAndQuery* parameters,
                                           bool withParameters)
{
    DataPacketLobby* p = begin(33);
    p->addBlob(data, length);
    // Without parameters the block is left out altogether; with them, even a null set still writes
    // its 0 byte.
    if (withParameters)
        addParameterBlock(*p, parameters);
    queueRequest(p);
}

void ConnectionLobby::sendSetUserParameter(char* data, short length)
{
    DataPacketLobby* p = begin(36);
    p->addBlob(data, length);
    queueRequest(p);
}

void ConnectionLobby::sendSetPlayerStatusPackage(unsigned char status)
{
    DataPacketLobby* p = begin(39);
    p->addByte(status);
    queueRequest(p);
}

void ConnectionLobby::sendLunchLobbyGamePackage()
{
    queueRequest(begin(42));
}

void ConnectionLobby::sendRejoinLobbyPackage(int lobbyId)
{
    DataPacketLobby* p = begin(45);
    p->addInt(lobbyId);
    queueRequest(p);
}

void ConnectionLobby::sendGetLobbyForName(char* name, int version)
{
    DataPacketLobby* p = begin(lobbyForNameRequestId(version));
    // These three fields are fixed at zero; the name alone varies. A null name goes out with
    // length 0.
    p->addInt(0);
    p->addByte(0);
    p->addInt(0);
    p->addBlob(name, name ? ClampLength(std::strlen(name)) : 0);
    queueRequest(p);
}

// The query and flag2 are sent only for version 2; other versions ignore them.
void ConnectionLobby::sendGetLobbyForFriend(int filter, unsigned char count, char* names, int namesLength,
                                            unsigned char flag, CLobbyParameterAndQuery* query, unsigned char flag2,
                                            int version)
{
    DataPacketLobby* p = begin(lobbyForFriendRequestId(version));
    p->addInt(filter);
    // The same count is written twice, here and again just before the names, and has to match the
    // number of names that the caller packed.
    p->addByte(count);
    p->addInt(0);
    p->addByte(flag);
    p->addByte(count);
    // The names come already packed by the caller. When there are none, nothing is written in
    // their place, not even a length.
    if (names != nullptr && namesLength > 0)
        p->addQueryString(names, ClampLength(static_cast<size_t>(namesLength)));
    if (version == 2) {
        addParameterBlock(*p, query);
        p->addByte(flag2);
    }
    queueRequest(p);
}

// The two shorts between the data blocks are fixed at -1.
void ConnectionLobby::sendAutoMatchPackage(char* data1, short length1, char* data2, short length2, int a, int b,
                                           short c)
{
    DataPacketLobby* p = begin(56);
    p->addBlob(data1, length1);
    p->addShort(-1);
    p->addShort(-1);
    p->addBlob(data2, length2);
    p->addInt(a);
    p->addInt(b);
    p->addShort(c);
    queueRequest(p);
}

void ConnectionLobby::sendCancelAutoMatchPackage()
{
    queueRequest(begin(74));
}

void ConnectionLobby::sendGetPlayerCounter()
{
    queueRequest(begin(101));
}

void ConnectionLobby::sendJoinPredefinedLobbyPackage(char* data1, short length1, char* data2, short length2,
                                                     short value, CLobbyParameterAndQuery* conditions,
                                                     CLobbyParameterAndQuery* values)
{
    DataPacketLobby* p = begin(103);
    p->addBlob(data1, length1);
    p->addBlob(data2, length2);
    p->addShort(value);
    // Both blocks are written even when null, conditions first, since the reader can tell them
    // apart only by position.
    addParameterBlock(*p, conditions);
    addParameterBlock(*p, values);
    queueRequest(p);
}

void ConnectionLobby::sendRankedGamePackage(char* data1, short length1, char* data2, short length2, short mode)
{
    DataPacketLobby* p = begin(105);
    p->addBlob(data1, length1);
    p->addBlob(data2, length2);
    p->addShort(mode);
    queueRequest(p);
}

void ConnectionLobby::sendCreateTeamPackage(char* data1, short length1, char* data2, short length2, short value,
                                            int version)
{
    DataPacketLobby* p = begin(107);
    p->addBlob(data1, length1);
    p->addBlob(data2, length2);
    p->addShort(value);
    // Here the version is a field of the message and does not change the request id.
    p->addInt(version);
    queueRequest(p);
}

void ConnectionLobby::sendJoinTeamPackage(char* data, short length, char* team)
{
    DataPacketLobby* p = begin(109);
    p->addBlob(data, length);
    // The team is passed as a C string, so its length is measured here, while data comes with its
    // own length.
    p->addBlob(team, team ? ClampLength(std::strlen(team)) : 0);
    queueRequest(p);
}

void ConnectionLobby::sendLeaveTeamPackage()
{
    queueRequest(begin(114));
}

// Shared body of the team and single requests, which differ only in their id.
void ConnectionLobby::startGameAs(int id, char* data1, short length1, char* data2, short length2, short value,
                                  CLobbyParameterAndQuery* set1, CLobbyParameterAndQuery* set2)
{
    DataPacketLobby* p = begin(id);
    p->addBlob(data1, length1);
    p->addBlob(data2, length2);
    p->addShort(value);
    addParameterBlock(*p, set1);
    addParameterBlock(*p, set2);
    queueRequest(p);
}

void ConnectionLobby::sendStartGameAsTeamPackage(char* data1, short length1, char* data2, short length2, short value,
                                                 CLobbyParameterAndQuery* set1, CLobbyParameterAndQuery* set2)
{
    startGameAs(118, data1, length1, data2, length2, value, set1, set2);
}

void ConnectionLobby::sendStartGameAsSinglePackage(char* data1, short length1, char* data2, short length2,
                                                   short value, CLobbyParameterAndQuery* set1,
                                                   CLobbyParameterAndQuery* set2)
{
    startGameAs(120, data1, length1, data2, length2, value, set1, set2);
}

// userIdLength is used as given, so userId must hold at least that many bytes; a null or empty id
// is sent as length 0.
void ConnectionLobby::sendLobbyLoginPackage(int gameId, char* userId, short userIdLength, unsigned char flag,
                                            int version)
{
    DataPacketLobby* p = begin(134);
    p->addInt(gameId);
    addText(*p, userId, userIdLength);
    p->addByte(flag);
    p->addInt(version);
    queueRequest(p);
}

// Uses the same id as the plain login and repeats its fields in the same order, then appends flag2
// and two texts. A change to the common fields has to be made in both methods.
void ConnectionLobby::sendLobbyLoginPackageWithGameCenter(int gameId, char* userId, short userIdLength,
                                                          unsigned char flag, int version, unsigned char flag2,
                                                          char* text1, char* text2)
{
    DataPacketLobby* p = begin(134);
    p->addInt(gameId);
    addText(*p, userId, userIdLength);
    p->addByte(flag);
    p->addInt(version);
    p->addByte(flag2);
    addString(*p, text1);
    addString(*p, text2);
    queueRequest(p);
}

// The first argument is not sent. Passing null for the names leaves out the name list.
void ConnectionLobby::sendCreateLobbyPackage(int, char* name, unsigned char a, unsigned char b, short playerLimit,
                                             char* data1, short length1, char* data2, short length2,
                                             CLobbyParameterAndQuery* parameters, int version)
{
    createLobby(name, a, b, playerLimit, data1, length1, data2, length2, parameters, version, nullptr);
}

void ConnectionLobby::sendCreateLobbyPackageWithGameCenter(int, char* name, unsigned char a, unsigned char b,
                                                           short playerLimit, char* data1, short length1,
                                                           char* data2, short length2,
                                                           CLobbyParameterAndQuery* parameters, int version,
                                                           std::vector<std::string> const& names)
{
    createLobby(name, a, b, playerLimit, data1, length1, data2, length2, parameters, version, &names);
}

// Serves both create requests. With null names the message ends after the version; with an empty
// vector it still gets a count byte of 0.
void ConnectionLobby::createLobby(char* name, unsigned char a, unsigned char b, short playerLimit, char* data1,
                                  short length1, char* data2, short length2, CLobbyParameterAndQuery* parameters,
                                  int version, std::vector<std::string> const* names)
{
    DataPacketLobby* p = begin(135);
    addString(*p, name);
    p->addByte(a);
    p->addByte(b);
    p->addShort(playerLimit);
    p->addBlob(data1, length1);
    p->addBlob(data2, length2);
    addParameterBlock(*p, parameters);
    p->addInt(version);
    if (names != nullptr) {
        // The count travels in one byte, so names past the 255th are not sent. The loop uses the
        // same n, which keeps the count and the list in step.
        size_t const n = names->size() > 255 ? 255 : names->size();
        p->addByte(static_cast<unsigned char>(n));
        for (size_t i = 0; i < n; ++i)
            addString(*p, (*names)[i].c_str());
    }
    queueRequest(p);
}

} // namespace online
