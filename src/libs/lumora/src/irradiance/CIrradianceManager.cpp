/*
 * Loads irradiance volumes from a binary file and works out the light at a position. Loading reads
 * the whole file into memory and appends its volumes to those already held; the manager owns them,
 * and the raw pointers it hands out last no longer than the next clear. A query picks volumes
 * around the position, samples them and mixes the samples as Flags asks, and toParameters then
 * rearranges the coefficients into vectors. Near volumes, which do not contain the position, take
 * part only when EF_NEAR_VOLUMES is set.
 */
#include "lumora/irradiance/CIrradianceManager.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"
#include "vnf/base/ByteReader.h"

#include <cmath>
#include <numbers>

namespace lumora::irradiance {

namespace {

// Larger files are not irradiance data a level could use.
constexpr long MaxFileSize = 256L << 20;

CIrradiancePoint black()
{
    CIrradiancePoint p;
    p.setPlainColor(core::vector3d<float>(0.0f, 0.0f, 0.0f));
    return p;
}

// How far a near volume has faded toward black: 0 at its box, 1 at its blend distance and
// beyond (a far volume fades no further than black, never to negative light).
float fade(const CIrradianceVolume& volume, float distance)
{
    const float blend = volume.getBlendDistance();
    // The negated comparisons also send NaN to 1. With blend distance 4, distance 1 gives 0.25; a
    // blend distance of zero or less gives 1 at once.
    if (!(blend > 0.0f) || !(distance < blend))
        return 1.0f;
    return distance / blend;
}

void refuse(const char* name)
{
    os::Printer::logf(ELL_ERROR,
                      "ERROR: Irradiance Manager: The file %s is not a valid file for irradiance.\n*** IRRADIANCE "
                      "WILL NOT BE ENABLE. ***",
                      name);
}

} // namespace

CIrradianceManager::CIrradianceManager(video::IDriverHost* device) : Device(device) {}

CIrradianceManager::~CIrradianceManager() = default;

bool CIrradianceManager::load(const char* path, const core::vector3d<float>& offset)
{
    io::IFileSystem* fs = Device != nullptr ? Device->getFileSystem() : nullptr;
    if (fs == nullptr || path == nullptr)
        return false;
    boost::intrusive_ptr<io::IReadFile> file = fs->createAndOpenFile(path);
    if (!file)
        return false;
    const long size = file->getSize();
    if (size < 0 || size > MaxFileSize) {
        refuse(path);
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and is refused by the first check in loadFromMemory.
    if (size != 0 && (!file->seek(0) || file->read(bytes.data(), static_cast<unsigned>(size)) != size)) {
        refuse(path);
        return false;
    }
    return loadFromMemory(bytes.data(), bytes.size(), path, offset);
}

// The name is used for messages only. Volumes already held stay, and a count of zero or less
// succeeds without adding any.
bool CIrradianceManager::loadFromMemory(const void* data, std::size_t size, const char* name,
                                        const core::vector3d<float>& offset)
{
    if (name == nullptr)
        name = "";
    vnf::ByteReader in(data, size);
    if (in.u32() != Magic || !in.ok()) {
        refuse(name);
        return false;
    }
    const std::uint32_t version = in.u32();
    if (!in.ok()) {
        refuse(name);
        return false;
    }
    if (version != Version) {
        os::Printer::logf(ELL_WARNING,
                          "WARNING: Irradiance Manager: The file %s is of a different version, please rebuild "
                          "irradiance.\n*** IRRADIANCE WILL NOT BE ENABLE. ***",
                          name);
        return false;
    }
    const std::int32_t count = in.i32();
    if (!in.ok()) {
        refuse(name);
        return false;
    }
    // All volumes or none: a damaged file adds nothing.
    std::vector<std::unique_ptr<CIrradianceVolume>> loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CIrradianceVolume> volume = CIrradianceVolume::fromDataStream(in, offset);
        if (!volume) {
            os::Printer::logf(ELL_ERROR,
                              "ERROR: Irradiance Manager: The file %s has a damaged or truncated volume %d.\n*** "
                              "IRRADIANCE WILL NOT BE ENABLE. ***",
                              name, static_cast<int>(i));
            return false;
        }
        loaded.push_back(std::move(volume));
    }
    for (auto& volume : loaded)
        Volumes.push_back(std::move(volume));
    return true;
}

void CIrradianceManager::clear()
{
    Volumes.clear();
}

std::pair<CIrradianceVolume*, bool> CIrradianceManager::getVolume(const core::vector3d<float>& p) const
{
    // Where volumes overlap, the one loaded first wins.
    for (const auto& v : Volumes)
        if (v->isInside(p))
            return {v.get(), true};
    if ((Flags & EF_NEAR_VOLUMES) == 0)
        return {nullptr, false};
    CIrradianceVolume* nearest = nullptr;
    float best = 0.0f;
    // Looks for the nearest volume whatever its blend distance; one out of reach still comes back,
    // and getPoint fades it to black. On a tie the earlier one stays.
    for (const auto& v : Volumes) {
        const float d = v->getDistance(p);
        if (nearest == nullptr || d < best) {
            nearest = v.get();
            best = d;
        }
    }
    return {nearest, false};
}

// Appends to out and uses near volumes only if out is still empty, so the caller must pass an
// empty vector. A position inside any volume therefore ignores its neighbours. Volumes keep load
// order, not distance order.
void CIrradianceManager::getVolumes(const core::vector3d<float>& p,
                                    std::vector<std::pair<CIrradianceVolume*, float>>& out) const
{
    std::vector<std::pair<CIrradianceVolume*, float>> near;
    for (const auto& v : Volumes) {
        if (v->isInside(p)) {
            out.emplace_back(v.get(), 0.0f);
        } else if ((Flags & EF_NEAR_VOLUMES) != 0) {
            const float d = v->getDistance(p);
            if (d <= v->getBlendDistance())
                near.emplace_back(v.get(), d);
        }
    }
    if (out.empty())
        out.insert(out.end(), near.begin(), near.end());
}

// Unlike the overload with distances, this one adds near volumes even when the position is inside
// others, placing them after the containing ones.
void CIrradianceManager::getVolumes(const core::vector3d<float>& p,
                                    std::vector<std::pair<CIrradianceVolume*, bool>>& out) const
{
    std::vector<std::pair<CIrradianceVolume*, bool>> near;
    for (const auto& v : Volumes) {
        if (v->isInside(p))
            out.emplace_back(v.get(), true);
        else if ((Flags & EF_NEAR_VOLUMES) != 0 && v->getDistance(p) <= v->getBlendDistance())
            near.emplace_back(v.get(), false);
    }
    out.insert(out.end(), near.begin(), near.end());
}

CIrradiancePoint CIrradianceManager::getPoint(const core::vector3d<float>& p) const
{
    if ((Flags & EF_BLEND) == 0) {
        const auto [volume, inside] = getVolume(p);
        if (volume == nullptr) {
            // Missing irradiance shows as magenta.
            CIrradiancePoint magenta;
            magenta.setPlainColor(core::vector3d<float>(1.0f, 0.0f, 1.0f));
            return magenta;
        }
        if (inside)
            return volume->getLinearPoint(p);
        CIrradiancePoint faded;
        faded.lerp(volume->getLinearPoint(p), black(), fade(*volume, volume->getDistance(p)));
        return faded;
    }
    if ((Flags & EF_WEIGHTED_SUM) != 0) {
        std::vector<std::pair<CIrradianceVolume*, bool>> around;
        getVolumes(p, around);
        if (around.empty())
            return black();
        CIrradiancePoint sum;
        float total = 0.0f;
        for (const auto& [volume, inside] : around) {
            // A containing volume weighs 1 and a near one 1 minus its fade. Inside one volume and
            // at a quarter of another's blend distance, the weights are 1 and 0.75 and the sum is
            // divided by 1.75. A lone near volume is not divided, as that would cancel its weight
            // and stop it fading to black.
            const float weight = inside ? 1.0f : 1.0f - fade(*volume, volume->getDistance(p));
            sum += volume->getLinearPoint(p) * weight;
            total += weight;
        }
        // Near volumes all at their blend distance weigh nothing: the sum is black.
        if (around.size() >= 2 && total > 0.0f)
            sum *= 1.0f / total;
        return sum;
    }
    if ((Flags & EF_TWO_VOLUMES) != 0) {
        std::vector<std::pair<CIrradianceVolume*, float>> around;
        getVolumes(p, around);
        if (around.empty())
            return black();
        // Zero is the distance getVolumes stores for a containing volume, so such a position takes
        // the first one unmixed. Past this point the first distance is above zero, which keeps a +
        // b below from being zero.
        if (around[0].second == 0.0f)
            return around[0].first->getLinearPoint(p);
        CIrradiancePoint mixed;
        if (around.size() == 1) {
            mixed.lerp(around[0].first->getLinearPoint(p), black(), fade(*around[0].first, around[0].second));
            return mixed;
        }
        if (around.size() == 2) {
            // A volume's share falls as its own distance grows: a = 1 and b = 3 give t = 0.25, so
            // three quarters comes from the first.
            const float a = around[0].second;
            const float b = around[1].second;
            mixed.lerp(around[0].first->getLinearPoint(p), around[1].first->getLinearPoint(p), a / (a + b));
            return mixed;
        }
        os::Printer::logf("Warning : can't modulate more than 2 volumes...");
        return black();
    }
    // EF_BLEND without either mixing mode gives black.
    return black();
}

// Multiplies the nine spherical harmonic coefficients of each channel by fixed basis factors, so
// that evaluating a direction (x, y, z) takes only a few dot products. A plain colour of 1 has
// just coefficient 0 set and ends up as 1 / (2 * sqrt(pi)), about 0.282, in w.
SIrradianceParameters CIrradianceManager::toParameters(const CIrradiancePoint& L)
{
    static const float r = std::sqrt(std::numbers::pi_v<float>);
    const float c0 = 1.0f / (2.0f * r);
    const float c1 = std::sqrt(3.0f) / (3.0f * r);
    const float c2 = std::sqrt(15.0f) / (8.0f * r);
    const float c3 = std::sqrt(5.0f) / (16.0f * r);
    const float c4 = c2 / 2.0f;
    // Coefficients 3, 1 and 2 go with x, y and z, and w holds the constant part. Coefficient 6
    // belongs to 3z² - 1, so its -1 is folded in here while b carries the 3z² part.
    auto a = [&](int k) {
        return core::vector4d<float>(-c1 * L.get(k, 3), -c1 * L.get(k, 1), c1 * L.get(k, 2),
                                     c0 * L.get(k, 0) - c3 * L.get(k, 6));
    };
    auto b = [&](int k) {
        return core::vector4d<float>(c2 * L.get(k, 4), -c2 * L.get(k, 5), 3.0f * c3 * L.get(k, 6), -c2 * L.get(k, 7));
    };
    SIrradianceParameters out;
    out.cAr = a(0);
    out.cAg = a(1);
    out.cAb = a(2);
    out.cBr = b(0);
    out.cBg = b(1);
    out.cBb = b(2);
    // Coefficient 8 goes with x² - y² and has its own vector, one component per channel.
    out.cC = core::vector3d<float>(c4 * L.get(0, 8), c4 * L.get(1, 8), c4 * L.get(2, 8));
    return out;
}

SIrradianceParameters CIrradianceManager::getParameters(const core::vector3d<float>& p) const
{
    return toParameters(getPoint(p));
}

} // namespace lumora::irradiance
