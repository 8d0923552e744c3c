#pragma once
// The irradiance volumes of a level: loaded from irradiance files ("MIhS"), searched around a
// world position, blended into one sample and turned into the seven shader constants with
// which a vertex shader evaluates the sample's spherical harmonics ("Irradiance cAr" ...
// "Irradiance cC").
//
// Irradiance files come from outside: a damaged one is refused whole with a logged error.
// File layout (little-endian): "MIhS", u32 version 2, i32 volume count, then per volume the
// minimum and maximum corners (3 f32 each), the spacing and the blend distance (f32), and
// the samples (27 f32 each, x fastest, then y, then z) whose counts per axis the box and the
// spacing imply.
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"
#include "lumora/irradiance/CIrradiancePoint.h"
#include "lumora/irradiance/CIrradianceVolume.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lumora::video {
class IDriverHost;
}

namespace lumora::irradiance {

// What a vertex shader takes: per colour channel a linear (cA) and a quadratic (cB) part,
// and the last quadratic coefficient of each channel (cC).
struct SIrradianceParameters {
    core::vector4d<float> cAr, cAg, cAb;
    core::vector4d<float> cBr, cBg, cBb;
    core::vector3d<float> cC;
};

class CIrradianceManager {
public:
    enum E_FLAG : std::uint8_t {
        // Blend several volumes (by the next two bits); clear: the one volume around the point.
        EF_BLEND = 1,
        // With EF_BLEND: the weighted sum of every volume around the point.
        EF_WEIGHTED_SUM = 2,
        // With EF_BLEND, without EF_WEIGHTED_SUM: at most two volumes, mixed by distance.
        EF_TWO_VOLUMES = 4,
        // Volumes count within their blend distance outside their box.
        EF_NEAR_VOLUMES = 8
    };

    static constexpr std::uint32_t Magic = 0x5368494Du; // "MIhS"
    static constexpr std::uint32_t Version = 2;

    explicit CIrradianceManager(video::IDriverHost* device);
    ~CIrradianceManager();
    CIrradianceManager(const CIrradianceManager&) = delete;
    CIrradianceManager& operator=(const CIrradianceManager&) = delete;

    // Adds the volumes of a file opened through the device's file system, their corners moved
    // by offset. False when the file cannot be opened or is refused; nothing is added then.
    bool load(const char* path, const core::vector3d<float>& offset);
    bool load(const char* path) { return load(path, core::vector3d<float>(0.0f, 0.0f, 0.0f)); }
    // The same over a file's bytes; name is for the messages.
    bool loadFromMemory(const void* data, std::size_t size, const char* name, const core::vector3d<float>& offset);
    void clear();

    // The first volume with p inside; otherwise, with EF_NEAR_VOLUMES, the nearest one (not
    // inside). {null, false} when there is none.
    std::pair<CIrradianceVolume*, bool> getVolume(const core::vector3d<float>& p) const;
    // Volumes with p inside at distance 0; the near ones (within their blend distance) only
    // when no volume holds p.
    void getVolumes(const core::vector3d<float>& p, std::vector<std::pair<CIrradianceVolume*, float>>& out) const;
    // Volumes with p inside (true), then every near one (false).
    void getVolumes(const core::vector3d<float>& p, std::vector<std::pair<CIrradianceVolume*, bool>>& out) const;

    CIrradiancePoint getPoint(const core::vector3d<float>& p) const;
    SIrradianceParameters getParameters(const core::vector3d<float>& p) const;
    // The constants of one sample.
    static SIrradianceParameters toParameters(const CIrradiancePoint& point);

    std::uint8_t getFlags() const { return Flags; }
    void setFlags(std::uint8_t flags) { Flags = flags; }
    std::size_t getVolumeCount() const { return Volumes.size(); }
    CIrradianceVolume* getVolumeAt(std::size_t i) const { return i < Volumes.size() ? Volumes[i].get() : nullptr; }
    // Takes a volume built in code.
    void addVolume(std::unique_ptr<CIrradianceVolume> volume) { Volumes.push_back(std::move(volume)); }

private:
    video::IDriverHost* Device;
    std::vector<std::unique_ptr<CIrradianceVolume>> Volumes;
    std::uint8_t Flags = EF_NEAR_VOLUMES;
};

} // namespace lumora::irradiance
