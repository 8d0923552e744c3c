#pragma once
// An axis-aligned box filled with a regular grid of irradiance points, one grid per light set.
// Point (ix, iy, iz) lies at the box minimum plus spacing x (ix, iy, iz) and is stored at
// ix + nx (iy + ny iz); a spacing of 0 gives one point at the box centre. A set number outside
// the volume's sets selects set 0.
#include "Effects/IrradiancePoint.h"

#include "lumora/core/aabbox3d.h"

#include <memory>
#include <vector>

class DataStream;

class IrradianceVolume {
public:
    // Size of a point record in the file.
    static constexpr int k_pointBytes = 132;

    IrradianceVolume(int id, lumora::core::aabbox3d<float> const& box, float spacing);

    // One volume record of a file of that version; null (logged) for a damaged record: a
    // spacing or box that is not a finite, ordered one, no set, or more points than the stream
    // has bytes left.
    static std::unique_ptr<IrradianceVolume> FromDataStream(DataStream& stream, int version);

    void CreatePoints(int setNumber);
    void SetPoint(int ix, int iy, int iz, int set, IrradiancePoint const& point);
    IrradiancePoint const& GetPoint(int ix, int iy, int iz, int set) const;
    IrradiancePoint GetPoint(int ix, int iy, int iz, int set1, int set2, float factor) const;
    lumora::core::vector3d<float> GetPointPosition(int ix, int iy, int iz) const;
    // The trilinear blend of the eight grid points around a position.
    IrradiancePoint GetLinearPoint(lumora::core::vector3d<float> const& position, int set1, int set2,
                                   float factor) const;
    template <class T>
    void Clamp(T& x, T& y, T& z) const;

    lumora::core::aabbox3d<float> const& GetBox() const { return m_box; }
    int GetCountX() const { return m_nx; }
    int GetPointCount() const { return m_pointCount; }
    int GetSetCount() const { return static_cast<int>(m_sets.size()); }
    int GetId() const { return m_id; }

    // Points per axis as files imply them; 1 for a spacing of 0.
    static int AxisCount(float minimum, float maximum, float spacing);

private:
    int ValidSet(int set) const { return set >= 0 && set < GetSetCount() ? set : 0; }

    std::vector<std::vector<IrradiancePoint>> m_sets;
    lumora::core::aabbox3d<float> m_box;
    float m_spacing;
    int m_nx, m_ny, m_nz;
    int m_pointCount;
    int m_id;
};
