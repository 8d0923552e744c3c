/*
 * Runs a client's session with the lobby service: requests go out through m_connection and replies
 * come back as observer callbacks. mpSendEstablishConnection only prepares the connection; the
 * owner must then keep calling Update, which connects, watches the reply timeout and handles at
 * most one message per call. m_state holds how far the session has got, m_pending the one reply
 * expected, m_awaiting whether its timeout runs, and m_resultCode is -1 while an answer is
 * outstanding. m_packet holds the message being handled.
 */
#include "online/lobby/VNQuorixMPLobby.h"

#include "online/lobby/LobbyMessageIds.h"

#include "online/LocalConfigFile.h"
#include "online/OnlineCodes.h"
#include "online/OnlineClock.h"
#include "online/net/VNQuorixPing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace online {

namespace {

// True when a lobby list reply's records (full form with its final int, or short form) end
// exactly where the message does: a reply whose length field disagrees with what it holds
// would put the next message's bytes in the wrong place.
bool RecordsFillMessage(unsigned char const* body, int length, bool fullForm)
{
    long at = 10; // 1, 2, the id and the result
    // Moves at past the next n bytes and tells whether they lie inside the message; the bytes just
    // before at may be read only after it returned true.
    auto take = [&](long n) {
        at += n;
        return at <= length;
    };
    auto text = [&]() {
        if (!take(2))
            return false;
        // The two bytes are an unsigned big-endian length, so 01 04 skips 260 bytes of text.
        return take(body[at - 2] << 8 | body[at - 1]);
    };
    if (!body || !take(4))
        return false;
    uint32_t const count = static_cast<uint32_t>(body[at - 4]) << 24 | body[at - 3] << 16 | body[at - 2] << 8 | body[at - 1];
    // A record takes at least 22 bytes, so a huge count cannot keep the loop going: it stops at
    // the first record that passes the end.
    for (uint32_t i = 0; i < count; ++i)
        if (!take(4) || !text() || !text() || !take(4 + 8) || !text() || (fullForm && !take(4)))
            return false;
    // A list of no records is exactly 14 bytes long. One record with a two-letter first text and
    // two empty ones adds 4 + 4 + 2 + 12 + 2 = 24, and 4 more in the full form, for 38 or 42 in
    // all.
    return at == length;
}

} // namespace

VNQuorixMPLobby::VNQuorixMPLobby(VNQuorixMPBaseObserver* observer, char* serviceAddress) : VNQuorixMPBase(observer)
{
    // Has to be stored before Init, whose LoadConfig falls back on it.
    if (serviceAddress != nullptr) {
        m_serviceAddress = serviceAddress;
        m_hasServiceAddress = true;
    }
    Init();
}

VNQuorixMPLobby::~VNQuorixMPLobby()
{
    stopPing();
    if (m_connection)
        mpDisconnect();
    m_connection.reset();
    m_packet.reset();
}

void VNQuorixMPLobby::Init()
{
    m_connection.reset();
    m_state = kNoConnection;
    m_errMsg.reset();
    m_pending = kNone;
    m_automatch = false;
    m_awaiting = false;
    // Must be 0 before LoadConfig, which takes the game id from the file only while none is set.
    m_gameId = 0;
    LoadConfig();
    m_ping = -1;
}

// Takes what lies between the second and third slash, or runs to the end without a third, and
// divides it at the first colon: lobby:7000 gives host lobby and port 7000. Without a port it
// returns false with host already set and port untouched.
bool VNQuorixMPLobby::splitServiceAddress(std::string const& address, std::string& host, int& port)
{
    size_t const first = address.find('/');
    size_t const second = first == std::string::npos ? first : address.find('/', first + 1);
    if (second == std::string::npos)
        return false;
    size_t const end = address.find('/', second + 1);
    std::string const field = address.substr(second + 1, end == std::string::npos ? end : end - second - 1);
    size_t const colon = field.find(':');
    host = field.substr(0, colon);
    if (colon == std::string::npos || colon + 1 >= field.size())
        return false;
    port = std::atoi(field.c_str() + colon + 1);
    return true;
}

// Reads the game id and the service's host and port from the local configuration. The first
// non-zero id wins, while a later address line replaces an earlier one. The address given to the
// constructor is used only if the file could be read but had no complete address; an unreadable
// file returns 0 with an empty host and port 0.
int VNQuorixMPLobby::LoadConfig()
{
    m_host.clear();
    m_port = 0;
    online::ConfigLines lines;
    if (!online::ReadConfigFile(online::LocalConfigFile(), lines))
        return 0;
    bool found = false;
    for (auto const& [key, value] : lines) {
        if (key == "VGI" && m_gameId == 0)
            m_gameId = std::atoi(value.c_str());
        else if (key == "QuorixMPURL")
            found = splitServiceAddress(value, m_host, m_port) || found;
    }
    if (!found && m_hasServiceAddress) {
        int port = 0;
        if (splitServiceAddress(m_serviceAddress, m_host, port))
            m_port = port;
    }
    return 1;
}

// --- connection ---

void VNQuorixMPLobby::mpSendEstablishConnection()
{
    // A session that is already up counts as success at once, and the existing connection is kept.
    if (m_state != kNoConnection) {
        m_resultCode = 0;
        m_observer->OnMPEstablishConnectionSuccess();
        return;
    }
    if (m_connection)
        mpDisconnect();
    m_resultCode = -1;
    std::vector<char> host(m_host.begin(), m_host.end());
    host.push_back(0);
    m_connection = std::make_unique<ConnectionLobby>(m_host.empty() ? nullptr : host.data(), m_port);
    m_connection->setName(m_name);
    // Progress 1 allows Update to go on trying to connect; it becomes 2 once connected and 3 when
    // the attempt has failed.
    m_connectProgress = 1;
}

// While connected this is a request like the others: the goodbye is sent, and the disconnect is
// completed when CONNECTION_FINISHED arrives, or by the timeout if it does not. Otherwise
// everything is torn down and reported within this call. Without a connection object there is no
// callback.
void VNQuorixMPLobby::mpSendDisconnect()
{
    if (!m_connection)
        return;
    if (m_connection->isConnected()) {
        m_resultCode = -1;
        m_connection->sendFinishConnectionPackage();
        m_connection->m_requestTime = online::NowMs();
        m_awaiting = true;
        m_pending = kDisconnect;
        return;
    }
    mpDisconnect();
    m_resultCode = 0;
    // The last thing done: the owner may delete the client here.
    m_observer->OnMPDisconnectSuccess();
}

void VNQuorixMPLobby::startPing()
{
    stopPing();
    auto pinger = std::make_unique<VNQuorixPing>(m_host.c_str(), 0);
    // Where the system gives no ICMP socket there is no round trip to show.
    if (pinger->Start() == 0)
        m_pinger = std::move(pinger);
}

void VNQuorixMPLobby::stopPing()
{
    if (m_pinger)
        m_pinger->Stop();
    m_pinger.reset();
}

// Ends the session but keeps the m_connection object, which callers may still be using. The
// current packet is destroyed, so pointers taken from m_packet are dead afterwards. m_pending and
// m_awaiting are left to the caller.
void VNQuorixMPLobby::mpDisconnect()
{
    stopPing();
    m_ping = -1;
    if (m_connection)
        m_connection->disconnect();
    m_packet.reset();
    m_state = kNoConnection;
}

// One step of the session, in a fixed order: connect, receive, check the timeout, then handle a
// message. A step that fails reports it and returns, because mpDisconnect has by then taken away
// what the later steps need.
void VNQuorixMPLobby::Update()
{
    if (!m_connection)
        return;
    if (!m_connection->isConnected()) {
        // With no socket, or with progress past 1, there is no connect attempt left to wait for,
        // so the connection counts as lost.
        if (!m_connection->hasSocket() || m_connectProgress != 1) {
            mpDisconnect();
            m_resultCode = OnlineError::NO_CONNECTION;
            m_observer->OnMPNetworkError(OnlineError::NO_CONNECTION);
            return;
        }
        if (m_connection->connect() == 1) {
            // The timeout starts with the connect itself: the service has to send
            // CONNECTION_ESTABLISHED before it runs out.
            m_connection->m_requestTime = online::NowMs();
            m_awaiting = true;
            m_connectProgress = 2;
            return;
        }
        // An attempt that is idle or still under way is not a failure; the next Update tries
        // again.
        int const state = m_connection->getConnectState();
        if (state == Connection::kIdle || state == Connection::kConnecting)
            return;
        m_connectProgress = 3;
        mpDisconnect();
        m_resultCode = OnlineError::NO_CONNECTION;
        m_observer->OnMPNetworkError(OnlineError::NO_CONNECTION);
        return;
    }
    if (m_connection->receiveDataLen() < 0) {
        mpDisconnect();
        m_resultCode = OnlineError::NO_CONNECTION;
        m_observer->OnMPNetworkError(OnlineError::NO_CONNECTION);
        return;
    }
    m_ping = m_pinger ? m_pinger->GetRoundTrip() : -1;
    // Subtracting in 32 bits keeps the elapsed time right when the counter wraps: a request at
    // 0xFFFFFF00 seen at 0x00000100 is 512 ms old, not a huge or negative age.
    if (m_awaiting &&
        static_cast<uint32_t>(online::NowMs() - m_connection->m_requestTime) > kReplyTimeoutMs) {
        m_awaiting = false;
        // Chosen before mpDisconnect, which sets m_state back to kNoConnection and would make each
        // timeout look like one from before login.
        int const code = m_state <= kEstablished ? OnlineError::REQUEST_TIMED_OUT : OnlineError::LOBBY_REPLY_TIMED_OUT;
        m_resultCode = code;
        mpDisconnect();
        char text[] = "Timeout";
        // text is a local array, so the observer has to copy it to keep it. A member is still
        // written after this callback, so the client must outlive it.
        m_observer->OnMPFunctionError(text, code);
        m_pending = kNone;
        return;
    }
    // The return value tells who lets go of the packet: non-zero leaves it to this call, 0 means
    // there is nothing more to do. After CONNECTION_FINISHED the client may already be deleted, so
    // on 0 no member may be touched here.
    if (mpProcessIncomingMessages() != 0)
        releasePacket();
}

// --- dispatch ---

void VNQuorixMPLobby::fail(int code)
{
    // The error text is the body of the refused reply. With no packet it is null, so observers
    // must accept a null text; the pointer holds only until the error text is next set.
    setErrMsg();
    m_resultCode = code;
    m_observer->OnMPFunctionError(m_errMsg.get(), code);
}

// Callers return its 0 straight out of the dispatcher, since the packet they were handling is gone
// after mpDisconnect.
int VNQuorixMPLobby::refuseMisframed()
{
    // What follows in the stream cannot be trusted either: the connection goes.
    mpDisconnect();
    m_resultCode = 40;
    m_observer->OnMPNetworkError(40);
    return 0;
}

// Reads the result code that follows the message id and leaves the cursor on the first field after
// it, where the callbacks begin to read. Zero answers true. Any other code is reported through
// fail with that code. A message without room for a result is reported as network error 40, and
// tooShort tells the caller that its packet has already been released.
bool VNQuorixMPLobby::readResult(bool& tooShort)
{
    tooShort = false;
    int result = 0;
    if (!m_packet || m_packet->getInt(result) == 0) {
        releasePacket();
        tooShort = true;
        m_resultCode = 40;
        m_observer->OnMPNetworkError(40);
        return false;
    }
    if (result == 0) {
        m_resultCode = 0;
        return true;
    }
    fail(result);
    return false;
}

// Takes one message from the connection and turns it into state changes and callbacks. Replies to
// requests pass through matched, pushes do not. Returns 1 when Update still has to release the
// packet, otherwise 0.
int VNQuorixMPLobby::mpProcessIncomingMessages()
{
    if (!m_connection)
        return 0;
    // Before login no keep-alive is attempted.
    if (m_state >= kLoggedIn && m_connection->keepConnectionAlive())
        m_lastKeepAlive = online::NowMs();
    releasePacket();
    DataPacket* next = m_connection->getNextIncomingPacket();
    if (next == nullptr)
        return 0;
    m_packet.reset(next);
    DataPacket* p = next;
    // Steps over the two marker bytes that InitMessage writes ahead of the id, because
    // GetMessageType reads from the cursor.
    unsigned char skip = 0;
    p->getByte(skip);
    p->getByte(skip);
    int const id = p->GetMessageType();
    namespace msg = LobbyMessage;

    // Accepts a reply only if it is the one being waited for, then clears the wait before the
    // callback runs, so that a callback can send the next request without having its wait wiped.
    // An unexpected reply is dropped and the running timeout goes on.
    auto const matched = [&](Pending want) {
        if (m_pending != want)
            return false;
        m_pending = kNone;
        m_awaiting = false;
        return true;
    };
    bool tooShort = false;
    // Reads the result; on success runs the callback. Too short: already reported, answer 0.
    auto const onResult = [&](auto&& success) {
        if (readResult(tooShort))
            success();
    };
    // Only the first two ids are compared; the third one of a group is what remains.
    auto const listVersion = [](int id, int v0, int v1) {
        return id == v0 ? LOBBY_VERSION_0 : id == v1 ? LOBBY_VERSION_1 : LOBBY_VERSION_2;
    };

    switch (id) {
    case msg::CONNECTION_ESTABLISHED:
        // The state changes before the callback, so a request made from inside it already sees an
        // established connection.
        m_state = kEstablished;
        m_resultCode = 0;
        m_awaiting = false;
        startPing();
        m_observer->OnMPEstablishConnectionSuccess();
        return 1;
    case msg::CONNECTION_FINISHED:
        if (!matched(kDisconnect))
            break;
        mpDisconnect();
        m_resultCode = 0;
        // The last thing done: the owner may delete the client here.
        m_observer->OnMPDisconnectSuccess();
        return 0;
    case msg::LOGGED_IN:
        if (!matched(kLogin))
            break;
        m_state = kLoggedIn;
        onResult([&] { m_observer->OnMPLoginSuccess(p); });
        break;
    // Only checked for holding a result; its value is not passed on.
    case msg::NOTICE: {
        int result = 0;
        if (p->getInt(result) == 0) {
            releasePacket();
            m_resultCode = 40;
            m_observer->OnMPNetworkError(40);
            return 0;
        }
        break;
    }
    case msg::LOBBY_CREATED:
        if (!matched(kCreateLobby))
            break;
        m_state = kInLobby;
        m_master = true;
        onResult([&] { m_observer->OnMPCreateSessionSuccess(p); });
        break;
    case msg::LOBBY_LIST:
    case msg::LOBBY_LIST_V1:
    case msg::LOBBY_LIST_V2:
        if (!matched(kLobbyList))
            break;
        // The check works on the whole body and does not move the cursor, so readResult still
        // finds the result next. Only this group of lists has the final int in its records, hence
        // true here and false for the searches by name and by friend.
        if (!RecordsFillMessage(p->getMessageBody(), p->getMessageLen(), true))
            return refuseMisframed();
        onResult([&] { m_observer->OnMPListSessionSuccess(p, listVersion(id, msg::LOBBY_LIST, msg::LOBBY_LIST_V1)); });
        break;
    case msg::LOBBY_FOR_NAME:
    case msg::LOBBY_FOR_NAME_V1:
    case msg::LOBBY_FOR_NAME_V2:
        if (!matched(kLobbyForName))
            break;
        if (!RecordsFillMessage(p->getMessageBody(), p->getMessageLen(), false))
            return refuseMisframed();
        onResult([&] {
            m_observer->OnMPListSessionSuccess(p, listVersion(id, msg::LOBBY_FOR_NAME, msg::LOBBY_FOR_NAME_V1));
        });
        break;
    case msg::LOBBY_FOR_FRIEND:
    case msg::LOBBY_FOR_FRIEND_V1:
    case msg::LOBBY_FOR_FRIEND_V2:
        if (!matched(kLobbyForFriend))
            break;
        if (!RecordsFillMessage(p->getMessageBody(), p->getMessageLen(), false))
            return refuseMisframed();
        onResult([&] {
            m_observer->OnMPListSessionSuccess(p, listVersion(id, msg::LOBBY_FOR_FRIEND, msg::LOBBY_FOR_FRIEND_V1));
        });
        break;
    case msg::LOBBY_JOINED:
        if (matched(kJoinLobby))
            onResult([&] {
                // State and role are set only when the result is 0, and before the callback; a
                // refused join leaves the client in the state it had.
                m_state = kInLobby;
                m_master = false;
                m_observer->OnMPJoinSessionSuccess(p);
            });
        break;
    // These arrive unasked, so m_pending and the timeout of a request under way stay as they are.
    // No result is read: the observer gets the packet with its cursor just behind the id.
    case msg::MEMBER_JOINED:
    case msg::MEMBER_JOINED_TOO:
    case msg::MEMBER_LEFT:
    case msg::MEMBER_LEFT_TOO:
    case msg::GAME_PARAMETER_CHANGED:
    case msg::USER_PARAMETER_CHANGED:
    case msg::MEMBER_STATUS_CHANGED:
    case msg::MEMBER_UPDATED:
    case msg::SERVER_NOTICE:
        m_observer->OnMPProcessPushMessages(p, id);
        break;
    case msg::LOBBY_LEFT:
        if (!matched(kLeaveLobby))
            break;
        onResult([&] {
            m_state = kLoggedIn;
            m_observer->OnMPLeaveSessionSuccess();
        });
        // After a result that was too short the packet has already been released, so the answer is
        // 0; otherwise Update releases it.
        return tooShort ? 0 : 1;
    case msg::LOBBY_INFORMATION:
        if (matched(kLobbyInformation))
            onResult([&] { m_observer->OnMPGetLobbyInfo(p); });
        break;
    case msg::MEMBER_KICKED_OUT:
        if (matched(kKickOut))
            onResult([&] { m_observer->OnMPKickOutPlayerSuccess(); });
        break;
    case msg::GAME_PARAMETER_SET:
    case msg::USER_PARAMETER_SET:
    case msg::PLAYER_STATUS_SET: {
        // The three replies share one callback and are told apart by the id passed to it.
        Pending const want = id == msg::GAME_PARAMETER_SET   ? kSetGameParameter
                             : id == msg::USER_PARAMETER_SET ? kSetUserParameter
                                                             : kSetPlayerStatus;
        if (matched(want))
            onResult([&] { m_observer->OnMPSetParamSuccess(id); });
        break;
    }
    case msg::LOBBY_GAME_LAUNCHED:
        if (matched(kLaunch))
            onResult([&] {
                m_state = kLaunched;
                m_observer->OnMPStartGameSuccess(p);
            });
        break;
    // The unasked counterpart of LOBBY_GAME_LAUNCHED: it needs no waiting request, and no result
    // is taken from it before the observer reads it.
    case msg::GAME_LAUNCHED:
        m_state = kLaunched;
        m_observer->OnMPProcessPushMessages(p, msg::GAME_LAUNCHED);
        break;
    case msg::LOBBY_REJOINED:
        if (matched(kRejoinLobby))
            onResult([&] { m_observer->OnMPRejoinLobbySuccess(p, false); });
        break;
    case msg::MATCH_HOST:
        m_resultCode = 0;
        m_observer->OnMPProcessPushMessages(p, msg::MATCH_HOST);
        break;
    // Automatic matching has no entry in m_pending; m_automatch alone decides whether an answer is
    // wanted. The flag stays set, so a waiting answer can be followed by further ones, and after a
    // cancel late answers are ignored.
    case msg::AUTOMATIC_MATCH_ANSWER: {
        if (!m_automatch)
            break;
        int code = 0;
        p->getInt(code);
        if (code == OnlineError::NONE || code == OnlineError::AUTOMATCH_WAITING) {
            m_state = kInLobby;
            m_observer->OnMPAutoMatchRequeset(code);
        } else {
            fail(code);
        }
        break;
    }
    case msg::AUTOMATIC_MATCH_CANCELLED:
        if (matched(kCancelAutomatch))
            onResult([&] { m_observer->OnMPAutoMatchRequesetCancel(); });
        break;
    case msg::AUTOMATIC_MATCH_FOUND:
        if (!m_automatch)
            break;
        m_resultCode = 0;
        m_observer->OnMPProcessPushMessages(p, msg::AUTOMATIC_MATCH_FOUND);
        break;
    case msg::PLAYER_COUNTER:
        if (matched(kPlayerCounter))
            onResult([&] { m_observer->OnMPGetPlayerCounterSuccess(p); });
        break;
    // These clear the wait whatever request it was for. mpSendJoinPredefinedLobby waits under
    // kJoinLobby and a ranked request sets no wait at all, so matched could not serve both.
    case msg::PREDEFINED_LOBBY_JOINED:
    case msg::RANKED_GAME_JOINED:
        m_pending = kNone;
        m_awaiting = false;
        onResult([&] {
            if (id == msg::PREDEFINED_LOBBY_JOINED)
                m_observer->OnMPJoinPreDefinedRoomSessionSuccess(p);
            else
                m_observer->OnMPJoinRandedGameSessionSuccess(p);
        });
        break;
    // Clears only m_pending, because the team requests do not start a timeout.
    case msg::TEAM_CREATED:
        m_pending = kNone;
        m_observer->OnMPCreateTeamSessionSuccess(p);
        break;
    case msg::TEAM_JOINED:
        m_pending = kNone;
        m_observer->OnMPJoinTeamSessionSuccess(p);
        break;
    case msg::TEAM_MEMBER_JOINED:
        m_observer->OnMPPushUserJoinSessionSuccess(p);
        break;
    case msg::TEAM_LEFT:
        m_observer->OnMPLeaveTeamSessionSuccess(p);
        break;
    case msg::TEAM_MEMBER_LEFT:
        m_observer->OnMPPushLeaveTeamSessionSuccess(p);
        break;
    case msg::TEAM_DROPPED:
        m_observer->OnMPPushDropTeamSessionSuccess(p);
        break;
    case msg::STARTED_AS_TEAM:
        onResult([&] {
            // Sets up the wait for a LOBBY_JOINED that this client did not ask for itself; without
            // it matched would drop that message. No timeout is started for it. TEAM_GAME_ROOM
            // does the same.
            m_pending = kJoinLobby;
            m_observer->OnMPStartGameAsTeamSessionSuccess();
        });
        break;
    case msg::STARTED_AS_SINGLE:
        onResult([&] { m_observer->OnMPStartGameAsSingleSessionSuccess(); });
        break;
    case msg::TEAM_GAME_ROOM:
        m_pending = kJoinLobby;
        m_observer->OnMPPushTeamGameRoomSessionSuccess(p);
        break;
    default:
        break;
    }
    // Ignored and unknown messages end here too, so they are consumed and do not block the next
    // one. Members are touched after the callbacks of the cases that break, so the client must not
    // be deleted inside those.
    releasePacket();
    return 0;
}

// --- requests ---

bool VNQuorixMPLobby::loggedIn()
{
    // Gate for the requests that need a login. When it fails the observer has already been told
    // with code 50, so callers just return.
    if (m_state >= kLoggedIn && m_connection)
        return true;
    m_resultCode = 50;
    m_observer->OnMPNetworkError(50);
    return false;
}

// Records a request just handed to the connection. There is one slot for the expected reply: a
// second armed request replaces the first, whose reply is then ignored. Unarmed, it leaves
// m_pending and m_awaiting alone but still renews the request time, which lengthens a timeout
// already running.
void VNQuorixMPLobby::sent(Pending pending, bool armed)
{
    m_resultCode = -1;
    m_connection->m_requestTime = online::NowMs();
    if (armed) {
        m_pending = pending;
        m_awaiting = true;
    }
}

// Turns the version text into a number. With emptyIsOne an empty text means version 1; the logins
// pass false, so there it goes through the conversion like any other text. A failed conversion
// reports 16513 with whatever error text is currently held, and the caller must not send.
bool VNQuorixMPLobby::readVersion(std::string const& text, int& number, bool emptyIsOne)
{
    if (emptyIsOne && text.empty()) {
        number = 1;
        return true;
    }
    if (VerNumber2Int(number, text))
        return true;
    m_resultCode = 16513;
    m_observer->OnMPFunctionError(m_errMsg.get(), 16513);
    return false;
}

void VNQuorixMPLobby::mpSendLobbyLogin(long gameId, char* userId, int userIdLength, unsigned char flag,
                                       std::string version)
{
    int number = 0;
    // Checks for a connection and not for loggedIn, since this request is what leads to that
    // state.
    if (!m_connection || !readVersion(version, number, false))
        return;
    m_connection->sendLobbyLoginPackage(static_cast<int>(gameId), userId, clampShort(userIdLength), flag, number);
    sent(kLogin, true);
}

void VNQuorixMPLobby::mpSendLobbyLoginWithGameCenter(long gameId, char* userId, int userIdLength, unsigned char flag,
                                                     unsigned char flag2, char* text1, char* text2,
                                                     std::string version)
{
    int number = 0;
    if (!m_connection)
        return;
    // Converts once here so that on failure the error text can be renewed from the current packet
    // first; readVersion then fails on the same text and does the reporting.
    if (!VerNumber2Int(number, version)) {
        setErrMsg();
        readVersion(version, number, false);
        return;
    }
    m_connection->sendLobbyLoginPackageWithGameCenter(static_cast<int>(gameId), userId, clampShort(userIdLength), flag,
                                                      number, flag2, text1, text2);
    sent(kLogin, true);
}

void VNQuorixMPLobby::mpSendCreateLobby(char* name, unsigned char a, unsigned char b, int playerLimit, char* data1,
                                        int length1, char* data2, int length2, CLobbyParameterAndQuery* parameters,
                                        std::string version)
{
    int number = 0;
    if (!loggedIn() || !readVersion(version, number, true))
        return;
    m_connection->sendCreateLobbyPackage(m_gameId, name, a, b, clampShort(playerLimit), data1, clampShort(length1),
                                         data2, clampShort(length2), parameters, number);
    sent(kCreateLobby, true);
}

void VNQuorixMPLobby::mpSendCreateLobbyWithGameCenter(char* name, unsigned char a, unsigned char b, int playerLimit,
                                                      char* data1, int length1, char* data2, int length2,
                                                      CLobbyParameterAndQuery* parameters,
                                                      std::list<std::string>& names, std::string version)
{
    int number = 0;
    if (!loggedIn() || !readVersion(version, number, true))
        return;
    std::vector<std::string> const list(names.begin(), names.end());
    m_connection->sendCreateLobbyPackageWithGameCenter(m_gameId, name, a, b, clampShort(playerLimit), data1,
                                                       clampShort(length1), data2, clampShort(length2), parameters,
                                                       number, list);
    sent(kCreateLobby, true);
}

void VNQuorixMPLobby::mpSendGetLobbyList(int filter, int offset, unsigned char count, CLobbyParameterAndQuery* query,
                                         unsigned char flag, LobbyVersion version)
{
    if (!loggedIn())
        return;
    m_connection->sendGetLobbyListPackage(m_gameId, filter, count, offset, query, flag, version);
    sent(kLobbyList, true);
}

void VNQuorixMPLobby::mpSendGetLobbyForName(char* name, LobbyVersion version)
{
    if (!loggedIn())
        return;
    m_connection->sendGetLobbyForName(name, version);
    sent(kLobbyForName, true);
}

void VNQuorixMPLobby::mpSendGetLobbyForFriend(int filter, unsigned char flag, int count, char* names,
                                              int namesLength, CLobbyParameterAndQuery* query, unsigned char flag2,
                                              LobbyVersion version)
{
    if (!loggedIn())
        return;
    // count is cut to eight bits, so callers must keep it between 0 and 255.
    m_connection->sendGetLobbyForFriend(filter, static_cast<unsigned char>(count), names, namesLength, flag, query,
                                        flag2, version);
    sent(kLobbyForFriend, true);
}

void VNQuorixMPLobby::mpSendJoinLobby(int lobbyId, unsigned char flag, char* data, int length)
{
    if (!loggedIn())
        return;
    m_connection->sendJoinLobbyPackage(lobbyId, flag, data, clampShort(length));
    sent(kJoinLobby, true);
}

void VNQuorixMPLobby::mpSendJoinPredefinedLobby(char* data1, int length1, char* data2, int length2, int value,
                                                std::map<int, std::string>& conditions)
{
    if (!loggedIn())
        return;
    CLobbyParameterAndQuery query;
    CLobbyParameterAndQuery values;
    // Each condition is entered twice, as a search condition in query and as a parameter value
    // under the same key in values. The text is copied because both calls are given a writable,
    // zero-terminated string.
    for (auto& [key, text] : conditions) {
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back(0);
        query.AddQueryCondition(key, static_cast<compareOptT>(2), copy.data());
        values.SetParameterValue(key, copy.data());
    }
    m_connection->sendJoinPredefinedLobbyPackage(data1, clampShort(length1), data2, clampShort(length2),
                                                 clampShort(value), &query, &values);
    sent(kJoinLobby, true);
}

void VNQuorixMPLobby::mpSendLeaveLobby()
{
    if (!loggedIn())
        return;
    m_connection->sendLeaveLobbyPackage();
    sent(kLeaveLobby, true);
}

void VNQuorixMPLobby::mpSendGetLobbyInfo(int lobbyId, bool flag)
{
    if (!loggedIn())
        return;
    m_connection->sendGetLobbyInfo(lobbyId, flag ? 1 : 0);
    sent(kLobbyInformation, true);
}

void VNQuorixMPLobby::mpSendKickOut(char* name)
{
    if (!loggedIn())
        return;
    m_connection->sendKickOutPackage(name);
    sent(kKickOut, true);
}

void VNQuorixMPLobby::mpSendSetGameParameter(char* data, int length, CLobbyParameterAndQuery* parameters)
{
    if (!loggedIn())
        return;
    // The last argument tells the connection whether there are parameters at all, so null is
    // allowed here.
    m_connection->sendSetGameParameter(data, clampShort(length), parameters, parameters != nullptr);
    sent(kSetGameParameter, true);
}

void VNQuorixMPLobby::mpSendSetUserParameter(char* data, int length)
{
    if (!loggedIn())
        return;
    m_connection->sendSetUserParameter(data, clampShort(length));
    sent(kSetUserParameter, true);
}

void VNQuorixMPLobby::mpSendSetPlayerStatus(unsigned char status)
{
    if (!loggedIn())
        return;
    m_connection->sendSetPlayerStatusPackage(status);
    sent(kSetPlayerStatus, true);
}

void VNQuorixMPLobby::mpSendLaunchLobbyGame()
{
    if (!loggedIn())
        return;
    m_connection->sendLunchLobbyGamePackage();
    sent(kLaunch, true);
}

void VNQuorixMPLobby::mpSendRejoinLobby(int lobbyId)
{
    if (!loggedIn())
        return;
    m_connection->sendRejoinLobbyPackage(lobbyId);
    sent(kRejoinLobby, true);
}

void VNQuorixMPLobby::mpSendAutoMatchRequest(char* data1, int length1, char* data2, int length2, int a, int b,
                                             unsigned short c)
{
    if (!loggedIn())
        return;
    // Matching may take any length of time, so no reply is put in m_pending and the timeout is
    // switched off, including one still running for an earlier request. From here on m_automatch
    // lets the match messages through.
    m_automatch = true;
    m_awaiting = false;
    m_connection->sendAutoMatchPackage(data1, clampShort(length1), data2, clampShort(length2), a, b,
                                       static_cast<short>(c));
    m_resultCode = -1;
}

void VNQuorixMPLobby::mpSendCancelAutoMatchRequest()
{
    if (!loggedIn())
        return;
    // Takes effect before the service confirms: a match found in the meantime is dropped and the
    // state is back at kLoggedIn. The confirmation itself is awaited with a timeout.
    m_automatch = false;
    m_state = kLoggedIn;
    m_connection->sendCancelAutoMatchPackage();
    sent(kCancelAutomatch, true);
}

void VNQuorixMPLobby::mpSendGetPlayerCounter()
{
    if (!loggedIn())
        return;
    m_connection->sendGetPlayerCounter();
    sent(kPlayerCounter, true);
}

void VNQuorixMPLobby::mpSendJoinRankedGameRequest(char* data1, int length1, char* data2, int length2, int mode)
{
    if (!loggedIn())
        return;
    // Modes 0 to 3 are accepted. Any other is reported with code 54 before anything is sent or
    // changed, so m_resultCode and a running wait stay as they were.
    if (mode < 0 || mode > 3) {
        char text[] = "randed mode param only 0 - 4";
        m_observer->OnMPFunctionError(text, 54);
        return;
    }
    // Ends interest in automatic matching, so its late answers are ignored, and stops the timeout.
    // RANKED_GAME_JOINED is accepted without a matching entry in m_pending.
    m_automatch = false;
    m_awaiting = false;
    m_connection->sendRankedGamePackage(data1, clampShort(length1), data2, clampShort(length2),
                                        static_cast<short>(mode));
    m_resultCode = -1;
}

void VNQuorixMPLobby::mpSendCreateTeam(short value, std::string version, char* data1, int length1, char* data2,
                                       int length2)
{
    int number = 0;
    if (!loggedIn() || !readVersion(version, number, true))
        return;
    m_connection->sendCreateTeamPackage(data1, clampShort(length1), data2, clampShort(length2), value, number);
    // Passing false keeps sent from starting a timeout, so m_pending has to be set separately
    // below. TEAM_CREATED clears it without comparing its value.
    sent(kPlayerCounter, false);
    m_pending = kPlayerCounter;
}

void VNQuorixMPLobby::mpSendJoinTeam(char* teamName, char* data, int length)
{
    if (!loggedIn())
        return;
    // Checked after the login gate and before sending; the observer gets code 98 and a text that
    // lives only during the callback.
    if (teamName == nullptr) {
        m_resultCode = 98;
        char text[] = "Join team name can't empty!";
        m_observer->OnMPFunctionError(text, 98);
        return;
    }
    m_connection->sendJoinTeamPackage(data, clampShort(length), teamName);
    sent(kPlayerCounter, false);
    m_pending = kPlayerCounter;
}

void VNQuorixMPLobby::mpSendLeaveTeam()
{
    if (!loggedIn())
        return;
    m_connection->sendLeaveTeamPackage();
    sent(kPlayerCounter, false);
    m_pending = kPlayerCounter;
}

void VNQuorixMPLobby::mpSendStartGameAsTeam(char* data1, int length1, CLobbyParameterAndQuery* q1, short value,
                                            char* data2, int length2, CLobbyParameterAndQuery* q2)
{
    if (!loggedIn())
        return;
    // The connection takes both data blocks first, then value, then both queries, which differs
    // from the parameter order of this method. If the service accepts, the STARTED_AS_TEAM case
    // changes the wait to kJoinLobby.
    m_connection->sendStartGameAsTeamPackage(data1, clampShort(length1), data2, clampShort(length2), value, q1, q2);
    sent(kPlayerCounter, false);
    m_pending = kPlayerCounter;
}

void VNQuorixMPLobby::mpSendStartGameAsSingle(char* data1, int length1, CLobbyParameterAndQuery* q1, short value,
                                              char* data2, int length2, CLobbyParameterAndQuery* q2)
{
    if (!loggedIn())
        return;
    // Same argument order as the team start, but STARTED_AS_SINGLE does not set up a wait for a
    // lobby join.
    m_connection->sendStartGameAsSinglePackage(data1, clampShort(length1), data2, clampShort(length2), value, q1, q2);
    sent(kPlayerCounter, false);
    m_pending = kPlayerCounter;
}

} // namespace online
