// The natives' services that read the campaign and the application: the gameplay state's
// chapter table, the resource table's names, the application's screen size and the level's
// hint.
#include "Natives/GameNativeServices.h"

#include "App/Application.h"
#include "Data/FileManager.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"

namespace {

// Shared bounds check for GetSectionCount and GetChapterLabel. With three chapters, 0 to 2 give an
// entry, while -1, 3 or a missing gameplay state give null. The result points into the gameplay
// state's own table, so use it at once instead of keeping it.
Gameplay::Chapter const* ChapterAt(int chapter)
{
    if (!Gameplay::s_instance || chapter < 0 || chapter >= static_cast<int>(Gameplay::s_instance->Chapters().size()))
        return nullptr;
    // The cast to an unsigned index relies on the test above: a negative chapter would turn into a
    // huge index here.
    return &Gameplay::s_instance->Chapters()[static_cast<std::size_t>(chapter)];
}

} // namespace

int GameNativeServices::GetChapterCount()
{
    return Gameplay::s_instance ? static_cast<int>(Gameplay::s_instance->Chapters().size()) : 0;
}

int GameNativeServices::GetSectionCount(int chapter)
{
    Gameplay::Chapter const* c = ChapterAt(chapter);
    return c ? static_cast<int>(c->worldIds.size()) : 0;
}

std::string GameNativeServices::GetChapterLabel(int chapter)
{
    Gameplay::Chapter const* c = ChapterAt(chapter);
    return c ? c->name : std::string();
}

// -1 stands for "no gameplay state"; the chapter itself is not checked here but handed on as it
// came.
int GameNativeServices::GetNameOfChapter(int chapter)
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetNameOfChapter(chapter) : -1;
}

int GameNativeServices::GetSubNameOfChapter(int chapter)
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetSubNameOfChapter(chapter) : -1;
}

bool GameNativeServices::GetIndexesForWorld(int worldId, int& chapter, int& section)
{
    if (Gameplay::s_instance)
        return Gameplay::s_instance->GetIndexesForWorld(worldId, chapter, section);
    return NativeServices::GetIndexesForWorld(worldId, chapter, section);
}

int GameNativeServices::GetResourceCount()
{
    return FileManager::s_mgr ? FileManager::s_mgr->_GetNumMappings() : 0;
}

// The id is held against the same count that GetResourceCount reports, so a loop from 0 to count -
// 1 stays in range; any other id gives null.
char const* GameNativeServices::GetResourceName(int id)
{
    if (!FileManager::s_mgr || id < 0 || id >= FileManager::s_mgr->_GetNumMappings())
        return nullptr;
    return FileManager::s_mgr->_GetName(id);
}

int GameNativeServices::GetScreenWidth()
{
    return Application::s_instance ? Application::s_instance->GetScreenWidth() : NativeServices::GetScreenWidth();
}

int GameNativeServices::GetScreenHeight()
{
    return Application::s_instance ? Application::s_instance->GetScreenHeight() : NativeServices::GetScreenHeight();
}

// True means that a HUD was there to take the call, not that a hint was showing.
bool GameNativeServices::HideHudHint()
{
    Hud* hud = LevelHud();
    if (!hud)
        return false;
    hud->HideHint();
    return true;
}
