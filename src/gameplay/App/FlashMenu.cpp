#include "App/FlashMenu.h"

#include "App/Structs.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuManager.h"

FlashMenu::FlashMenu(StateAutomat& machine, Structs::FlashMenu const& record)
    : GameState(machine, record)
    , m_frontEnd(std::make_unique<FrontEndMenus>(record.mainMenuMovieId, record.multiplayerMovieId))
{
}

FlashMenu::~FlashMenu() = default;

void FlashMenu::FocusGain()
{
    if (MenuManager::s_instance)
        m_frontEnd->FocusGain();
}

void FlashMenu::FocusLost()
{
    if (MenuManager::s_instance)
        m_frontEnd->FocusLost();
    m_background.Unload();
}

void FlashMenu::Update(int ms)
{
    if (MenuManager::s_instance)
        m_frontEnd->Update(ms);
    // Turned off, the scene stays loaded (not animated, not drawn) until the menus go.
    if (m_frontEnd->Is3DEnabled()) {
        m_background.Load(m_frontEnd->IsPostEffectEnabled());
        m_background.Update(ms);
    }
}

void FlashMenu::Draw3D(int)
{
    if (m_frontEnd->Is3DEnabled())
        m_background.Draw();
}

bool FlashMenu::GetClearColor(lumora::video::SColor& colour)
{
    colour = lumora::video::SColor(0);
    return true;
}

bool FlashMenu::ShouldRender()
{
    // Data without the scene would otherwise leave the screen undrawn for good.
    return !m_frontEnd->Is3DEnabled() || m_background.IsLoaded() || m_background.HasFailed();
}

bool FlashMenu::HavePopped() const
{
    // Without a loaded menu movie there is nothing to pop: the menus' own flag decides.
    MenuManager* mm = MenuManager::s_instance;
    MenuManager::MenuInfo* info = mm ? mm->GetMenuInfo(MenuManager::kCurrentMovie) : nullptr;
    if (m_popped || !info || info->m_menus.empty())
        return m_popped;
    return m_frontEnd->HavePopped();
}

int FlashMenu::GetMainMenuMovieId() const
{
    return static_cast<Structs::FlashMenu const*>(m_record)->mainMenuMovieId;
}

int FlashMenu::GetMultiplayerMovieId() const
{
    return static_cast<Structs::FlashMenu const*>(m_record)->multiplayerMovieId;
}
