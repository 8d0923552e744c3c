// Grenades, rockets, restored kill streaks and kicks: the combat messages that cannot wait for
// the next world state.
#include "Multiplayer/Match/WorldSynchronizer.h"

#include "Core/Sys.h"
#include "Multiplayer/Net/Comms.h"
#include "World/Objects/GrenadeMetatypes.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <cmath>

namespace {

namespace GM = GrenadeMetatype;
// A projectile's position in this table is what travels in the message: 1545 goes out as 7 and
// comes back as 1545. Reordering or removing an entry changes what the indices mean, so every
// device in a match needs the same table.
constexpr int kProjectileMetatypes[] = {GM::kType0Player, GM::kFlash,  GM::kMarker, GM::kType3, GM::kImpact,
                                        GM::kType6,       GM::kSticky, 1545,        GM::kLauncherPlayerInMatch};
constexpr int kProjectileTypes = int(sizeof kProjectileMetatypes / sizeof kProjectileMetatypes[0]);
// A fuse beyond this is no grenade's: the message is refused rather than a pooled grenade held.
constexpr int kMaxFuseMs = 60000;

// Three separate statements fix the order of the reads; as arguments of one call they could run in
// any order. Nothing is checked here: callers test r.ok() and Finite afterwards.
MatchPosition ReadPosition(vnf::ByteReader& r)
{
    MatchPosition p;
    p.x = r.f32();
    p.y = r.f32();
    p.z = r.f32();
    return p;
}

// Player and object ids share one byte. An id that does not fit, such as -1 for nobody, becomes
// kNoId instead of wrapping round to a valid-looking id.
std::uint8_t IdByte(int id)
{
    return id >= 0 && id < WorldSynchronizer::kNoId ? std::uint8_t(id) : WorldSynchronizer::kNoId;
}

} // namespace

int WorldSynchronizer::MetatypeToMapIndex(int metatype)
{
    for (int i = 0; i < kProjectileTypes; ++i)
        if (kProjectileMetatypes[i] == metatype)
            return i;
    return -1;
}

// The index comes from another device, so it is bounded before the table is read. The -1 makes
// ReadProjectile refuse the message.
int WorldSynchronizer::MapIndexToMetatype(int index)
{
    return index >= 0 && index < kProjectileTypes ? kProjectileMetatypes[index] : -1;
}

// Grenades and rockets --------------------------------------------------------------------------

int WorldSynchronizer::EncodeProjectile(int id, int metatype, int thrower, MatchPosition const& at, MatchPosition const& motion)
{
    // Another device's player throws on his own device; his throw arrives by message.
    if (thrower >= 0 && thrower < kMaxPlayers && thrower != m_localPlayer)
        return 0;
    // The result tells the callers how far this got: 0 means the throw is not this device's to
    // make, 1 that it may go ahead but nothing is to be sent, 2 that m_out holds the part common
    // to grenades and rockets.
    int const index = MetatypeToMapIndex(metatype);
    if (!m_comms || index < 0)
        return 1;
    // m_out is shared by the senders here, so each one clears it before writing and sends before
    // another message is built.
    m_out.clear();
    vnf::ByteWriter w(m_out);
    w.u8(static_cast<std::uint8_t>(id)).i32(index).u8(IdByte(thrower));
    WritePosition(w, at);
    WritePosition(w, motion);
    return 2;
}

int WorldSynchronizer::RequestThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& velocity,
                                           int fuseMs)
{
    int const written = EncodeProjectile(MSG_THROW_GRENADE, metatype, thrower, at, velocity);
    if (written < 2)
        return written;
    // The fuse follows the common part, where ReadProjectile expects it for grenades only.
    // Receivers accept -1 to kMaxFuseMs.
    vnf::ByteWriter(m_out).i32(fuseMs);
    SendToHostOrAll(true);
    return 1;
}

int WorldSynchronizer::RequestThrowRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& direction)
{
    int const written = EncodeProjectile(MSG_THROW_ROCKET, metatype, shooter, at, direction);
    if (written < 2)
        return written;
    SendToHostOrAll(true);
    return 1;
}

bool WorldSynchronizer::IsNetworkObjectId(int id) const
{
    // Object ids run on from kFirstObjectId without gaps: with three objects in the world, the
    // valid ids are kFirstObjectId to kFirstObjectId + 2.
    return id >= kFirstObjectId && id - kFirstObjectId < m_world.NetworkObjectCount();
}

bool WorldSynchronizer::IsPlayerWithCharacter(int id) const
{
    // The range test must come first, as it guards the index into m_slots.
    return id >= 0 && id < m_highWater && m_slots[id].occupied && m_world.HasCharacter(id);
}

// Returns the id if this device should carry out the projectile, or -1 if it should drop it. The
// host holds the id against the sender, while a client takes the host's word and only checks that
// the thrower exists here.
int WorldSynchronizer::ReadThrower(int id, unsigned char sender)
{
    if (IsServer()) {
        // A client throws for its own player only, once the host has seen him spawn.
        if (id != SenderPlayer(sender) || !IsStateReceived(id) || !m_world.HasCharacter(id)) {
            Refuse("projectile in another player's name", sender, id);
            return -1;
        }
        return id;
    }
    if (IsNetworkObjectId(id))
        return id;
    // This device threw its own already; the host does not send it back.
    return IsPlayerWithCharacter(id) && id != m_localPlayer ? id : -1;
}

// Passes the received bytes on unchanged, so handlers call it only after their checks. It does
// nothing on a client, which lets them call it in either role. The sender is skipped because he
// has already made the throw himself.
void WorldSynchronizer::RelayToOthers(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!IsServer())
        return;
    for (unsigned device = 0; device + 1 < unsigned(kMaxPlayers); ++device)
        if (device != sender && m_comms->m_connectedSlot[device])
            m_comms->PutCustomMessageInQueue(data, len, static_cast<unsigned char>(device), true);
}

bool WorldSynchronizer::ReadProjectile(std::uint8_t const* data, unsigned len, unsigned char sender, ProjectileMessage& m)
{
    // The first byte decides whether a fuse is read at the end, so data must hold at least that
    // byte.
    bool const grenade = data[0] == MSG_THROW_GRENADE;
    vnf::ByteReader r(data, len);
    r.u8();
    m.metatype = MapIndexToMetatype(r.i32());
    int const id = r.u8();
    m.at = ReadPosition(r);
    m.motion = ReadPosition(r);
    // A rocket carries no fuse; -1 stands in for it and passes the range check below.
    m.fuse = grenade ? r.i32() : -1;
    // All fields are read first and r.ok() is tested once, so a message cut short anywhere is
    // refused here. Finite keeps NaN and infinite coordinates out of the world.
    if (!r.ok() || m.metatype < 0 || !Finite(m.at) || !Finite(m.motion) || m.fuse < -1 || m.fuse > kMaxFuseMs) {
        Malformed(data[0], sender);
        return false;
    }
    m.thrower = ReadThrower(id, sender);
    return m.thrower >= 0;
}

void WorldSynchronizer::OnThrowGrenade(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    ProjectileMessage m;
    if (!ReadProjectile(data, len, sender, m))
        return;
    // An empty pool is only logged. The host still relays the throw, since the other devices draw
    // on grenades of their own.
    if (!m_world.ThrowGrenade(m.metatype, m.thrower, m.at, m.motion, m.fuse, !IsServer()))
        sys::println("WorldSynchronizer: no free grenade of metatype %d", m.metatype);
    RelayToOthers(data, len, sender);
}

void WorldSynchronizer::OnThrowRocket(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    ProjectileMessage m;
    if (!ReadProjectile(data, len, sender, m))
        return;
    if (!m_world.FireRocket(m.metatype, m.thrower, m.at, m.motion))
        sys::println("WorldSynchronizer: no free rocket of metatype %d", m.metatype);
    RelayToOthers(data, len, sender);
}

void WorldSynchronizer::AttachStickyGrenade(int owner, int target, MatchPosition const& at, int explodeTimeMs)
{
    if (!m_comms)
        return;
    m_out.clear();
    vnf::ByteWriter w(m_out);
    // A target of -1 is sent as kNoId, which the receiver turns back into -1: a grenade stuck to
    // no player or object.
    w.u8(MSG_ATTACH_STICKY_GRENADE).u8(IdByte(owner)).u8(IdByte(target));
    WritePosition(w, at);
    w.i32(explodeTimeMs);
    SendToHostOrAll(true);
}

void WorldSynchronizer::OnAttachStickyGrenade(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const ownerId = r.u8();
    int const targetId = r.u8();
    MatchPosition const at = ReadPosition(r);
    // Although unused, the value must be read so that r.ok() covers it; otherwise the host could
    // relay a message without its last field.
    r.i32(); // the explosion time is only passed on
    if (!r.ok() || !Finite(at) || (targetId != kNoId && !IsNetworkObjectId(targetId) && !IsPlayerWithCharacter(targetId))) {
        Malformed(MSG_ATTACH_STICKY_GRENADE, sender);
        return;
    }
    int owner = -1;
    if (IsServer()) {
        // The host applies the same rule as for throws: a client sticks grenades for its own
        // player only. A refusal also stops the relay.
        owner = ReadThrower(ownerId, sender);
        if (owner < 0)
            return;
    } else if (ownerId == m_localPlayer) {
        return;
    } else {
        // An owner this device does not know still sticks his grenade.
        owner = IsNetworkObjectId(ownerId) || IsPlayerWithCharacter(ownerId) ? ownerId : -1;
    }
    if (!m_world.AttachStickyGrenade(owner, targetId == kNoId ? -1 : targetId, at, !IsServer()))
        sys::println("WorldSynchronizer: no free sticky grenade");
    RelayToOthers(data, len, sender);
}

// Deployed network objects ---------------------------------------------------------------------

int WorldSynchronizer::RequestSpawnNetworkObject(int owner, int object, MatchPosition const& at)
{
    // Returns 1 only when the object was spawned at once, which happens on the host alone. A
    // client gets 0 even when its request was sent.
    if (!IsNetworkObjectId(object) || !Finite(at))
        return 0;
    if (IsHostRole())
        return m_world.SpawnNetworkObject(object, owner, at) ? 1 : 0;
    // Only this device's own player deploys from here.
    if (owner != m_localPlayer)
        return 0;
    // The world is told which object and owner to expect before the request leaves; the object
    // itself is not spawned here.
    m_world.ExpectDeployed(object, owner);
    m_out.clear();
    vnf::ByteWriter w(m_out);
    w.u8(MSG_SPAWN_NETWORK_OBJECT).u8(IdByte(owner)).u8(IdByte(object));
    WritePosition(w, at);
    Send(true, 0);
    return 0;
}

void WorldSynchronizer::OnSpawnNetworkObject(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!IsServer()) {
        Refuse("network object spawned by the host's message", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const owner = r.u8();
    int const object = r.u8();
    MatchPosition const at = ReadPosition(r);
    if (!r.ok() || !IsNetworkObjectId(object) || !Finite(at)) {
        Malformed(MSG_SPAWN_NETWORK_OBJECT, sender);
        return;
    }
    // A client deploys for its own living player only; an object in use stays where it is.
    if (owner != SenderPlayer(sender) || !IsStateReceived(owner) || !m_world.HasCharacter(owner) || IsMatchFinished()) {
        Refuse("network object in another player's name", sender, owner);
        return;
    }
    // SpawnNetworkObject has the last word: when it returns false, nothing is deployed and the
    // request is reported as refused.
    if (!m_world.SpawnNetworkObject(object, owner, at))
        Refuse("network object already in use", sender, object);
}

// Kill streaks ----------------------------------------------------------------------------------

int WorldSynchronizer::KillStreakRestoredText(int kind)
{
    // The text numbers do not follow the order of the kinds (1 gives 338, but 2 gives 335), so
    // they cannot be worked out by adding an offset. Kind 0 and unknown kinds share 334.
    switch (kind) {
    case 1: return 338;
    case 2: return 335;
    case 3: return 336;
    case 4: return 337;
    default: return 334;
    }
}

bool WorldSynchronizer::CanUseKillStreak(int lifeTimeMs) const
{
    // A life time of -1 skips this test; any other value must be at least 2000.
    if (lifeTimeMs != -1 && lifeTimeMs < 2000)
        return false;
    int const limit = m_settings.GetTimeLimit();
    // The limit is in minutes, and limit minus remaining is the time played. With a limit of 10
    // and 596000 ms left, 4000 ms have passed and the answer is no; with 594000 left it is 6000
    // and yes. Without a limit, this test always passes.
    return limit <= 0 || limit * 60000 - m_block.timeRemaining > 5000;
}

void WorldSynchronizer::SendRestoreKillStreak(int player, int count, int kind)
{
    if (!IsHostRole() || player < 0 || player >= kMaxPlayers)
        return;
    // Both values must fit one byte. The count is clamped, so 300 becomes 255 where a plain cast
    // would give 44. A kind out of range becomes 0 instead, which selects the default text.
    std::uint8_t const chain = static_cast<std::uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count);
    std::uint8_t const streak = static_cast<std::uint8_t>(kind < 0 || kind > 255 ? 0 : kind);
    // The host's own player is told here: a broadcast never comes back to its sender.
    if (player == m_localPlayer && onKillStreakRestored)
        onKillStreakRestored(KillStreakRestoredText(streak), chain, false);
    m_out.clear();
    // The match id lets the receiver recognise a message from an earlier match.
    vnf::ByteWriter(m_out).u8(MSG_RESTORE_KILL_STREAK).i32(m_matchId).u8(std::uint8_t(player)).u8(chain).u8(streak);
    Send(true, Comms::kAllSlots);
}

void WorldSynchronizer::OnRestoreKillStreak(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("kill streak restored by a client", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    int const player = r.u8();
    int const count = r.u8();
    int const kind = r.u8();
    if (!r.ok() || player >= kMaxPlayers) {
        Malformed(MSG_RESTORE_KILL_STREAK, sender);
        return;
    }
    // The message goes to all slots, so each device picks out the one meant for its own player.
    if (player != m_localPlayer || !onKillStreakRestored)
        return;
    // The last argument is true when the message belongs to an earlier match: id 4 arriving in
    // match 5 gives true. The host's direct call above always passes false.
    onKillStreakRestored(KillStreakRestoredText(kind), count, matchId < m_matchId);
}

// Kicks -----------------------------------------------------------------------------------------

void WorldSynchronizer::KickOutPlayer(int player)
{
    if (!m_comms || player < 0 || player >= kMaxPlayers || !m_comms->m_connectedSlot[0])
        return;
    // The host marks itself here because OnKickOutPlayer never sets the flag on the server. A
    // kicked client sets its own when the host's message arrives.
    if (IsServer() && player == m_localPlayer) {
        sys::println("WorldSynchronizer: this device's player was kicked out");
        m_kicked = true;
    }
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_KICK_OUT_PLAYER).u8(std::uint8_t(player));
    SendToHostOrAll(true);
}

void WorldSynchronizer::OnKickOutPlayer(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const player = r.u8();
    if (!r.ok() || player >= kMaxPlayers) {
        Malformed(MSG_KICK_OUT_PLAYER, sender);
        return;
    }
    if (IsServer()) {
        // Only the lobby's owner kicks. When that is this host, a client's kick is forged; a
        // client never kicks the host's own player (the match would lose its host).
        if (m_serverIsMatchHost || player == m_localPlayer) {
            Refuse("kick", sender, player);
            return;
        }
        // The host writes a new message instead of using RelayToOthers, which would leave out the
        // sender. This way the device that asked for the kick hears of it too.
        m_out.clear();
        vnf::ByteWriter(m_out).u8(MSG_KICK_OUT_PLAYER).u8(std::uint8_t(player));
        Send(true, Comms::kAllSlots);
        return;
    }
    // The m_kicked test makes a repeated kick harmless: it is logged once and the flag stays set.
    if (player == m_localPlayer && !m_kicked) {
        sys::println("WorldSynchronizer: this device's player was kicked out");
        m_kicked = true;
    }
}
