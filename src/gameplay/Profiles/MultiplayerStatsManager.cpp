/*
 * Turns the events of a multiplayer match, such as kills, hits, flags, bombs and zones, into
 * experience, credits, trophies, challenge tiers and kill signatures. Init must run at match
 * start: it empties the player table and records the rank, challenges and signatures already held,
 * and later results are compared with that record. Event methods end in EarnXP, which books the
 * award in the profile for the local player and passes it to the host when there is a
 * synchronizer. Booking an award then refreshes signatures, challenges and rank, in that order. A
 * player's slot in m_playerStats also indexes the defuse and device hit times, where -1 means no
 * time was stored. The GetMatch... queries compare the recorded start with the present state.
 */
#include "Profiles/MultiplayerStatsManager.h"

#include "Characters/Character.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/Experience.h"
#include "Profiles/KillSignaturesMP.h"
#include "Profiles/MatchStatsHost.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"

#include <algorithm>

namespace {

// Upper bound for m_rank when it indexes RanksMP::xpForRank, so at the last rank no further
// threshold is read.
constexpr int kMaxRank = RanksMP::kRankCount;
constexpr int kXpBoostSkill = 13;
constexpr int kDefuseMessage = 131241;
constexpr int kFirstBloodSound = 5954;
// World ids of the multiplayer maps that carry trophies.
constexpr int kMap1 = 4388;
constexpr int kMap2 = 4408;
constexpr int kMap3 = 4428;
constexpr int kMap4 = 4449;
constexpr int kMap5 = 4467;
constexpr int kMap6 = 4486;

enum Mode { kDeathMatch = 0, kCaptureFlag = 2, kKingOfHill = 3, kSabotage = 5, kBombPickable = 6, kVip = 7,
            kBombSite = 8 };

} // namespace

MultiplayerStatsManager::MultiplayerStatsManager(MatchStatsHost& host) : m_host(host)
{
    std::fill(std::begin(m_defuseCooldown), std::end(m_defuseCooldown), -1);
    std::fill(std::begin(m_deviceHitTime), std::end(m_deviceHitTime), -1);
}

MultiplayerStatsManager::~MultiplayerStatsManager() = default;

// Two modes are free for all, and each other mode number counts as a team mode, including numbers
// not named in Mode.
bool MultiplayerStatsManager::TeamMode() const
{
    int const mode = m_host.GameMode();
    return mode != kDeathMatch && mode != kKingOfHill;
}

bool MultiplayerStatsManager::OnMap(int worldId) const
{
    return m_host.IsOnline() && m_host.WorldId() == worldId;
}

// Exact opposite of WithinWindow: a stamp kCooldownMs old is over here and outside the window
// there. With no stamp the cooldown counts as over, so a first action pays at once.
bool MultiplayerStatsManager::CooldownOver(int stamp) const
{
    return stamp == -1 || m_host.Now() - stamp >= kCooldownMs;
}

bool MultiplayerStatsManager::WithinWindow(int stamp) const
{
    return stamp != -1 && m_host.Now() - stamp <= kCooldownMs - 1;
}

// Brings the manager to its start of match state. The rank, signature and challenge values must be
// computed before they are copied to the m_start... members, since those copies stay fixed while
// the working values move on during the match.
void MultiplayerStatsManager::Init()
{
    for (auto& stats : m_playerStats)
        stats.reset();
    std::fill(std::begin(m_defuseCooldown), std::end(m_defuseCooldown), -1);
    std::fill(std::begin(m_deviceHitTime), std::end(m_deviceHitTime), -1);
    m_conquestCooldown = -1;
    // On kMap3 the local player begins as a candidate and loses that by dropping the flag. On
    // kMap4 it works the other way round: he starts without it and gains it by planting a bomb.
    m_trophyCandidate = m_host.IsOnline() && m_host.WorldId() == kMap3 && m_host.GameMode() == kKingOfHill;
    // Three states: -1 no kill streak used yet, 1 only nukes used, 0 some other streak used.
    m_nukeOnly = -1;
    m_objectiveCount = 0;
    PlayerProfileBase const* profile = m_host.Profile();
    // Without a profile the match counts as started at rank 1.
    m_rank = profile ? RanksMP::GetRankForXp(profile->GetXp()) : 1;
    // What is unlocked or complete already is never reported as new.
    ComputeSignatureMasks(m_signatureBits);
    ComputeChallengeWords(m_challengeBits);
    m_startRank = m_rank;
    std::copy(std::begin(m_signatureBits), std::end(m_signatureBits), m_startSignatureBits);
    m_veteranAtStart = profile && profile->IsVeteranAvailable();
}

// ---- players ----

void MultiplayerStatsManager::PlayerConnected(Character* player)
{
    // Tell the players already tracked about the newcomer before he gets his own slot, so that he
    // is not added to his own stats. The caller must know he has no slot yet, as GetStatsForPlayer
    // does by looking first. When no slot is free he stays untracked.
    for (auto& stats : m_playerStats) {
        if (stats)
            stats->AddPlayer(player);
    }
    for (auto& stats : m_playerStats) {
        if (!stats) {
            // The callbacks capture this manager, so it must stay at the same address for as long
            // as the stats exist.
            stats = std::make_unique<PlayerStats>(
                player, [this] { return m_host.Now(); }, [this](Character const* c) { return m_host.Team(c); });
            stats->Init();
            return;
        }
    }
}

void MultiplayerStatsManager::PlayerDisconnected(Character* player)
{
    for (auto& stats : m_playerStats) {
        if (stats)
            stats->RemovePlayer(player);
    }
    int const id = GetPlayerId(player);
    if (id >= 0)
        m_playerStats[id].reset();
}

// The result is a slot index for the per player arrays as well as for m_playerStats. It is -1 for
// an untracked player, so callers test it before indexing.
int MultiplayerStatsManager::GetPlayerId(Character const* player) const
{
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (m_playerStats[i] && m_playerStats[i]->GetOwner() == player)
            return i;
    }
    return -1;
}

// Registers an unknown player on first use, so events may arrive before PlayerConnected was called
// for him. The result is null when the table is full.
PlayerStats* MultiplayerStatsManager::GetStatsForPlayer(Character* player)
{
    int id = GetPlayerId(player);
    if (id < 0) {
        PlayerConnected(player);
        id = GetPlayerId(player);
    }
    return id >= 0 ? m_playerStats[id].get() : nullptr;
}

// ---- awards ----

int MultiplayerStatsManager::BoostedXp(Character const* player, int xp) const
{
    if (!player || !m_host.HasSkill(player, kXpBoostSkill))
        return xp;
    // The skill's value is a percentage and the result is cut to a whole number: 15 XP with a
    // value of 25 gives 18.75, so 18.
    float const boost = float(SkillsMP::GetSkill(kXpBoostSkill, m_host.SkillUpgradeLevel(player, kXpBoostSkill)).value);
    return int(float(xp) * (1.0f + boost / 100.0f));
}

// The local player goes through both parts: his profile is credited first, then the host is told
// as for other players. An award whose textId is -1 is not passed to the host.
void MultiplayerStatsManager::EarnXP(Character* player, int action)
{
    if (!player)
        return;
    if (m_host.IsLocalPlayer(player))
        EarnXPMP(action);
    if (!m_host.HasSynchronizer())
        return;
    Experience::Award const award = Experience::GetExperienceForAction(action);
    if (award.textId != -1)
        m_host.PlayerEarnXP(player, BoostedXp(player, award.xp));
}

// Books an award for the local player. The action counter has to rise before signatures and
// challenges are recomputed, and callers such as IncSaveFlag read it right after EarnXP, expecting
// this occurrence to be included. An award without a text still gives its credits and XP, only
// without a message.
void MultiplayerStatsManager::EarnXPMP(int action)
{
    PlayerProfileBase* profile = m_host.Profile();
    if (!profile)
        return;
    Experience::Award const award = Experience::GetExperienceForAction(action);
    int const xp = BoostedXp(m_host.LocalPlayer(), award.xp);
    profile->AddCredits(award.credits);
    profile->AddXp(xp);
    profile->AddGameplayAction(action, 1);
    if (award.textId != -1)
        m_host.XPMessage(award.textId, xp, action);
    UpdateKillSignatures();
    UpdateChallenges();
    RankUpIfDue();
}

// m_rank indexes the XP threshold of the next rank. Challenge rewards call this too, because they
// add XP outside the normal award.
void MultiplayerStatsManager::RankUpIfDue()
{
    PlayerProfileBase const* profile = m_host.Profile();
    if (profile && m_rank >= 0 && m_rank < kMaxRank && profile->GetXp() >= RanksMP::xpForRank[m_rank])
        LevelUp();
}

void MultiplayerStatsManager::LevelUp()
{
    PlayerProfileBase const* profile = m_host.Profile();
    if (!profile)
        return;
    m_host.RankPop();
    // The rank is worked out anew from the total XP, not raised by one, so an award that crosses
    // two thresholds moves from rank 4 to 6 with a single message.
    m_rank = RanksMP::GetRankForXp(profile->GetXp());
    int const textId = RanksMP::GetUnlockedItemsForRank(m_rank)->nameTextId;
    m_host.NewRankMessage(textId, m_rank);
    m_host.SendOnlineScore();
    Character const* local = m_host.LocalPlayer();
    m_host.SendUpdatePlayerRank(local ? m_host.NetworkId(local) : -1, m_rank);
}

// ---- challenges and kill signatures ----

void MultiplayerStatsManager::ComputeChallengeWords(std::uint32_t (&words)[kChallengeWords]) const
{
    // The challenge table is shared and filled on first need, and it must be ready before
    // IsTierComplete is asked.
    if (!ChallengesMP::s_isInitialized)
        ChallengesMP::InitChallenges();
    std::fill(std::begin(words), std::end(words), 0u);
    PlayerProfileBase const* profile = m_host.Profile();
    for (int t = 0; t < ChallengesMP::kTiers; ++t) {
        for (int c = 0; c < ChallengesMP::kChallenges; ++c) {
            // Each block of 32 challenges takes five words, one per tier. Challenge 40 at tier 2
            // lands in word 2 + 5 * 1 = 7, bit 8. UpdateChallenges relies on the same layout.
            if (ChallengesMP::IsTierComplete(c, t, profile))
                words[t + 5 * (c / 32)] |= 1u << (c % 32);
        }
    }
}

void MultiplayerStatsManager::UpdateChallenges()
{
    PlayerProfileBase* profile = m_host.Profile();
    if (!profile)
        return;
    // The snapshot is taken before rewards are paid and stored only after the loop. If a reward's
    // XP completes another tier, that tier is missing from the snapshot and the next call finds
    // it.
    std::uint32_t fresh[kChallengeWords];
    ComputeChallengeWords(fresh);
    bool changed = false;
    for (int t = 0; t < ChallengesMP::kTiers; ++t) {
        for (int w = 0; w < 3; ++w) {
            int const index = t + 5 * w;
            if (fresh[index] == m_challengeBits[index])
                continue;
            changed = true;
            // Only tiers newly complete pay: a counter reset (veteran promotion) must not pay
            // again when the tier is reached a second time, nor pay for losing it.
            std::uint32_t const gained = fresh[index] & ~m_challengeBits[index];
            // With old bits 0011 and fresh bits 0101, gained is 0100: only the newly set bit is
            // paid. The index 32 * w + j undoes the packing, so word 7 (w 1, t 2), bit 8 is
            // challenge 40 again.
            for (int j = 0; j < 32; ++j) {
                if (!(gained >> j & 1u))
                    continue;
                ChallengesMP::Challenge const* challenge = ChallengesMP::GetChallenge(32 * w + j);
                if (!challenge)
                    continue;
                int const xp = challenge->xp[t];
                m_host.ChallengeCompletedMessage(xp, 32 * w + j, t);
                profile->AddXp(xp);
                profile->AddCredits(challenge->credits[t]);
                // Checked after each reward, so a rank reached halfway through the list is
                // announced before the next challenge message.
                RankUpIfDue();
            }
            // Sent once per changed word, after its rewards have been added to the profile.
            m_host.SendOnlineScore();
        }
    }
    if (changed)
        std::copy(std::begin(fresh), std::end(fresh), m_challengeBits);
}

void MultiplayerStatsManager::ComputeSignatureMasks(std::uint64_t (&masks)[kSignatureLists]) const
{
    PlayerProfileBase const* profile = m_host.Profile();
    masks[kText] = KillSignaturesMP::StringMask(profile);
    masks[kBackground] = KillSignaturesMP::BackgroundMask(profile);
    masks[kSound] = KillSignaturesMP::SoundMask(profile);
    masks[kPicture] = KillSignaturesMP::PictureMask(profile);
}

void MultiplayerStatsManager::UpdateKillSignatures()
{
    std::uint64_t fresh[kSignatureLists];
    ComputeSignatureMasks(fresh);
    for (int i = 0; i < kSignatureLists; ++i) {
        // The score is sent once for each list that changed, and storing the new mask keeps the
        // next call from sending it again.
        if (fresh[i] != m_signatureBits[i]) {
            m_host.SendOnlineScore();
            m_signatureBits[i] = fresh[i];
        }
    }
}

// ---- kills and hits ----

void MultiplayerStatsManager::StartNewLife(Character* player, PlayerStats* stats)
{
    // Death closes the current life: the streak count restarts at 0, and m_streakChanged is raised
    // as it is wherever m_killsThisLife changes.
    if (stats) {
        stats->IncDeath();
        stats->m_killsThisLife = 0;
        stats->m_streakChanged = true;
    }
    // A hit on the device belongs to the life in which it was made. Without this, killing the
    // player again soon after he returns could still pay the sabotage defence award.
    int const id = GetPlayerId(player);
    if (id >= 0)
        m_deviceHitTime[id] = -1;
}

void MultiplayerStatsManager::CountKillForProfile(Character* killer, killDetails const& details)
{
    PlayerProfileBase* profile = m_host.Profile();
    if (!profile)
        return;
    bool const online = m_host.IsOnline();
    // The kill is credited to the weapon held when it is counted, since the details are not asked
    // for one.
    int const weapon = m_host.CurrentWeapon(killer);
    // The melee flag outranks killKind, so a melee kill is counted once, whichever of the two
    // reports it.
    if (details.melee) {
        profile->AddKillMelee(1);
    } else {
        switch (details.killKind) {
        case Character::DAMAGE_BULLET:
        case Character::DAMAGE_HEADSHOT: {
            profile->AddKillWeapon(weapon, 1);
            if (details.headshot && online) {
                // Needs at least 50 headshots in the profile's total.
                if (profile->GetHeadshots() > 49)
                    m_host.UnlockTrophy(40);
                if (m_host.IsInIronSight(killer))
                    m_host.UnlockTrophy(33);
            }
            // A headshot kind without the headshot flag counts for the weapon but not for its
            // attachments.
            if (details.killKind == Character::DAMAGE_HEADSHOT && !details.headshot)
                break;
            MultiplayerArmory const* preset = profile->GetMultiplayerGameSettings().GetArmoryPreset(-1);
            if (!preset)
                break;
            // The held weapon decides which attachments gain a kill. A secondary weapon has one
            // slot to check and a primary two, so a primary with both slots filled credits both;
            // -1 marks an empty slot.
            if (RanksMP::IsSecondaryWeapon(weapon)) {
                if (preset->GetSecondaryAttachment(0) != -1)
                    profile->AddKillAttachment(preset->GetSecondaryAttachment(0), 1);
            } else {
                for (int slot = 0; slot < 2; ++slot) {
                    if (preset->GetPrimaryAttachment(slot) != -1)
                        profile->AddKillAttachment(preset->GetPrimaryAttachment(slot), 1);
                }
            }
            break;
        }
        case Character::DAMAGE_MELEE: profile->AddKillMelee(1); break;
        case Character::DAMAGE_GRENADE_215: profile->AddKillGrenade(0, 1); break;
        case Character::DAMAGE_GRENADE_221: profile->AddKillGrenade(5, 1); break;
        case Character::DAMAGE_GRENADE_211: profile->AddKillGrenade(3, 1); break;
        case Character::DAMAGE_GRENADE_217: profile->AddKillGrenade(4, 1); break;
        case Character::DAMAGE_AIRSTRIKE:
        case Character::DAMAGE_TURRET:
        case Character::DAMAGE_HELICOPTER:
        case Character::DAMAGE_BOMBER:
        case Character::DAMAGE_NUKE:
            // The streaks' kill counters run from 1 (the airstrike) in damage order.
            profile->AddKillStreakKill(details.killKind - Character::DAMAGE_AIRSTRIKE + 1, 1);
            break;
        default: break;
        }
    }
    // These come on top of the count by kind. A bullet kill on a blinded victim while the killer's
    // satellite runs raises the weapon counter, grenade counter 1 and streak counter 0 together.
    if (details.victimBlinded)
        profile->AddKillGrenade(1, 1);
    if (details.victimSlowed)
        profile->AddKillGrenade(6, 1);
    if (m_host.SatelliteRunning(killer))
        profile->AddKillStreakKill(0, 1);
}

// Handles one kill from start to end: suicide, profile counters and trophies, XP for the killer
// and helpers, then the victim's new life. The order matters, because the awards read the victim's
// state from the life that is ending.
void MultiplayerStatsManager::IncKill(GameObject* killerObject, GameObject* victimObject, killDetails details)
{
    Character* killer = killerObject ? m_host.AsCharacter(killerObject) : nullptr;
    Character* victim = victimObject ? m_host.AsCharacter(victimObject) : nullptr;
    if (!killer || !victim)
        return;
    PlayerProfileBase* profile = m_host.Profile();
    bool const online = m_host.IsOnline();
    int const mode = m_host.GameMode();

    // A suicide costs a death and ends the streak, but earns nothing and is not recorded as a
    // kill.
    if (killer == victim) {
        if (m_host.IsLocalPlayer(killer) && profile)
            profile->AddDeath(1);
        StartNewLife(killer, GetStatsForPlayer(killer));
        return;
    }
    if (m_host.CurrentWeapon(killer) < 0)
        return;
    // Recorded before the awards are judged. Further down index 2 therefore asks for the killer's
    // previous kill, with this one being index 1.
    PlayerStats* killerStats = GetStatsForPlayer(killer);
    if (killerStats)
        killerStats->IncKill(victim);

    // A team kill pays no XP and leaves the streak and the local player's kill counters alone, yet
    // the victim still gets his death and a new life. Outside team modes the team numbers are
    // ignored.
    bool const teamKill = TeamMode() && m_host.Team(killer) == m_host.Team(victim);
    if (!teamKill) {
        // Team 0 is the side DefuseBombCompleted pays for defusing, so this rewards stopping a
        // defender inside the zone.
        if (mode == kBombSite && m_host.Team(victim) == 0 && m_host.InBombZone(victim))
            EarnXP(killer, 20);
        else if (mode == kBombPickable && m_host.Team(victim) == 0 && m_host.InPickableBombZone(victim))
            EarnXP(killer, 24);
    }
    bool const localKiller = m_host.IsLocalPlayer(killer);
    if (localKiller && !teamKill) {
        if (online && TeamMode() && m_host.WorldId() == kMap2 && m_host.LocalResultKills() > 19)
            m_host.UnlockTrophy(41);
        CountKillForProfile(killer, details);
    }
    if (localKiller && online && profile) {
        // The totals before this kill's own award, which comes last.
        int const kills = profile->GetTotalKills();
        // The highest tier is tested first and a single trophy is unlocked per kill: a total of
        // 800 gives 31 only. The lower tiers come up as the total passes through their ranges.
        if (kills >= 2000)
            m_host.UnlockTrophy(32);
        else if (kills > 749)
            m_host.UnlockTrophy(31);
        else if (kills > 124)
            m_host.UnlockTrophy(30);
        else if (kills > 9)
            m_host.UnlockTrophy(29);
    }
    if (m_host.IsLocalPlayer(victim) && profile)
        profile->AddDeath(1);

    PlayerStats* victimStats = GetStatsForPlayer(victim);
    if (!victimStats)
        return;
    // The loop only has to tell at most one death from more, so it stops at a sum of 2. With
    // deaths 0, 1, 0, 1 it ends at the fourth player and first blood is no longer paid.
    int deaths = 0;
    for (int i = 0; i < kMaxPlayers && deaths <= 1; ++i)
        deaths += m_host.PlayerDeaths(i);

    if (!teamKill) {
        // Kinds 9 to 14 do not extend the streak, though they earn the other awards below.
        if (killerStats && (details.killKind < 9 || details.killKind > 14)) {
            killerStats->m_killsThisLife += 1;
            killerStats->m_streakChanged = true;
        }
        if (deaths <= 1) {
            EarnXP(killer, 8);
            m_host.PlaySound(kFirstBloodSound);
        }
        if (details.finalKill)
            EarnXP(killer, 9);
        Character* assist = victimStats->GetAssist(killer);
        // IncHit also records damage a player does to himself, so the victim is ruled out here and
        // cannot be paid for his own death.
        bool const assisted = assist && assist != victim;
        if (assisted)
            EarnXP(assist, 2);
        if (mode == kVip && m_host.IsVIP(victim)) {
            EarnXP(killer, 31);
            if (assisted)
                EarnXP(assist, 32);
        }
        int const victimId = GetPlayerId(victim);
        // Pays when the victim hit the device less than kCooldownMs ago. StartNewLife wipes that
        // time, which is one reason it runs last.
        if (mode == kSabotage && victimId >= 0 && WithinWindow(m_deviceHitTime[victimId])) {
            EarnXP(killer, 27);
            if (online && localKiller)
                m_host.UnlockTrophy(36);
        }
        if (killerStats) {
            PlayerStats::Kill const* v1 = victimStats->GetLastKill(1);
            PlayerStats::Kill const* k2 = killerStats->GetLastKill(2);
            // Payback: the victim's latest kill was this killer, who has not struck back since. If
            // the victim killed him at 5000, an earlier kill of the victim at 3000 still allows
            // the award, one at 6000 does not. Clearing m_lifeStart stops a second payment until
            // the flag is raised again.
            if (v1 && v1->victim == killer && (!k2 || k2->victim != victim || k2->time < v1->time) &&
                killerStats->m_lifeStart) {
                killerStats->m_lifeStart = false;
                EarnXP(killer, 7);
            }
        }
        if (TeamMode() && victimStats->IsRevenge(killer))
            EarnXP(killer, 5);
        if (TeamMode() && IsTeammateProtection(killer, victim))
            EarnXP(killer, 6);
        // One basic award per kill, with headshot before melee before the plain kill.
        EarnXP(killer, details.headshot ? 1 : details.melee ? 3 : 0);
        if (killerStats) {
            // A series starts when there was no earlier kill (-1) or it lies at least kCooldownMs
            // back. Quicker kills leave the flag as it is.
            int const since = killerStats->GetTimeSinceKill(2);
            if (since == -1 || since > kCooldownMs - 1)
                killerStats->m_killSeries = true;
        }
        // The test on the maximum keeps the division from dividing by zero. With 100 as the
        // maximum, a killer left with 15 health earns the award and one with 25 does not.
        float const maxHealth = m_host.MaxHealth(killer);
        if (maxHealth > 0.0f && m_host.Health(killer) / maxHealth * 100.0f <= 20.0f)
            EarnXP(killer, 4);
    }
    // Also reached by team kills, and last because it clears the device hit time read above.
    StartNewLife(victim, victimStats);
}

void MultiplayerStatsManager::IncHit(GameObject* attackerObject, GameObject* targetObject, float damage)
{
    if (!attackerObject || !targetObject)
        return;
    Character* target = m_host.AsCharacter(targetObject);
    Character* attacker = m_host.AsCharacter(attackerObject);
    if (!target || !attacker)
        return;
    // Damage to a human is entered on both sides: what the attacker dealt and what the target
    // received, from which IncKill later draws assists.
    if (m_host.IsHuman(target)) {
        if (PlayerStats* stats = GetStatsForPlayer(attacker))
            stats->DealDamageTo(target, damage);
        if (PlayerStats* stats = GetStatsForPlayer(target))
            stats->ReceiveDamageFrom(attacker, damage);
    } else if (m_host.IsSabotageDevice(target)) {
        // Only the time of the attacker's latest hit is kept, for IncKill to judge whether he was
        // attacking the device. An attacker without a slot is not registered for this.
        int const id = GetPlayerId(attacker);
        if (id >= 0)
            m_deviceHitTime[id] = m_host.Now();
    }
}

// Looks for a teammate of the killer, other than himself, whose own stats say that killing this
// victim protected him. One is enough, so the award is paid once however many were protected.
bool MultiplayerStatsManager::IsTeammateProtection(Character* killer, Character* victim) const
{
    int const team = m_host.Team(killer);
    for (auto const& stats : m_playerStats) {
        if (stats && stats->GetOwner() != killer && m_host.Team(stats->GetOwner()) == team &&
            stats->IsProtection(victim))
            return true;
    }
    return false;
}

void MultiplayerStatsManager::KillStreakUsed(Character* c, bool nuke)
{
    if (!c || !m_host.IsLocalPlayer(c))
        return;
    // Another streak sets 0 for the rest of the match, whatever came before, and a later nuke
    // cannot lift it because only -1 turns into 1. Nuke then airstrike ends at 0, as does
    // airstrike then nuke.
    if (!nuke)
        m_nukeOnly = 0;
    else if (m_nukeOnly < 0)
        m_nukeOnly = 1;
}

void MultiplayerStatsManager::FlagDropped(Character* c)
{
    if (c && m_host.IsLocalPlayer(c) && OnMap(kMap3) && m_host.GameMode() == kKingOfHill)
        m_trophyCandidate = false;
}

bool MultiplayerStatsManager::IsFirstKillOccured() const
{
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (m_host.PlayerDeaths(i) > 0)
            return true;
    }
    return false;
}

// True only if veteran status became available after Init, not when it was there at the start.
bool MultiplayerStatsManager::IsVeteranUnlocked() const
{
    PlayerProfileBase const* profile = m_host.Profile();
    return profile && profile->IsVeteranAvailable() && !m_veteranAtStart;
}

// ---- objectives ----

void MultiplayerStatsManager::IncKillBombCarrier(Character* c)
{
    EarnXP(c, 25);
}

void MultiplayerStatsManager::IncKillFlagCarrier(Character* c)
{
    if (m_host.GameMode() == kCaptureFlag)
        EarnXP(c, 15);
    else if (m_host.GameMode() == kKingOfHill)
        EarnXP(c, 16);
}

void MultiplayerStatsManager::IncStopOpponentConquestZone(Character* c)
{
    EarnXP(c, 30);
}

void MultiplayerStatsManager::IncEnterConquestZone(Character* c)
{
    // One stamp is enough because only the local player is paid here. Stepping out and in again
    // within kCooldownMs earns nothing and does not prolong the wait.
    if (!c || !m_host.IsLocalPlayer(c) || !CooldownOver(m_conquestCooldown))
        return;
    m_conquestCooldown = m_host.Now();
    EarnXP(c, 28);
}

void MultiplayerStatsManager::IncReturnFlag(Character* c)
{
    EarnXP(c, 13);
}

void MultiplayerStatsManager::IncBombPlanted(Character* c)
{
    EarnXP(c, 21);
    if (c && m_host.IsLocalPlayer(c) && OnMap(kMap4))
        m_trophyCandidate = true;
}

void MultiplayerStatsManager::IncStartDefuseBomb(Character* c)
{
    // Done before the cooldown test, so the local player's own attempt ends his chance even when
    // the return below is taken.
    if (c && m_host.IsLocalPlayer(c) && OnMap(kMap4))
        m_trophyCandidate = false;
    int const id = GetPlayerId(c);
    if (id >= 0) {
        if (!CooldownOver(m_defuseCooldown[id]))
            return;
        if (m_host.GameMode() == kBombSite)
            EarnXP(c, 18);
        else if (m_host.GameMode() == kBombPickable)
            EarnXP(c, 22);
        // Stamped per player, so one player's attempt does not delay another's award. It is set in
        // the other modes too, where nothing was paid.
        m_defuseCooldown[id] = m_host.Now();
    }
    // A start by someone else that got past the cooldown ends the chance as well.
    if (m_trophyCandidate && OnMap(kMap4))
        m_trophyCandidate = false;
}

void MultiplayerStatsManager::IncConquestZone(Character* c)
{
    EarnXP(c, 29);
    PlayerProfileBase const* profile = m_host.Profile();
    // EarnXP has already counted this capture, so the fifth one in the profile, not in the match,
    // unlocks the trophy.
    if (m_host.IsOnline() && c && m_host.IsLocalPlayer(c) && profile && profile->GetGameplayAction(29) > 4)
        m_host.UnlockTrophy(37);
}

void MultiplayerStatsManager::IncDestroyDevice(Character* c)
{
    // With the device gone, earlier hits on it must not mark their attackers any longer.
    ResetSabotageInfo();
    EarnXP(c, 26);
    if (c && m_host.IsLocalPlayer(c) && OnMap(kMap6)) {
        // m_objectiveCount is shared with the flag captures on kMap5. The two do not mix, since
        // each is tied to its own map and Init sets the count to 0.
        ++m_objectiveCount;
        if (m_objectiveCount == m_host.SabotageDeviceCount())
            m_host.UnlockTrophy(45);
    }
}

void MultiplayerStatsManager::IncCaptureFlag(Character* c)
{
    bool const local = c && m_host.IsLocalPlayer(c);
    if (m_host.GameMode() == kCaptureFlag) {
        EarnXP(c, 12);
        // The count rises only when the tests before it hold, so captures by others or on other
        // maps are left out. The third capture unlocks the trophy.
        if (local && OnMap(kMap5) && ++m_objectiveCount > 2)
            m_host.UnlockTrophy(44);
    } else if (m_host.GameMode() == kKingOfHill) {
        if (m_host.IsOnline() && local)
            m_host.UnlockTrophy(35);
        EarnXP(c, 17);
    }
}

void MultiplayerStatsManager::IncSaveFlag(Character* c)
{
    EarnXP(c, 14);
    PlayerProfileBase const* profile = m_host.Profile();
    // The tenth saved flag in the profile unlocks it, this one included.
    if (m_host.IsOnline() && c && m_host.IsLocalPlayer(c) && profile && profile->GetGameplayAction(14) > 9)
        m_host.UnlockTrophy(38);
}

void MultiplayerStatsManager::IncEndMatch(Character* c)
{
    EarnXP(c, 10);
    bool const online = m_host.IsOnline();
    if (m_host.IsMatchCompleted() && online) {
        // What the candidate flag stands for depends on the map: on kMap4 a bomb planted with no
        // counted defuse start since, on kMap3 a flag never dropped by the local player.
        if (m_trophyCandidate && c && m_host.IsLocalPlayer(c)) {
            if (m_host.WorldId() == kMap4)
                m_host.UnlockTrophy(42);
            else if (m_host.WorldId() == kMap3 && m_host.GameMode() == kKingOfHill)
                m_host.UnlockTrophy(46);
        }
        if (m_host.WorldId() == kMap1 && m_host.GameMode() == kDeathMatch && m_host.IsLocalWinner() &&
            m_host.LocalResultDeaths() == 0)
            m_host.UnlockTrophy(43);
    }
    // Kept outside the completed match test, so it depends only on being online and on the streaks
    // used.
    if (online && m_nukeOnly > 0)
        m_host.UnlockTrophy(48);
}

void MultiplayerStatsManager::DefuseBombCompleted()
{
    // With no time left the round was not won by defusing, so nobody is paid.
    if (m_host.TimeRemaining() <= 0)
        return;
    PlayerProfileBase const* profile = m_host.Profile();
    // Each tracked member of team 0 standing in a zone is paid, not only the one who did the
    // defusing.
    for (auto const& stats : m_playerStats) {
        if (!stats)
            continue;
        Character* c = stats->GetOwner();
        if (m_host.Team(c) != 0)
            continue;
        if (m_host.InBombZone(c)) {
            m_host.GameEventMessage(c, kDefuseMessage);
            EarnXP(c, 19);
        }
        if (m_host.InPickableBombZone(c)) {
            m_host.GameEventMessage(c, kDefuseMessage);
            EarnXP(c, 23);
            // Read after EarnXP, so the tenth such defusal in the profile counts itself.
            if (m_host.IsOnline() && m_host.IsLocalPlayer(c) && profile && profile->GetGameplayAction(23) > 9)
                m_host.UnlockTrophy(39);
        }
    }
}

// Starts the wait anew instead of ending it: a defuse begun within kCooldownMs after this call
// earns nothing.
void MultiplayerStatsManager::ResetDefuseBombCooldown(Character* c)
{
    int const id = GetPlayerId(c);
    if (id >= 0)
        m_defuseCooldown[id] = m_host.Now();
}

// Like the defuse version, this restarts the wait, so entering a zone right afterwards does not
// pay.
void MultiplayerStatsManager::ResetConquestCooldown(Character* c)
{
    if (c && m_host.IsLocalPlayer(c))
        m_conquestCooldown = m_host.Now();
}

void MultiplayerStatsManager::ResetSabotageInfo()
{
    std::fill(std::begin(m_deviceHitTime), std::end(m_deviceHitTime), -1);
}

// ---- what the match unlocked ----

namespace {

RanksMP::Rank RankRecord(int rank)
{
    // The cached record moves on the next call: copy it.
    return *RanksMP::GetUnlockedItemsForRank(rank);
}

} // namespace

// Worked out from the profile's XP instead of m_rank. Without a profile it returns the start rank,
// so the unlock queries below report no change.
int MultiplayerStatsManager::CurrentRank() const
{
    PlayerProfileBase const* profile = m_host.Profile();
    return profile ? RanksMP::GetRankForXp(profile->GetXp()) : m_startRank;
}

std::uint32_t MultiplayerStatsManager::GetMatchWeaponUnlocked() const
{
    RanksMP::Rank const start = RankRecord(m_startRank);
    RanksMP::Rank const now = RankRecord(CurrentRank());
    // Exclusive or keeps the bits that differ: 0011 at the start and 0111 now give 0100. This
    // reads as newly unlocked as long as a higher rank keeps what lower ones had.
    return start.weapons ^ now.weapons;
}

std::uint32_t MultiplayerStatsManager::GetMatchSkillUnlocked() const
{
    RanksMP::Rank const start = RankRecord(m_startRank);
    RanksMP::Rank const now = RankRecord(CurrentRank());
    // Only the low 16 bits are reported as skills.
    return (start.skills ^ now.skills) & 0xFFFFu;
}

std::uint32_t MultiplayerStatsManager::GetMatchAttachmentsUnlocked() const
{
    RanksMP::Rank const start = RankRecord(m_startRank);
    RanksMP::Rank const now = RankRecord(CurrentRank());
    return start.attachments ^ now.attachments;
}

std::uint32_t MultiplayerStatsManager::GetMatchGrenadeUnlocked() const
{
    RanksMP::Rank const start = RankRecord(m_startRank);
    RanksMP::Rank const now = RankRecord(CurrentRank());
    // Only the low seven bits are reported as grenade types.
    return (start.grenades ^ now.grenades) & 0x7Fu;
}

int MultiplayerStatsManager::GetMatchGrenadeUnlockedCount(int grenade) const
{
    if (grenade < 0 || grenade >= RanksMP::kGrenadeTypes)
        return 0;
    RanksMP::Rank const start = RankRecord(m_startRank);
    RanksMP::Rank const now = RankRecord(CurrentRank());
    // The count is how many more of this grenade the present rank grants than the start rank: 3
    // now against 1 at the start gives 2. An index out of range gives 0.
    return now.grenadeCounts[grenade] - start.grenadeCounts[grenade];
}

std::uint64_t MultiplayerStatsManager::SignaturesUnlocked(int list)
{
    // Brings the masks up to date first, so progress since the last award is included. This can
    // send the online score, which is why these queries are not const. The list must be a valid
    // index, as it is not checked here.
    UpdateKillSignatures();
    return m_signatureBits[list] ^ m_startSignatureBits[list];
}

std::uint64_t MultiplayerStatsManager::GetMatchKillSignaturesStringUnlocked()
{
    return SignaturesUnlocked(kText);
}

std::uint64_t MultiplayerStatsManager::GetMatchKillSignaturesBackgroundUnlocked()
{
    return SignaturesUnlocked(kBackground);
}

std::uint64_t MultiplayerStatsManager::GetMatchKillSignaturesSoundUnlocked()
{
    return SignaturesUnlocked(kSound);
}

std::uint64_t MultiplayerStatsManager::GetMatchKillSignaturesPictureUnlocked()
{
    return SignaturesUnlocked(kPicture);
}
