/*
 * Turns the generator's height field into a normal map texture, wholly in one Update or in halves
 * over two. Update advances the clock, runs the generator's phases in order and writes the texture
 * right after phase 1, the only point at which the real array holds finished heights. Without a
 * driver or texture manager the texture stays null and only the generator runs.
 */
#include "Effects/Water.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace lumora;

template <int Log2N>
Water<Log2N>::Water(scene::CSceneManager* manager, bool split)
    : m_sceneManager(manager), m_generator(std::make_unique<WaterGenerator<Log2N>>()), m_split(split)
{
    InitTexture();
}

template <int Log2N>
Water<Log2N>::~Water()
{
    // The scene manager is held as a raw pointer and used here, so it must outlive this object.
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (m_texture && driver && driver->getTextureManager())
        driver->getTextureManager()->removeTexture(m_texture);
}

template <int Log2N>
void Water<Log2N>::InitTexture()
{
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (!driver || !driver->getTextureManager())
        return;
    video::STextureDesc desc;
    desc.Type = video::ETT_2D;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Size = {N, N};
    desc.Depth = 1;
    desc.HasMipmaps = true;
    desc.IsRenderTarget = false;
    char name[48];
    // The size in the name keeps the 64 and 128 maps apart in the texture manager; two surfaces of
    // equal size would ask for the same name.
    std::snprintf(name, sizeof name, "GeneratedWaterNormals-%u", static_cast<unsigned>(N));
    m_texture = driver->getTextureManager()->addTexture(name, desc, false);
}

template <int Log2N>
void Water<Log2N>::Update(int milliseconds)
{
    // The clock advances on every call, but only phase 0 reads it, so a split update shows the
    // time of its first half.
    m_time += float(milliseconds) / 5000.0f;
    if (!m_split || m_phase == 0)
        m_generator->Update(m_time, 0);
    if (!m_split || m_phase == 1) {
        m_generator->Update(m_time, 1);
        UpdateTexture();
        if (!m_split)
            return;
    }
    m_phase = (m_phase + 1) % 2;
}

template <int Log2N>
void Water<Log2N>::UpdateTexture()
{
    if (!m_texture)
        return;
    auto* base = static_cast<unsigned char*>(m_texture->map(video::EBMA_WRITE));
    if (!base)
        return;
    const std::uint32_t pitch = m_texture->getPitch(0);
    float const* h = m_generator->GetReal();
    // Maps -1 to 0, 0 to 127 and 1 to 254.
    auto byte = [](float v) { return static_cast<unsigned char>(int(v * 127.5f) + 127); };
    for (int i = 0; i < N; ++i) {
        // Rows are stepped by the texture's pitch, which may be larger than 4 * N bytes.
        unsigned char* row = base + static_cast<std::size_t>(i) * pitch;
        for (int j = 0; j < N; ++j) {
            const float dx = h[i * N + j] - h[i * N + (j + 1) % N];
            const float dy = h[i * N + j] - h[((i + 1) % N) * N + j];
            // Scales (dx, dy, 1) to unit length. With dx = 1 and dy = 0, s is about 0.707 and the
            // texel is 217, 127, 217, 255.
            const float s = 1.0f / std::sqrt(1.0f + dx * dx + dy * dy);
            const unsigned char texel[4] = {byte(dx * s), byte(dy * s), byte(s), 255};
            std::memcpy(row + 4 * j, texel, 4);
        }
    }
    m_texture->unmap();
    // Only the top level was written, so the smaller levels must be rebuilt from it each time.
    m_texture->generateMipmaps();
}

// The member definitions live in this source file, so another size needs its own line here and in
// the header.
template class Water<6>;
template class Water<7>;
