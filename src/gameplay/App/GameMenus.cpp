/*
 * Loads movies through the menu manager it owns and publishes itself as the shared menu instance.
 * The first object made takes the pointer, and only that object clears it again.
 */
#include "App/GameMenus.h"

GameMenus::GameMenus() : m_manager(&m_environment)
{
    if (!s_instance)
        s_instance = this;
}

GameMenus::~GameMenus()
{
    if (s_instance == this)
        s_instance = nullptr;
}

bool GameMenus::LoadSWF(int id, bool unloadOthers, bool textBuffering, bool keepAspect)
{
    int const loaded = m_manager.LoadSWF(id, unloadOthers, textBuffering, keepAspect);
    vecta::RuzoDA* player = m_manager.GetRoot(loaded);
    return player && player->getRoot();
}

void GameMenus::ForceTexturesToVRAM()
{
    m_manager.ForceTexturesToVRAM(MenuManager::kCurrentMovie);
}
