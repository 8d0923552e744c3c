// The briefing while a level loads: its background image under the loading screen, cropped to
// the screen's aspect, its voice once the screen has been up a while, and its music.
#include "InGame/Gameplay.h"

#include "App/Application.h"
#include "Core/Sys.h"
#include "Data/FileManager.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"
#include "World/LevelData/WorldDescriptor.h"

#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

namespace {

// Draws a level's briefing image while the HUD's loading screen is up and plays the briefing's
// voice and music. Setting an image id only records it; the draw call loads the texture when it
// first needs it, and drops image and id once the loading screen has gone. The voice id comes from
// the world descriptor, so the voice needs that descriptor to exist first. Sound calls do nothing
// without a sound manager.
constexpr int kBriefingMusic = 5293;
// The sounds' source parameter of the briefing's voice and music.
constexpr int kBriefingSoundSource = 8;

void PlayBriefing(SoundManager& sounds, int id, bool loop)
{
    sounds.PlayEx(id, nullptr, loop, 1.0f, 1.0f, 0, false, nullptr, kBriefingSoundSource, -1.0f, -1.0f);
}

} // namespace

// Passing -1 releases the current image without choosing another. Setting the id already held
// returns early, so a loaded texture is kept.
void Gameplay::SetBriefingBackground(int id)
{
    if (id == m_briefingBackground)
        return;
    if (m_briefingTexture) {
        // The texture manager is asked to remove the texture while this object still holds its
        // reference; the pointer is cleared only afterwards.
        if (lumora::video::IVideoDriver* driver = m_briefingTexture->getDriver())
            if (lumora::video::CTextureManager* textures = driver->getTextureManager())
                textures->removeTexture(m_briefingTexture);
        m_briefingTexture = nullptr;
    }
    m_briefingBackground = id;
}

void Gameplay::DrawBriefingBackground(bool external)
{
    (void)external; // no second display on this platform: the main viewport it is
    if (m_briefingBackground == -1 || !m_hud)
        return;
    if (!m_hud->IsLoadingScreenVisible()) {
        // This also resets the id to -1, so later draws return at the first check until a new
        // image is set.
        SetBriefingBackground(-1);
        return;
    }
    Application* app = Application::s_instance;
    lumora::video::IVideoDriver* driver = app && !app->IsNullDriver() ? app->GetDriver() : nullptr;
    if (!driver || !driver->getTextureManager())
        return;
    // The screen constants serve only when no render target is bound.
    lumora::core::dimension2d<int> target{Application::kScreenWidth, Application::kScreenHeight};
    if (driver->getCurrentRenderTarget())
        target = driver->getCurrentRenderTarget()->getSize();
    if (!m_briefingTexture) {
        FileManager const* files = FileManager::s_mgr;
        int const id = m_briefingBackground;
        // An id outside the file mappings draws nothing but is kept, so the next draw tests it
        // again.
        if (!files || id < 0 || id >= files->_GetNumMappings())
            return;
        m_briefingTexture = driver->getTextureManager()->getTexture(files->_GetDvdName(id), nullptr);
        if (!m_briefingTexture) {
            // Logged once: the id stays, the texture stays missing.
            sys::println("Gameplay: briefing background %s not loaded", files->_GetDvdName(id));
            // With the id cleared, later draws stop at the first check instead of retrying the
            // load every frame.
            m_briefingBackground = -1;
            return;
        }
        // Filters are chosen once, at load: a 1024-wide texture on a 1024-wide target gets
        // nearest, on a 1280-wide one linear.
        bool const nearest = static_cast<int>(m_briefingTexture->getSize().Width) == target.Width;
        m_briefingTexture->setMinFilter(nearest ? lumora::video::ETFT_NEAREST : lumora::video::ETFT_LINEAR_MIPMAP_LINEAR);
        m_briefingTexture->setMagFilter(nearest ? lumora::video::ETFT_NEAREST : lumora::video::ETFT_LINEAR);
    }
    auto const size = m_briefingTexture->getSize();
    // Computed on each draw, so the crop follows a change of target size.
    BriefingCrop const crop = ComputeBriefingCrop(static_cast<int>(size.Width), static_cast<int>(size.Height),
                                                  target.Width, target.Height);
    driver->beginScene2D();
    lumora::video::C2DDriver::draw2DImage(driver, m_briefingTexture, {0, 0, target.Width, target.Height},
                                          {crop.left, crop.top, crop.right, crop.bottom}, nullptr, nullptr, false);
    driver->endScene2D();
}

bool Gameplay::IsLoadingScreenVisible() const
{
    return m_hud && m_hud->IsLoadingScreenVisible();
}

void Gameplay::StartBriefingSound()
{
    SoundManager* sounds = SoundManager::s_instance;
    if (!sounds || !m_worldDescriptor || m_worldDescriptor->briefingSound == -1)
        return;
    sounds->LoadSound(m_worldDescriptor->briefingSound, false);
    PlayBriefing(*sounds, m_worldDescriptor->briefingSound, false);
    // Clearing the descriptor's id is what makes the voice play once: a second call returns at the
    // check above.
    m_worldDescriptor->briefingSound = -1;
}

void Gameplay::StartBriefingMusic()
{
    SoundManager* sounds = SoundManager::s_instance;
    if (!sounds || m_briefingMusicStarted)
        return;
    PlayBriefing(*sounds, kBriefingMusic, true);
    m_briefingMusicStarted = true;
}

// The music's started flag stays set here, so StartBriefingMusic won't start it again until that
// flag is cleared.
void Gameplay::StopBriefing()
{
    SoundManager* sounds = SoundManager::s_instance;
    if (!sounds)
        return;
    if (m_briefingSoundId != -1)
        sounds->Stop(m_briefingSoundId, 0);
    sounds->Stop(kBriefingMusic, 500);
}
