/*
 * Drives the level load through the in-game state, one stage at focus gain and one per update
 * until it reports the end. OnFinished then either lets the machine go on, has the HUD offer the
 * start, or calls StartLevel itself. m_loaded stops further stages, and m_ready is what the
 * machine waits for.
 */
#include "App/LoadingState.h"

#include "App/Application.h"
#include "App/GameplayState.h"
#include "App/IMenuManager.h"

#include "lumora/video/driver/IVideoDriver.h"

void LoadingState::FocusGain()
{
    m_loaded = false;
    m_ready = false;
    GameplayState* gameplay = GameplayState::s_instance;
    if (!gameplay)
        return;
    gameplay->StartLoadWorld();
    if (gameplay->LoadWorld())
        OnFinished();
}

void LoadingState::Update(int dt)
{
    GameplayState* gameplay = GameplayState::s_instance;
    if (!m_loaded && gameplay && gameplay->LoadWorld())
        OnFinished();
    if (m_loaded)
        if (IMenuManager* menus = IMenuManager::s_instance)
            menus->Update(dt);
    if (Application* app = Application::s_instance)
        if (lumora::video::IVideoDriver* driver = app->GetDriver())
            driver->restoreShadowState();
}

void LoadingState::OnFinished()
{
    m_loaded = true;
    GameplayState* gameplay = GameplayState::s_instance;
    int chapter = -1;
    int section = -1;
    if (gameplay)
        gameplay->GetIndexesForWorld(gameplay->m_worldToLoad, chapter, section);
    // A level that failed to load offers no start: the machine goes on at once and the quit
    // result takes it back to the menus.
    if (gameplay && gameplay->LoadFailed()) {
        m_ready = true;
        return;
    }
    // With chapter 3 and quit result -1 the HUD offers the start and m_ready stays false; with
    // quit result 2, or chapter -1, control falls through to StartLevel.
    if (gameplay && chapter >= 0 && gameplay->m_quitResult != 2) {
        gameplay->AllowStartNextLevel();
        return;
    }
    StartLevel();
}

void LoadingState::StartLevel()
{
    // A repeated call stops here, so the ambient music starts once per load.
    if (!m_loaded || m_ready)
        return;
    m_ready = true;
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->StartAmbientMusic();
}

void LoadingState::FocusLost()
{
    if (Application::s_instance)
        Application::s_instance->ResetTouchScreen();
    GameplayState* gameplay = GameplayState::s_instance;
    if (!gameplay)
        return;
    gameplay->HideLoading();
    // Other quit results keep the world loaded for the state that follows.
    if (gameplay->m_quitResult == 0 || gameplay->m_quitResult == 4) {
        gameplay->UnloadWorld();
        m_loaded = false;
        m_ready = false;
    }
}
