/*
 * Hands out water textures either from a timed loop of loaded frames or from surfaces computed on
 * demand. In the computed mode, asking for a texture marks its surface as pending and the next
 * Update steps it and clears the mark. In low quality the request does not mark it, so the low
 * surface is stepped by the first Update and then stays still.
 */
#include "Effects/WaterManager.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cstdio>

using namespace lumora;

WaterManager::WaterManager(scene::CSceneManager* manager, bool high, bool split, bool pregenerated)
    : m_sceneManager(manager), m_single(!high), m_pregenerated(pregenerated)
{
    if (!pregenerated) {
        m_low = std::make_unique<Water<6>>(manager, split);
        if (high)
            m_high = std::make_unique<Water<7>>(manager, split);
        return;
    }
    m_frameCount = high ? 64 : 16;
    // One loop lasts 64 * 55 = 3520 ms in high quality and 16 * 75 = 1200 ms otherwise. The larger
    // count equals the size of m_frames and must not exceed it.
    m_frameTime = high ? 55 : 75;
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    for (int i = 0; i < m_frameCount && textures; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, high ? "generated_water_high_%u_tga" : "generated_water_%u_tga",
                      static_cast<unsigned>(i));
        m_frames[static_cast<std::size_t>(i)] = textures->getTexture(name, nullptr);
    }
}

WaterManager::~WaterManager()
{
    // Only loaded frames are removed here; computed surfaces remove their own textures when their
    // unique pointers are destroyed. Both use the scene manager, which must still exist.
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    for (auto& frame : m_frames)
        if (frame && textures)
            textures->removeTexture(frame);
}

video::ITexture* WaterManager::GetPregenTexture() const
{
    if (m_frameCount <= 0)
        return nullptr;
    // At 3600 ms in high quality, 3600 / 55 = 65, and 65 % 64 selects frame 1. The result is null
    // if that frame's texture was not obtained.
    return m_frames[static_cast<std::size_t>((m_time / m_frameTime) % m_frameCount)].get();
}

video::ITexture* WaterManager::GetLowTexture()
{
    if (m_pregenerated)
        return GetPregenTexture();
    // With m_single set this clears the initial mark, so the first Update has to come before the
    // first request.
    m_lowPending = !m_single;
    return m_low ? m_low->GetTexture() : nullptr;
}

video::ITexture* WaterManager::GetHighTexture()
{
    if (m_pregenerated)
        return GetPregenTexture();
    // Without a high surface the request counts as one for the low texture, including its effect
    // on the pending mark.
    if (!m_high)
        return GetLowTexture();
    m_highPending = !m_single;
    return m_high->GetTexture();
}

void WaterManager::Update(int milliseconds)
{
    if (m_pregenerated) {
        m_time += milliseconds;
        return;
    }
    if (m_high && m_highPending) {
        m_high->Update(milliseconds);
        if (m_single)
            m_high->Update(milliseconds);
        m_highPending = false;
    }
    if (m_low && m_lowPending) {
        m_low->Update(milliseconds);
        // Two steps in a row complete both halves of a split update, so the texture is filled
        // within this call.
        if (m_single)
            m_low->Update(milliseconds);
        m_lowPending = false;
    }
}
