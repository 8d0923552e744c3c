/*
 * Loads the main movie in one update and then forces its textures into video memory. Without a
 * menu manager it still finishes, so the machine is not held up.
 */
#include "App/PreloadingState.h"

#include "App/Application.h"
#include "App/IMenuManager.h"

void PreloadingState::FocusGain()
{
    m_finished = false;
    if (Application::s_instance)
        Application::s_instance->SetDrawMenus(false);
}

void PreloadingState::FocusLost()
{
    if (Application::s_instance)
        Application::s_instance->SetDrawMenus(true);
}

void PreloadingState::Update(int)
{
    if (m_finished)
        return;
    if (IMenuManager* menus = IMenuManager::s_instance) {
        menus->LoadSWF(IMenuManager::kMainMovie, true, true, true);
        menus->ForceTexturesToVRAM();
    }
    // Set whatever LoadSWF answered, so a failed load is not repeated during this stay.
    m_finished = true;
}

bool PreloadingState::GetClearColor(lumora::video::SColor& colour)
{
    colour = lumora::video::SColor(0xFFFFFFFF);
    return true;
}
