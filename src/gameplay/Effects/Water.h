#pragma once
// A generated water normal map of n x n texels (n = 2^Log2N) from an ocean height field. The
// height field advances at a fifth of real time; with split updates one call builds the
// spectrum and transforms the rows, the next transforms the columns and writes the texture.
#include "Effects/WaterGenerator.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class ITexture;
}

template <int Log2N>
class Water {
public:
    static constexpr int N = 1 << Log2N;

    Water(lumora::scene::CSceneManager* manager, bool split);
    ~Water();
    Water(Water const&) = delete;
    Water& operator=(Water const&) = delete;

    void InitTexture();
    void Update(int milliseconds);
    // Normals from the height differences to the right and below, wrapping at the edges.
    void UpdateTexture();

    lumora::video::ITexture* GetTexture() const { return m_texture.get(); }
    WaterGenerator<Log2N> const& GetGenerator() const { return *m_generator; }
    float GetTime() const { return m_time; }

private:
    lumora::scene::CSceneManager* m_sceneManager;
    std::unique_ptr<WaterGenerator<Log2N>> m_generator;
    boost::intrusive_ptr<lumora::video::ITexture> m_texture;
    float m_time = 0.0f;
    int m_phase = 0;
    bool m_split;
};

extern template class Water<6>;
extern template class Water<7>;
