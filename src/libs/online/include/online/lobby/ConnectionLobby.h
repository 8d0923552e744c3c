/*
 * Turns lobby calls into packets on the base's outgoing queue and supplies the format hooks that
 * the shared queue and socket code relies on. A send method returns nothing: its packet waits
 * until sendData runs, and one queued while not connected is deleted unsent, so connect must have
 * answered 1 first. In the other direction receiveDataLen cuts the stream using the length hooks
 * below, and finished messages are picked up through getNextIncomingPacket. Like the base, it
 * belongs to the one thread that drives the lobby client.
 */
#pragma once
// The lobby format over the connection: every message is a u16 big-endian length, the bytes
// 1 and 2, an i32 message id and its fields. A received length above 4096 ends the connection.
// Builds every lobby request; each but establish, finish and keep-alive keeps a retry copy.
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/lobby/Connection.h"
#include "online/lobby/DataPacketLobby.h"

#include <string>
#include <vector>

namespace online {

// Version text "A.B.C" with an optional letter to its number; false for any other form.
bool VerNumber2Int(int& out, std::string const& text);

class ConnectionLobby : public Connection {
public:
    // One less than the base's kBufferSize of 4097. DataPacketLobby can grow well past this, up to
    // 65536 bytes, so building a packet successfully does not mean it is within this limit.
    static constexpr int kMaxMessage = 4096;

    ConnectionLobby(char* host, int port);

    // With no copy kept for these two, the retry slot is not filled by them and sendRetryData
    // cannot replay them.
    void sendEstablishConnectionPackage() override;
    void sendFinishConnectionPackage() override;

    // Message ids of the list, lobby-for-name and lobby-for-friend requests by list version.
    static int listRequestId(int version);
    static int lobbyForNameRequestId(int version);
    static int lobbyForFriendRequestId(int version);

    // count is a single byte, so a larger number wraps before the call: 300 arrives as 44.
    void sendGetLobbyListPackage(int gameId, int filter, unsigned char count, int offset,
                                 CLobbyParameterAndQuery* query, unsigned char flag, int version);
    void sendJoinLobbyPackage(int lobbyId, unsigned char flag, char* data, short length);
    void sendLeaveLobbyPackage();
    void sendGetLobbyInfo(int lobbyId, unsigned char flag);
    void sendKickOutPackage(char* name);
    void sendSetGameParameter(char* data, short length, CLobbyParameterAndQuery* parameters, bool withParameters);
    void sendSetUserParameter(char* data, short length);
    void sendSetPlayerStatusPackage(unsigned char status);
    void sendLunchLobbyGamePackage();
    void sendRejoinLobbyPackage(int lobbyId);
    void sendGetLobbyForName(char* name, int version);
    // namesLength is an int while the packet's counted writers take a short, so a value above
    // 32767 cannot be passed on unchanged.
    void sendGetLobbyForFriend(int filter, unsigned char count, char* names, int namesLength, unsigned char flag,
                               CLobbyParameterAndQuery* query, unsigned char flag2, int version);
    void sendAutoMatchPackage(char* data1, short length1, char* data2, short length2, int a, int b, short c);
    void sendCancelAutoMatchPackage();
    void sendGetPlayerCounter();
    void sendJoinPredefinedLobbyPackage(char* data1, short length1, char* data2, short length2, short value,
                                        CLobbyParameterAndQuery* conditions, CLobbyParameterAndQuery* values);
    void sendRankedGamePackage(char* data1, short length1, char* data2, short length2, short mode);
    void sendCreateTeamPackage(char* data1, short length1, char* data2, short length2, short value, int version);
    void sendJoinTeamPackage(char* data, short length, char* team);
    void sendLeaveTeamPackage();
    void sendStartGameAsTeamPackage(char* data1, short length1, char* data2, short length2, short value,
                                    CLobbyParameterAndQuery* set1, CLobbyParameterAndQuery* set2);
    void sendStartGameAsSinglePackage(char* data1, short length1, char* data2, short length2, short value,
                                      CLobbyParameterAndQuery* set1, CLobbyParameterAndQuery* set2);
    void sendLobbyLoginPackage(int gameId, char* userId, short userIdLength, unsigned char flag, int version);
    void sendLobbyLoginPackageWithGameCenter(int gameId, char* userId, short userIdLength, unsigned char flag,
                                             int version, unsigned char flag2, char* text1, char* text2);
    void sendCreateLobbyPackage(int gameId, char* name, unsigned char a, unsigned char b, short playerLimit,
                                char* data1, short length1, char* data2, short length2,
                                CLobbyParameterAndQuery* parameters, int version);
    void sendCreateLobbyPackageWithGameCenter(int gameId, char* name, unsigned char a, unsigned char b,
                                              short playerLimit, char* data1, short length1, char* data2,
                                              short length2, CLobbyParameterAndQuery* parameters, int version,
                                              std::vector<std::string> const& names);

    // Separate from the base's m_lastRequestTime: setting this one does not change what
    // getTimeOfLastReqest returns.
    int32_t m_requestTime = 0;

private:
    DataPacket* newPacket() override;
    // Replaces the base's "ga" command letters, which have no place in a format where messages
    // carry a numeric id.
    DataPacket* keepAlivePacket() override;
    // The byte-length writer of the default format is not implemented by DataPacketLobby, where it
    // answers 0 and adds nothing, so texts need this override to get into the packet.
    void writeText(DataPacket& p, char const* text, int length) override;
    bool frame(DataPacket& p, unsigned char const*& bytes, int& n) override;
    // Two bytes, high one first: 0x01 0x2C announces 1 * 256 + 44 = 300, which the base's single
    // byte could not express.
    int lengthBytes() const override { return 2; }
    // Two length bytes can announce up to 65535, hence the explicit cap: 0x10 0x00 (4096) is still
    // accepted, 0x10 0x01 is not.
    int maxMessage() const override { return kMaxMessage; }
    // Negative, so receiveDataLen reports a close between messages as an error, where the base
    // format answers 0.
    int closedWhileWaitingForLength() const override { return -6; }
    // A packet with the lobby header and the id written.
    static DataPacketLobby* begin(int id);
    // PackParameter hands over a new array to be freed with delete[], or null with length 0 when
    // nothing is set. An entry with a two-character text takes 1 + 1 + 2 + 2 = 6 bytes.
    static void addParameterBlock(DataPacketLobby& p, CLobbyParameterAndQuery* set);
    // Takes no length, so the text must be zero-terminated; addText is the variant for counted
    // text.
    static void addString(DataPacketLobby& p, char const* text);
    static void addText(DataPacketLobby& p, char const* text, short length);
    // Common builder of both create requests; names is a pointer so that the plain one, which has
    // no list, can do without it.
    void createLobby(char* name, unsigned char a, unsigned char b, short playerLimit, char* data1, short length1,
                     char* data2, short length2, CLobbyParameterAndQuery* parameters, int version,
                     std::vector<std::string> const* names);
    // The team and single starts take identical arguments, so the id is what tells them apart.
    void startGameAs(int id, char* data1, short length1, char* data2, short length2, short value,
                     CLobbyParameterAndQuery* set1, CLobbyParameterAndQuery* set2);
};

} // namespace online
