// The weapon settings of a match: the server sends the numbers of each weapon so every player
// fires with the same ones. The block comes from a peer: it is read whole and checked before any
// value reaches the weapon.
#include "Weapons/Weapon.h"

#include "Core/MatchErrors.h"
#include "Data/DataStream.h"

#include <cstdio>
#include <vector>

namespace {

enum Width { kByte, kShort, kInt, kBool };

// The block's fields in order, as widths and weapon members; percents travel as hundredths.
template <class V>
void VisitSettings(Weapon& w, V& v)
{
    v.Int(kByte, w.m_magazineSize);
    v.Int(kByte, w.m_ammoType);
    v.Percent(kByte, w.m_ironSightRecoil);
    v.Percent(kShort, w.m_recoilRecovery);
    v.Percent(kByte, w.m_penetration);
    v.Int(kShort, w.m_recoilYawStand);
    v.Int(kShort, w.m_recoilPitchMaxStand);
    v.Int(kShort, w.m_recoilYawCrouch);
    v.Int(kShort, w.m_recoilPitchMaxCrouch);
    v.Int(kShort, w.m_recoilPitchMinStand);
    v.Int(kShort, w.m_recoilPitchMinCrouch);
    v.Int(kByte, w.m_fireMode);
    v.Int(kByte, w.m_reloadKind);
    v.Int(kInt, w.m_aimTime);
    v.Bool(w.m_autoAim);
    v.Bool(w.m_silencer);
    v.Bool(w.m_moveAnimVariant);
    v.Int(kInt, w.m_maxRange);
    v.Int(kInt, w.m_lockRangeHip);
    v.Int(kInt, w.m_lockRangeIronSight);
    v.Int(kByte, w.m_damage);
    v.Int(kByte, w.m_damageMin);
    v.Int(kInt, w.m_falloffStart);
    v.Int(kInt, w.m_falloffEnd);
    v.Int(kByte, w.m_ironSightBonusDamage);
    v.Percent(kByte, w.m_ironSightFov);
    v.Int(kByte, w.m_pellets);
    v.Int(kShort, w.m_nearDistance);
    v.Int(kShort, w.m_farDistance);
    v.Int(kByte, w.m_accuracyFar);
    v.Int(kByte, w.m_accuracyNear);
    v.Int(kByte, w.m_accuracyRunning);
    v.Int(kByte, w.m_accuracyWalking);
    v.Int(kByte, w.m_accuracyCrouched);
    v.AnimLengths();
    v.Int(kInt, w.m_damageFar);
    v.Int(kInt, w.m_damageNear);
}

struct Writer {
    DataStream& out;
    int shootLength, reloadLength;

    void Int(Width width, int value)
    {
        switch (width) {
        case kByte: out.WriteByte(value); break;
        case kShort: out.WriteShort(value); break;
        case kInt: out.WriteInt(value); break;
        case kBool: out.WriteBoolean(value != 0); break;
        }
    }
    void Percent(Width width, float value) { Int(width, static_cast<int>(value * 100.0f)); }
    void Bool(bool value) { Int(kBool, value ? 1 : 0); }
    void AnimLengths()
    {
        out.WriteInt(shootLength);
        out.WriteInt(reloadLength);
    }
};

// Reads the raw values; after a reload-length mismatch the rest is not read.
struct Reader {
    DataStream& in;
    int shootLength, reloadLength;
    std::vector<int> values;
    bool mismatch = false, stopped = false;

    void Int(Width width, int const&)
    {
        if (stopped)
            return;
        switch (width) {
        case kByte: values.push_back(in.ReadUnsignedByte()); break;
        case kShort: values.push_back(in.ReadShort()); break;
        case kInt: values.push_back(in.ReadInt()); break;
        case kBool: values.push_back(in.ReadBoolean() ? 1 : 0); break;
        }
    }
    void Percent(Width width, float const&) { Int(width, 0); }
    void Bool(bool const&) { Int(kBool, 0); }
    void AnimLengths()
    {
        int const shoot = in.ReadInt();
        int const reload = in.ReadInt();
        mismatch = shoot != shootLength || reload != reloadLength;
        stopped = reload != reloadLength;
    }
};

struct Applier {
    std::vector<int> const& values;
    std::size_t next = 0;

    bool Take(int& out)
    {
        if (next >= values.size())
            return false;
        out = values[next++];
        return true;
    }
    void Int(Width, int& member) { Take(member); }
    void Percent(Width, float& member)
    {
        int v = 0;
        if (Take(v))
            member = static_cast<float>(v) / 100.0f;
    }
    void Bool(bool& member)
    {
        int v = 0;
        if (Take(v))
            member = v != 0;
    }
    void AnimLengths() {}
};

} // namespace

void Weapon::EncodeWeaponSettings(DataStream& out, int shootAnimLength, int reloadAnimLength) const
{
    out.WriteByte(m_weaponId);
    Writer writer{out, shootAnimLength, reloadAnimLength};
    // The visitor only reads the members when writing.
    VisitSettings(const_cast<Weapon&>(*this), writer);
}

int Weapon::DecodeWeaponSettings(DataStream& in, int shootAnimLength, int reloadAnimLength)
{
    Reader reader{in, shootAnimLength, reloadAnimLength, {}};
    VisitSettings(*this, reader);
    // Pellets live in a fixed table of the shot and the reserve has eight types (the block's
    // first two values are magazine and ammunition type; pellets is the 27th).
    constexpr std::size_t kAmmoTypeIndex = 1, kPelletsIndex = 26;
    if (in.Failed() || reader.values.size() <= kPelletsIndex || reader.values[kAmmoTypeIndex] >= kAmmoTypes ||
        reader.values[kPelletsIndex] < 1 || reader.values[kPelletsIndex] > kMaxPellets) {
        std::fprintf(stderr, "weapon %d: match settings refused (short block or values out of range)\n", m_weaponId);
        return -1;
    }
    Applier applier{reader.values};
    VisitSettings(*this, applier);
    m_ammo = m_magazineSize;
    return reader.mismatch ? MatchError::WEAPON_SETTINGS_MISMATCH : 0;
}
