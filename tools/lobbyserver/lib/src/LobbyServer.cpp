/*
 * Runs the lobby rooms from one polling loop: Step reads each ready socket, Read cuts the stream
 * into length-prefixed messages, and Handle answers them and changes clients and rooms. Rooms and
 * held answers point at clients without owning them, so nothing below Step destroys a client. A
 * failure only marks it as closing, and the end of Step takes it out of its room, closes its
 * socket and frees it. Room members are told of changes through ToOthers, and a match is announced
 * either on the launch request or when a player becomes ready afterwards.
 */
#include "vntools/LobbyServer.h"

#include "vnf/base/ByteReader.h"
#include "vnf/base/ByteWriter.h"
#include "vnf/net/Socket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <strings.h>

namespace vntools {

// One connection. The bytes in `in` are those not yet cut into messages, and `heard` is the time
// of the last received data, which the idle check uses. The room is held by id, with 0 for none,
// so a removed room is simply not found.
struct LobbyServer::Client {
    int fd = -1;
    uint32_t address = 0;
    std::chrono::steady_clock::time_point heard = std::chrono::steady_clock::now();
    std::vector<uint8_t> in;
    bool loggedIn = false;
    bool closing = false;
    std::string name;
    std::string tag = "R1";
    uint8_t status = 2;
    std::string userParameter = "0";
    int lobby = 0;
};

// One room. Members stand in the order they joined, and master is one of them; both are plain
// pointers, so a client must go through LeaveLobby before it is destroyed.
struct LobbyServer::Lobby {
    int id = 0;
    std::string name;
    int limit = 12;
    std::string gameParameters;
    std::vector<Client*> members;
    Client* master = nullptr;
    // The master asked for the launch; the match host was announced to the room.
    bool launched = false;
    bool announced = false;
};

namespace {

// A message: the length (patched when done), the bytes 1 and 2, the id.
class Message {
public:
    // These eight bytes are the smallest message; the list code subtracts them when it measures a
    // single record.
    explicit Message(int32_t id) { vnf::ByteWriter(bytes).u16be(0).u8(1).u8(2).u32be(static_cast<uint32_t>(id)); }
    Message& i32(int32_t v)
    {
        vnf::ByteWriter(bytes).u32be(static_cast<uint32_t>(v));
        return *this;
    }
    Message& i16(int16_t v)
    {
        vnf::ByteWriter(bytes).u16be(static_cast<uint16_t>(v));
        return *this;
    }
    Message& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // An empty string is sent as the length 0, so that the fields after it stay in place.
    Message& str(std::string const& s)
    {
        vnf::ByteWriter(bytes).u16be(static_cast<uint16_t>(s.size())).bytes(s);
        return *this;
    }
    Message& blob(std::string const& s)
    {
        vnf::ByteWriter(bytes).u16be(static_cast<uint16_t>(s.size())).bytes(s);
        return *this;
    }
    std::size_t Size() const { return bytes.size(); }
    std::vector<uint8_t> Done()
    {
        // The length leaves out its own two bytes: a message of only a header has 8 bytes and the
        // length 6.
        size_t const body = bytes.size() - 2;
        bytes[0] = static_cast<uint8_t>(body >> 8);
        bytes[1] = static_cast<uint8_t>(body);
        return bytes;
    }

private:
    std::vector<uint8_t> bytes;
};

std::string ReadString(vnf::ByteReader& r)
{
    // The counterpart of Message::str. The length rules, not a terminator, so a text may hold NUL
    // bytes, and callers that want only the first part cut it there.
    uint16_t const n = r.u16be();
    return r.str(n);
}

// The count of a list reply (after length, 1, 2, id and result), known once the records are in.
void PatchCount(std::vector<uint8_t>& message, int32_t count)
{
    // High byte first, like the other numbers: a count of 3 becomes 0, 0, 0, 3.
    for (int i = 0; i < 4; ++i)
        message[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (24 - 8 * i));
}

std::string OrDash(std::string const& s)
{
    return s.empty() ? std::string("-") : s;
}

} // namespace

LobbyServer::LobbyServer(Settings settings) : m_settings(std::move(settings))
{
    // The steps run in this order and stop at the first failure; address reuse has to be set
    // before the bind to have effect. LocalAddress reads the bound address back, so a configured
    // port of 0 ends up in m_port as the port the system chose. A failure throws nothing: callers
    // ask Listening().
    m_listenFd = vnf::net::Open(vnf::net::Protocol::Tcp);
    vnf::net::Address a;
    if (m_listenFd == vnf::net::kNoSocket || !vnf::net::ParseAddress(m_settings.bindAddress.c_str(), m_settings.port, a) ||
        !vnf::net::SetReuseAddress(m_listenFd, true) || !vnf::net::Bind(m_listenFd, a) || !vnf::net::Listen(m_listenFd, 8) ||
        !vnf::net::LocalAddress(m_listenFd, a)) {
        vnf::net::Close(m_listenFd);
        return;
    }
    m_port = a.port;
}

LobbyServer::~LobbyServer()
{
    for (auto& c : m_clients)
        vnf::net::Close(c->fd);
    vnf::net::Close(m_listenFd);
}

int LobbyServer::ClientCount() const
{
    return static_cast<int>(m_clients.size());
}

std::vector<std::string> LobbyServer::LobbyNames() const
{
    std::vector<std::string> names;
    for (auto const& l : m_lobbies)
        names.push_back(l->name);
    return names;
}

void LobbyServer::Step(int timeoutMs)
{
    if (m_listenFd < 0)
        return;
    // One wait for the listener and every client.
    std::vector<vnf::net::PollEntry> fds;
    // The listener takes entry 0, which puts client i at entry i + 1.
    fds.push_back({m_listenFd, vnf::net::kReadable, 0});
    for (auto& c : m_clients)
        fds.push_back({c->fd, vnf::net::kReadable, 0});
    if (vnf::net::PollAll(fds.data(), fds.size(), timeoutMs) < 0)
        return;
    // The clients known before this poll, in the order polled.
    std::vector<Client*> polled;
    // The pointers stay good through the reads, because clients are added only by Accept and
    // removed only at the end of this method, both later.
    for (auto& c : m_clients)
        polled.push_back(c.get());
    // Hang-ups and errors also go to Read, where the failing receive marks the client as closing.
    for (size_t i = 0; i < polled.size(); ++i)
        if (fds[i + 1].ready & (vnf::net::kReadable | vnf::net::kHangUp | vnf::net::kFailed))
            Read(*polled[i]);
    // Accepting after the reads keeps the poll entries matched to the clients. A new client is
    // first polled in the next Step.
    if (fds[0].ready & vnf::net::kReadable)
        Accept();
    auto const now = std::chrono::steady_clock::now();
    // Runs after a wait that timed out too, so silent clients are found without any traffic. Data
    // read above has already renewed the client's time.
    for (auto& c : m_clients)
        if (!c->closing && now - c->heard > std::chrono::milliseconds(m_settings.idleMs))
            Drop(*c);
    for (auto& c : m_clients)
        if (c->closing) {
            // The room is left while the client still exists, and its held answers go too, since
            // both hold its pointer. Telling the room may mark another member as closing; if the
            // loop is already past that one, it is cleaned up in the next Step.
            LeaveLobby(*c);
            vnf::net::Close(c->fd);
            m_heldAnswers.erase(std::remove_if(m_heldAnswers.begin(), m_heldAnswers.end(),
                                               [&](HeldAnswer const& h) { return h.client == c.get(); }),
                                m_heldAnswers.end());
        }
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(), [](auto const& c) { return c->fd < 0; }),
                    m_clients.end());
}

void LobbyServer::Accept()
{
    vnf::net::Address from;
    vnf::net::SocketHandle fd = vnf::net::Accept(m_listenFd, &from);
    if (fd == vnf::net::kNoSocket)
        return;
    if (!vnf::net::SetNonBlocking(fd, true)) {
        vnf::net::Close(fd);
        return;
    }
    // One address cannot take every place.
    uint32_t const address = from.ip;
    // Clients that are closing but not yet removed still count. With the default of 8, a ninth
    // connection from an address is closed at once, without counting as dropped.
    long const same = std::count_if(m_clients.begin(), m_clients.end(),
                                    [address](auto const& c) { return c->fd >= 0 && c->address == address; });
    if (static_cast<int>(m_clients.size()) >= kMaxClients || same >= m_settings.maxPerAddress) {
        vnf::net::Close(fd);
        return;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->address = address;
    m_clients.push_back(std::move(c));
}

void LobbyServer::HoldCreateAnswers(bool hold)
{
    m_holdCreateAnswers = hold;
    if (hold)
        return;
    // The list is taken out first and the member cleared, as a moved-from vector has no guaranteed
    // content. Sending goes in the order the answers were queued.
    std::vector<HeldAnswer> const held = std::move(m_heldAnswers);
    m_heldAnswers.clear();
    for (HeldAnswer const& h : held)
        if (!h.client->closing)
            Send(*h.client, h.message);
}

void LobbyServer::Drop(Client& c)
{
    // Counts and marks only, because callers up to Step still use the client. Plain disconnects
    // and failed sends set closing directly and are not counted.
    ++m_dropped;
    c.closing = true;
}

void LobbyServer::Read(Client& c)
{
    uint8_t buf[4096];
    long const n = vnf::net::Recv(c.fd, buf, sizeof buf);
    // Zero is the peer's orderly close and a negative value an error; both end the connection.
    if (n <= 0) {
        c.closing = true;
        return;
    }
    c.in.insert(c.in.end(), buf, buf + n);
    c.heard = std::chrono::steady_clock::now();
    // One receive may bring several messages or a piece of one. Handling stops once a message
    // closes the client, so whatever follows it is ignored.
    while (!c.closing && c.in.size() >= 2) {
        size_t const length = static_cast<size_t>(c.in[0] << 8 | c.in[1]);
        // Shorter than the header or longer than any message: not a lobby message.
        if (length < 6 || length > static_cast<size_t>(kMaxMessage)) {
            Drop(c);
            return;
        }
        // The rest has not arrived yet, so the bytes wait in the buffer for a later Step. A length
        // of 12, for example, needs 14 bytes in all.
        if (c.in.size() < length + 2)
            return;
        // Taken out of the buffer before handling, so the buffer already starts at the next
        // message.
        std::vector<uint8_t> const body(c.in.begin() + 2, c.in.begin() + 2 + static_cast<long>(length));
        c.in.erase(c.in.begin(), c.in.begin() + 2 + static_cast<long>(length));
        Handle(c, body);
    }
}

void LobbyServer::Send(Client& c, std::vector<uint8_t> const& message)
{
    if (c.fd < 0 || c.closing)
        return;
    // Its length field would not tell the truth, and no client reads it: never sent.
    if (message.size() > static_cast<size_t>(kMaxMessage) + 2) {
        std::fprintf(stderr, "vnlobbyserver: a %zu-byte message not sent\n", message.size());
        return;
    }
    size_t sent = 0;
    while (sent < message.size()) {
        // The sockets do not block, so a full send buffer is waited out here, up to a second at a
        // time. The whole server waits along, and a client that stays unwritable is given up.
        if (vnf::net::Poll(c.fd, vnf::net::kWritable, 1000) <= 0) {
            c.closing = true;
            return;
        }
        long const n = vnf::net::Send(c.fd, message.data() + sent, message.size() - sent);
        if (n <= 0) {
            c.closing = true;
            return;
        }
        // A send may take only part of the message; the loop goes on from there.
        sent += static_cast<size_t>(n);
    }
}

LobbyServer::Lobby* LobbyServer::Find(int id)
{
    // Ids start at 1, so looking up 0, a client without a room, gives null. The pointer survives
    // growth of the list but not the removal of its room.
    for (auto& l : m_lobbies)
        if (l->id == id)
            return l.get();
    return nullptr;
}

void LobbyServer::ToOthers(Lobby& lobby, Client const* except, std::vector<uint8_t> const& message)
{
    // A failed Send only marks the member, so the list does not change during this loop.
    for (Client* m : lobby.members)
        if (m != except)
            Send(*m, message);
}

void LobbyServer::AnnounceMatch(Lobby& lobby, Client* only)
{
    // Set for a push to one player as well as to the room; from then on, players who become ready
    // are sent alone.
    lobby.announced = true;
    std::vector<uint8_t> const launched = Message(44).Done();
    // The cast keeps the 16 bits of a port above 32767: 40000 becomes -25536 and goes out as 40000
    // again.
    std::vector<uint8_t> const host = Message(50)
                                          .str(m_settings.matchHost)
                                          .i16(0)
                                          .i16(static_cast<int16_t>(m_settings.matchPort))
                                          .i32(lobby.id)
                                          .Done();
    for (Client* m : lobby.members)
        if (only == nullptr || m == only) {
            Send(*m, launched);
            Send(*m, host);
        }
}

void LobbyServer::LeaveLobby(Client& c)
{
    // Harmless for a client in no room, which matters because a client that finished comes through
    // here again when Step removes it.
    Lobby* lobby = Find(c.lobby);
    c.lobby = 0;
    if (lobby == nullptr)
        return;
    auto& m = lobby->members;
    m.erase(std::remove(m.begin(), m.end(), &c), m.end());
    // The last member takes the room with him. The lobby pointer is dead after the erase, hence
    // the return.
    if (m.empty()) {
        m_lobbies.erase(std::remove_if(m_lobbies.begin(), m_lobbies.end(),
                                       [&](auto const& l) { return l.get() == lobby; }),
                        m_lobbies.end());
        return;
    }
    // The longest-standing member takes over. This comes before the message, which names the
    // current master first and the leaver second.
    if (lobby->master == &c)
        lobby->master = m.front();
    ToOthers(*lobby, &c, Message(21).str(OrDash(lobby->master->name)).str(OrDash(c.name)).Done());
}

void LobbyServer::Handle(Client& c, std::vector<uint8_t> const& body)
{
    vnf::ByteReader r(body.data(), body.size());
    uint8_t const one = r.u8();
    uint8_t const two = r.u8();
    int32_t const id = r.i32be();
    if (!r.ok() || one != 1 || two != 2) {
        Drop(c);
        return;
    }
    auto const member = [](Message& m, Client const& who) {
        m.str(OrDash(who.name)).str(OrDash(who.tag)).u8(who.status).str(OrDash(who.userParameter));
    };
    auto const record = [](Message& m, Lobby const& l, bool full) {
        // The member count fits a byte because a room's limit is at most 12.
        m.i32(l.id).str(OrDash(l.name)).str("-").u8(1).u8(0).u8(static_cast<uint8_t>(l.members.size()));
        m.u8(static_cast<uint8_t>(l.limit)).i32(0).i32(0).blob(l.gameParameters);
        if (full)
            m.i32(static_cast<int32_t>(l.members.size()));
    };
    auto const members = [&](Message& m, Lobby const& l) {
        // A full room still fits one message: a member takes at most 47 + 4 + 1 + 258 = 310 bytes,
        // and twelve of them with the 16 bytes in front make 3736.
        m.i32(static_cast<int32_t>(l.members.size()));
        for (Client const* who : l.members)
            member(m, *who);
    };
    // Null for a client in no room, and stale once LeaveLobby has run, so the cases that leave do
    // not use it afterwards.
    Lobby* lobby = Find(c.lobby);
    switch (id) {
    case 1:
        Send(c, Message(2).Done());
        return;
    case 3:
        // The answer must go first, as Send ignores a client that is closing.
        Send(c, Message(4).Done());
        LeaveLobby(c);
        c.closing = true;
        return;
    case 9:
        // Needs no answer: Read has already renewed the client's time.
        return;
    case 134: {
        r.i32be();
        std::string const user = ReadString(r);
        std::string const named = !user.empty() && m_settings.userName ? m_settings.userName(user) : std::string();
        // The account's name comes first, then the user id, then a name made from the socket
        // number. The cut to 45 bytes keeps records within their size limits.
        std::string const& known = named.empty() ? user : named;
        c.name = known.empty() ? "player" + std::to_string(c.fd) : known.substr(0, kMaxName);
        c.loggedIn = true;
        Send(c, Message(6).i32(0).str("-").str(c.tag).Done());
        return;
    }
    default:
        break;
    }
    // Requests before the login are ignored without an answer, and the connection stays open.
    if (!c.loggedIn)
        return;
    switch (id) {
    case 13:
    case 96:
    case 128: {
        r.i32be();
        uint8_t const count = r.u8();
        int32_t const offset = r.i32be();
        // As many lobbies as asked for and as fit one message; the client asks on from there.
        Message m(id == 13 ? 14 : id == 96 ? 97 : 129);
        // The result, then a placeholder for the count that PatchCount fills in.
        m.i32(0).i32(0);
        int32_t listed = 0;
        // A negative offset starts at the first room; one past the end gives an empty list with
        // count 0.
        for (size_t i = static_cast<size_t>(std::max(offset, 0)); i < m_lobbies.size() && listed < count; ++i) {
            Message one(0);
            record(one, *m_lobbies[i], true);
            // The record is built alone first to learn its size, less its own header. The largest
            // has 1096 bytes, so after the 16 bytes in front three fit (3304) and a fourth (4400)
            // would pass 4098.
            if (m.Size() + one.Size() - 8 > static_cast<size_t>(kMaxMessage) + 2)
                break;
            record(m, *m_lobbies[i], true);
            ++listed;
        }
        std::vector<uint8_t> bytes = m.Done();
        PatchCount(bytes, listed);
        Send(c, bytes);
        return;
    }
    case 52:
    case 97:
    case 130:
    case 54:
    case 99:
    case 132: {
        // These three requests carry a single name; the other three carry a counted list. Each
        // reply id is the request id plus one.
        bool const byName = id == 52 || id == 97 || id == 130;
        std::vector<std::string> names;
        if (byName) {
            r.i32be();
            r.u8();
            r.i32be();
            names.push_back(ReadString(r));
        } else {
            r.i32be();
            uint8_t const n = r.u8();
            r.i32be();
            r.u8();
            r.u8();
            // The count comes from the client, so the loop also ends when the body runs out.
            for (int i = 0; i < n && r.ok(); ++i)
                names.push_back(ReadString(r));
        }
        Message m(id == 52 ? 53 : id == 97 ? 98 : id == 130 ? 131 : id == 54 ? 55 : id == 99 ? 100 : 133);
        std::vector<Lobby const*> found;
        // Going through the rooms on the outside lists them oldest first, and the break lists a
        // room once even if its name was asked for twice.
        for (auto const& l : m_lobbies)
            for (auto const& n : names)
                if (strcasecmp(l->name.c_str(), n.c_str()) == 0) {
                    found.push_back(l.get());
                    break;
                }
        m.i32(0).i32(0);
        int32_t listed = 0;
        for (Lobby const* l : found) {
            Message one(0);
            record(one, *l, false);
            if (m.Size() + one.Size() - 8 > static_cast<size_t>(kMaxMessage) + 2)
                break;
            record(m, *l, false);
            ++listed;
        }
        std::vector<uint8_t> bytes = m.Done();
        PatchCount(bytes, listed);
        Send(c, bytes);
        return;
    }
    case 135: {
        std::string const name = ReadString(r);
        r.u8();
        r.u8();
        int16_t const limit = r.i16be();
        std::string const data1 = ReadString(r);
        ReadString(r);
        // Parameter 0 of the block is the match settings text.
        std::string settings = data1.substr(0, data1.find('\0'));
        uint8_t const blocks = r.u8();
        for (int i = 0; i < blocks && r.ok(); ++i) {
            uint8_t const index = r.u8();
            r.u8();
            std::string const text = ReadString(r);
            // A text cut off by the end of the body does not replace the settings read before it.
            if (index == 0 && r.ok())
                settings = text;
        }
        // A client can be in one room only. The size limits here are what lets any single record
        // fit a list reply.
        if (lobby != nullptr || static_cast<int>(m_lobbies.size()) >= kMaxLobbies ||
            settings.size() > static_cast<size_t>(kMaxSettings) || name.size() > static_cast<size_t>(kMaxName)) {
            Send(c, Message(12).i32(16400).Done());
            return;
        }
        auto l = std::make_unique<Lobby>();
        l->id = m_nextLobbyId++;
        l->name = name.empty() ? c.name : name;
        // Limits outside 1 to 12 become 12, so both 0 and 20 give a room for twelve.
        l->limit = limit > 0 && limit <= 12 ? limit : 12;
        l->gameParameters = settings;
        l->members.push_back(&c);
        l->master = &c;
        c.lobby = l->id;
        c.status = 2;
        // Both branches read the id through l, so they must come before the move into the list. If
        // the send fails, the room still goes in and Step removes it along with its master.
        if (m_holdCreateAnswers)
            m_heldAnswers.push_back({&c, Message(12).i32(0).i32(l->id).Done()});
        else
            Send(c, Message(12).i32(0).i32(l->id).Done());
        m_lobbies.push_back(std::move(l));
        return;
    }
    case 15:
    case 45: {
        int32_t const target = r.i32be();
        Lobby* l = Find(target);
        int const reply = id == 15 ? 16 : 46;
        // Asking again for one's own room is allowed, even a full one, and just returns the member
        // list. Being in another room is refused.
        if (l == nullptr || (lobby != nullptr && lobby != l) ||
            (lobby == nullptr && static_cast<int>(l->members.size()) >= l->limit)) {
            Send(c, Message(reply).i32(504).Done());
            return;
        }
        if (lobby == nullptr) {
            // Joining before the reply is built puts the newcomer in his own list, and resetting
            // the status before the notice makes the others see him as not ready.
            l->members.push_back(&c);
            c.lobby = l->id;
            c.status = 2;
            Message joined(17);
            member(joined, c);
            ToOthers(*l, &c, joined.Done());
        }
        Message m(reply);
        m.i32(0);
        members(m, *l);
        Send(c, m.Done());
        return;
    }
    case 19:
        LeaveLobby(c);
        Send(c, Message(20).i32(0).Done());
        return;
    case 22:
        Send(c, Message(23).i32(0).Done());
        return;
    case 33: {
        std::string const data = ReadString(r);
        if (data.substr(0, data.find('\0')).size() > static_cast<size_t>(kMaxSettings)) {
            Send(c, Message(34).i32(16400).Done());
            return;
        }
        // Only the master's text is stored and passed on; from anyone else the request changes
        // nothing and is still answered with 0.
        if (lobby != nullptr && lobby->master == &c) {
            lobby->gameParameters = data.substr(0, data.find('\0'));
            ToOthers(*lobby, &c, Message(35).blob(lobby->gameParameters).Done());
        }
        Send(c, Message(34).i32(0).Done());
        return;
    }
    case 36: {
        std::string const data = ReadString(r);
        if (data.substr(0, data.find('\0')).size() > static_cast<size_t>(kMaxUserParameter)) {
            Send(c, Message(37).i32(16400).Done());
            return;
        }
        // Kept on the client, not the room, so a value set before joining shows up in the member
        // records later.
        c.userParameter = OrDash(data.substr(0, data.find('\0')));
        if (lobby != nullptr)
            ToOthers(*lobby, &c, Message(38).str(OrDash(c.name)).str("-").blob(c.userParameter).Done());
        Send(c, Message(37).i32(0).Done());
        return;
    }
    case 39: {
        c.status = r.u8();
        if (lobby != nullptr)
            ToOthers(*lobby, &c, Message(41).str(OrDash(c.name)).str("-").u8(c.status).Done());
        Send(c, Message(40).i32(0).Done());
        // A player ready in a launched room goes to its match: the first one with the whole
        // room, the later ones alone.
        if (lobby != nullptr && lobby->launched && c.status == kReady && &c != lobby->master) {
            if (lobby->announced)
                AnnounceMatch(*lobby, &c);
            else
                AnnounceMatch(*lobby, nullptr);
        }
        return;
    }
    case 42: {
        if (lobby == nullptr || lobby->master != &c) {
            Send(c, Message(43).i32(16416).Done());
            return;
        }
        Send(c, Message(43).i32(0).Done());
        // A match needs another player: a master alone (or with nobody ready) waits for one.
        lobby->launched = true;
        if (std::any_of(lobby->members.begin(), lobby->members.end(),
                        [&](Client const* m) { return m != lobby->master && m->status == kReady; }))
            AnnounceMatch(*lobby, nullptr);
        return;
    }
    default:
        return;
    }
}

} // namespace vntools
