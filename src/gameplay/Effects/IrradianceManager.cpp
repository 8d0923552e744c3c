/*
 * Answers what ambient light reaches a position. Load fills the volume list from a stream,
 * GetVolume2 finds the two nearest volumes, and GetPoint samples and blends them or falls back to
 * the default point. The chosen pair of sets and the factor are shared state that applies to later
 * samples. Look-ups reorder the list, so neither an index nor the order among volumes with equal
 * ids is stable between calls.
 */
#include "Effects/IrradianceManager.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using lumora::core::aabbox3d;
using lumora::core::vector3d;

namespace {

// The smallest volume record of any version: box, spacing and no point.
constexpr std::int64_t kMinimumVolumeBytes = 28;

} // namespace

IrradianceManager::IrradianceManager()
{
    SetSets(0, 1);
    InitDefaultLight();
}

IrradianceManager::~IrradianceManager()
{
    Clear();
}

// Destroys the volumes, so pointers handed out by the look-ups or CreateVolume dangle afterwards.
// The sets and the factor are kept.
void IrradianceManager::Clear()
{
    m_volumes.clear();
    InitDefaultLight();
}

void IrradianceManager::InitDefaultLight()
{
    const float sky[3] = {0.4f, 0.4f, 0.35f};
    const float ground[3] = {0.6f, 0.6f, 0.65f};
    m_default.Clear();
    for (int c = 0; c < 3; ++c) {
        const float a = sky[c];
        // The first coefficient is the constant term and alone carries the ground colour; for red
        // it is 3.5449078 * 0.6 + 0.834096 * 0.4, about 2.46.
        const float k[9] = {3.5449078f * ground[c] + 0.834096f * a,
                            -1.4446967f * a,
                            -1.4158028f * a,
                            -1.4446967f * a,
                            3.2304401f * a,
                            3.1658313f * a,
                            1.7543088f * a,
                            3.1658313f * a,
                            0.0f};
        for (int i = 0; i < 9; ++i)
            m_default.SetChannelCoefficient(c, i, k[i]);
    }
    // 0.577 is about 1 / sqrt(3), which makes the direction close to unit length.
    m_default.SetPeakDirection({0.577f, 0.577f, 0.577f});
    m_default.SetPeakIntensity({0.5f, 0.5f, 0.45f});
}

void IrradianceManager::SetSets(int first, int second)
{
    m_firstSet = first;
    m_secondSet = second;
}

bool IrradianceManager::Load(int resourceId)
{
    // Clearing before the open means a resource that fails to open leaves the default light, not
    // the previous level's volumes.
    Clear();
    ResStream file(resourceId);
    if (!file.IsValid()) {
        sys::println("irradiance: resource %d does not open", resourceId);
        return false;
    }
    DataStream stream(file, DataStream::kLittleEndian);
    return Load(stream);
}

bool IrradianceManager::Load(DataStream& stream)
{
    char magic[4] = {};
    stream.Read(magic, 4);
    if (stream.Failed() || std::memcmp(magic, "ShIM", 4) != 0) {
        sys::println("irradiance: not an irradiance file");
        return false;
    }
    m_version = stream.ReadInt();
    if (stream.Failed() || m_version <= 1) {
        sys::println("irradiance: version %d is not read", m_version);
        return false;
    }
    // Version 2 files carry no default point and keep the current one. Reading into a temporary
    // leaves m_default untouched by a short read.
    if (m_version > 2) {
        IrradiancePoint point;
        stream.Read(&point, IrradianceVolume::k_pointBytes);
        if (!stream.Failed())
            m_default = point;
    }
    const int count = stream.ReadInt();
    const std::int64_t remaining = stream.Remaining();
    // Bounds the count before the loop: 100 volumes need at least 2800 bytes. The product is
    // 64-bit, so a huge count cannot overflow it, and a negative remaining skips the size test.
    if (stream.Failed() || count < 0 || (remaining >= 0 && count * kMinimumVolumeBytes > remaining)) {
        sys::println("irradiance: damaged volume count %d", count);
        Clear();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<IrradianceVolume> volume = IrradianceVolume::FromDataStream(stream, m_version);
        if (!volume) {
            // Half a file would light the level wrongly: all or nothing.
            Clear();
            return false;
        }
        m_volumes.push_back(std::move(volume));
    }
    SetSets(0, 1);
    return true;
}

float IrradianceManager::DistanceSq(IrradianceVolume const& volume, vector3d<float> const& p)
{
    const aabbox3d<float>& b = volume.GetBox();
    const float lo[3] = {b.MinEdge.X, b.MinEdge.Y - 1.0f, b.MinEdge.Z};
    const float hi[3] = {b.MaxEdge.X, b.MaxEdge.Y + 1.0f, b.MaxEdge.Z};
    const float q[3] = {p.X, p.Y, p.Z};
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // At most one of the two differences is positive for an ordered box, and inside both are
        // clamped to exactly 0, which callers compare against. With a top edge at 10, a point at
        // height 14 is 3 away and adds 9.
        const float d = std::max({lo[a] - q[a], q[a] - hi[a], 0.0f});
        sum += d * d;
    }
    return sum;
}

void IrradianceManager::MoveToFront(IrradianceVolume const* volume) const
{
    auto it = std::find_if(m_volumes.begin(), m_volumes.end(), [volume](auto const& v) { return v.get() == volume; });
    // Rotating keeps the relative order of the others: A, B, C with C found becomes C, A, B.
    if (it != m_volumes.end())
        std::rotate(m_volumes.begin(), it, std::next(it));
}

void IrradianceManager::GetVolume2(vector3d<float> const& position, IrradianceVolume const*& nearest,
                                   float& nearestDistance, IrradianceVolume const*& second,
                                   float& secondDistance) const
{
    float best = 1e10f, next = 1e10f;
    nearest = second = nullptr;
    for (auto const& v : m_volumes) {
        const float d = DistanceSq(*v, position);
        // Nothing can be nearer than 0, so the search stops. The second volume is then just the
        // best one met so far, which does not matter to GetPoint, as it ignores it at distance 0.
        if (d == 0.0f) {
            second = nearest;
            next = best;
            nearest = v.get();
            best = 0.0f;
            break;
        }
        if (!nearest || best > d) {
            second = nearest;
            next = best;
            nearest = v.get();
            best = d;
        } else if (!second || next > d) {
            second = v.get();
            next = d;
        }
    }
    // Done after the loop, since reordering would disturb the iteration; a following query close
    // by then tends to match at the first volume.
    if (nearest)
        MoveToFront(nearest);
    // With no volume found this gives the root of 1e10, 100000, far beyond the default maximum
    // distance.
    nearestDistance = std::sqrt(best);
    secondDistance = std::sqrt(next);
}

IrradianceVolume const* IrradianceManager::GetVolume(vector3d<float> const& position, float& distance) const
{
    float best = 1e10f;
    IrradianceVolume const* nearest = nullptr;
    for (auto const& v : m_volumes) {
        const float d = DistanceSq(*v, position);
        // A volume 100000 units away or more is not accepted, so the result can be null even when
        // volumes exist.
        if (d < best) {
            best = d;
            nearest = v.get();
        }
        if (d == 0.0f)
            break;
    }
    if (nearest)
        MoveToFront(nearest);
    distance = std::sqrt(best);
    return nearest;
}

IrradianceVolume const* IrradianceManager::GetVolume(vector3d<float> const& position) const
{
    float distance;
    return GetVolume(position, distance);
}

// With duplicate ids the first in the current order wins, and look-ups change that order.
IrradianceVolume* IrradianceManager::GetVolume(int id) const
{
    for (auto const& v : m_volumes)
        if (v->GetId() == id)
            return v.get();
    return nullptr;
}

// The manager keeps ownership; the pointer survives growth of the list because the list holds
// pointers, not volumes. The id is not checked for duplicates.
IrradianceVolume* IrradianceManager::CreateVolume(int id, aabbox3d<float> const& box, float spacing)
{
    m_volumes.push_back(std::make_unique<IrradianceVolume>(id, box, spacing));
    return m_volumes.back().get();
}

IrradiancePoint IrradianceManager::GetPoint(vector3d<float> const& position) const
{
    IrradianceVolume const *v1 = nullptr, *v2 = nullptr;
    float d1 = 0.0f, d2 = 0.0f;
    GetVolume2(position, v1, d1, v2, d2);
    const float m = m_maximumDistance;
    // A volume without points (made but not filled) cannot be sampled: it lights like no volume.
    if (!v1 || d1 >= m || v1->GetSetCount() == 0)
        return m_default;
    if (d1 == 0.0f)
        return v1->GetLinearPoint(position, m_firstSet, m_secondSet, m_factor);
    IrradiancePoint out;
    // Fades to the default over the last 100 units when no second volume is in range: at a maximum
    // of 500, d1 = 450 gives an even mix.
    if (d1 > m - 100.0f && d2 >= m) {
        out.Lerp(v1->GetLinearPoint(position, 0, 0, 0.0f), m_default, (d1 - (m - 100.0f)) / 100.0f);
        return out;
    }
    // Weights by relative distance: d1 = 30 and d2 = 90 give 0.25, so three quarters come from the
    // nearest. The sum cannot be 0, since d1 = 0 has already returned.
    if (v2 && v2->GetSetCount() > 0) {
        out.Lerp(v1->GetLinearPoint(position, m_firstSet, m_secondSet, m_factor),
                 v2->GetLinearPoint(position, m_firstSet, m_secondSet, m_factor), d1 / (d1 + d2));
        return out;
    }
    return v1->GetLinearPoint(position, m_firstSet, m_secondSet, m_factor);
}
