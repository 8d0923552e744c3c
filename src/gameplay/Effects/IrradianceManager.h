#pragma once
// A level's ambient light: irradiance volumes read from the level's "ShIM" file, and a default
// light for places no volume covers. A position inside a volume samples its grid; outside, the
// two nearest volumes are blended, and far from every volume the light fades to the default.
//
// The volume list's order is a look-up cache (the volume found moves to the front), so the const
// look-ups change it: main thread only.
#include "Effects/IrradianceVolume.h"

#include <memory>
#include <vector>

class DataStream;

class IrradianceManager {
public:
    IrradianceManager();
    ~IrradianceManager();
    IrradianceManager(IrradianceManager const&) = delete;
    IrradianceManager& operator=(IrradianceManager const&) = delete;

    void Clear();
    void InitDefaultLight();
    void SetSets(int first, int second);
    void SetFactor(float factor) { m_factor = factor; }
    // Clears, then reads the file; false (logged, default light only) when it is missing, not
    // an irradiance file or damaged.
    bool Load(int resourceId);
    bool Load(DataStream& stream);

    IrradiancePoint GetPoint(lumora::core::vector3d<float> const& position) const;
    void GetVolume2(lumora::core::vector3d<float> const& position, IrradianceVolume const*& nearest,
                    float& nearestDistance, IrradianceVolume const*& second, float& secondDistance) const;
    IrradianceVolume const* GetVolume(lumora::core::vector3d<float> const& position, float& distance) const;
    IrradianceVolume const* GetVolume(lumora::core::vector3d<float> const& position) const;
    IrradianceVolume* GetVolume(int id) const;
    IrradianceVolume* CreateVolume(int id, lumora::core::aabbox3d<float> const& box, float spacing);

    IrradiancePoint const& GetDefaultPoint() const { return m_default; }
    std::size_t GetVolumeCount() const { return m_volumes.size(); }
    IrradianceVolume const& GetVolumeAt(std::size_t i) const { return *m_volumes[i]; }

    static constexpr float k_maximumDistance = 500.0f;

private:
    // Squared distance to the box widened by one unit down and up; 0 inside it.
    static float DistanceSq(IrradianceVolume const& volume, lumora::core::vector3d<float> const& p);
    void MoveToFront(IrradianceVolume const* volume) const;

    IrradiancePoint m_default;
    int m_firstSet = 0;
    int m_secondSet = 1;
    float m_factor = 0.0f;
    float m_maximumDistance = k_maximumDistance;
    mutable std::vector<std::unique_ptr<IrradianceVolume>> m_volumes;
    int m_version = 0;
};
