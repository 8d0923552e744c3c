/*
 * Keeps the loaded menu movies by id, each with its player, menus and fitting data, and drives
 * them frame by frame. LoadSWF builds a record and registers a menu for each menu clip it finds;
 * Update then advances the players and feeds them touches, and Draw fits and renders them. The
 * stack methods pick a movie through Select and leave the stack itself to its player. For a second
 * screen, marked clips are sorted into lists, changed by a visibility pass, and put back by
 * RestoreTVElements. The class also serves the player as host for textures, fonts and log text.
 */
#include "Menus/MenuManager.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuAssetNames.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuFitting.h"

#include "Core/Sys.h"
#include "Data/StringMgr.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "vecta/Library.h"
#include "vecta/core/Log.h"
#include "vecta/display/Root.h"
#include "vecta/render/EngineTexture.h"
#include "vecta/script/Player.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cstring>

MenuManager* MenuManager::s_instance = nullptr;

namespace {

// Stands in when the constructor is given no environment, so m_environment can be used without a
// null test.
MenuEnvironment g_inertEnvironment;
std::vector<int> g_expectedPositions;
int g_buttonDisplacement = 0;

vecta::Root::ScaleMode ScaleModeOf(int mode)
{
    return mode == 2 ? vecta::Root::kFit : vecta::Root::kExact;
}

} // namespace

// An environment passed in is not owned and must stay alive while the manager is used.
// m_dualScreen is sampled here through m_environment, so the class must declare m_environment
// first.
MenuManager::MenuManager(MenuEnvironment* environment)
    : m_environment(environment ? environment : &g_inertEnvironment)
    , m_designWidth(MenuBase::s_isIpadRes ? 1024 : 960)
    , m_designHeight(MenuBase::s_isIpadRes ? 768 : 640)
    , m_dualScreen(m_environment->HasExternalDisplay())
{
    s_instance = this;
}

MenuManager::~MenuManager()
{
    // Unloading comes first, while s_instance still points here, so code that runs as the menus
    // are destroyed can still reach the manager.
    UnloadSWF();
    s_instance = nullptr;
}

std::vector<int> const& MenuManager::GetExpectedPositions()
{
    return g_expectedPositions;
}

int MenuManager::GetButtonDisplacement()
{
    return g_buttonDisplacement;
}

// Resolves an id to records: kAllMovies gives the whole map, kCurrentMovie the movie in
// m_currentId, any other value that one movie. Unknown ids give an empty result, so callers that
// loop over it do nothing. The pointers are borrowed and hold only until UnloadSWF.
std::vector<std::pair<int, MenuManager::MenuInfo*>> MenuManager::Select(int id, bool liveOnly)
{
    std::vector<std::pair<int, MenuInfo*>> out;
    auto take = [&](int key, MenuInfo* info) {
        if (info && info->m_zirazuZI && (!liveOnly || info->IsLive()))
            out.emplace_back(key, info);
    };
    if (id == kAllMovies) {
        for (auto& [key, info] : m_menuInfos)
            take(key, info.get());
    } else {
        auto it = m_menuInfos.find(id == kCurrentMovie ? m_currentId : id);
        if (it != m_menuInfos.end())
            take(it->first, it->second.get());
    }
    return out;
}

int MenuManager::LoadSWF(int id, bool unloadOthers, bool textBuffering, bool keepAspect)
{
    int const screenWidth = m_environment->GetDriverScreenWidth();
    // A movie already in the map only becomes current again; the other arguments are ignored, so
    // its keepAspect stays as it was first loaded.
    if (m_menuInfos.count(id)) {
        m_currentId = id;
        return id;
    }
    if (unloadOthers)
        UnloadSWF();
    // Set after UnloadSWF, which resets it to -1, and before EnableTextBuffering, which works on
    // the current movie.
    m_currentId = id;

    vecta::InitializationParameters parameters;
    parameters.videoDriver = m_environment->GetVideoDriver();
    parameters.hostInterface = this;
    bool const small = screenWidth < 512;
    parameters.glyphCacheWidth = small ? 512 : 1024;
    parameters.glyphCacheHeight = 512;
    parameters.glyphScale = small ? 0.5f : 1.0f;
    parameters.bitmapGlyphCacheWidth = 0;
    parameters.bitmapGlyphCacheHeight = 0;
    vecta::initialize(parameters);

    auto record = std::make_unique<MenuInfo>();
    record->m_zirazuZI = std::make_unique<vecta::RuzoDA>();
    record->m_keepAspect = keepAspect;
    MenuInfo& info = *record;
    // The record goes into the map before the movie loads because EnableTextBuffering and
    // RegisterMenu look it up there. The reference stays valid, as the map holds a pointer to the
    // record.
    m_menuInfos[id] = std::move(record);
    vecta::RuzoDA& player = *info.m_zirazuZI;

    // A missing path or a failed load is logged and the record stays, so the returned id does not
    // prove that the movie loaded.
    char const* path = m_environment->GetResourcePath(id);
    if (!path)
        vecta::logError("menu movie %d has no resource path\n", id);
    else if (!player.load(path))
        vecta::logError("menu movie %d (%s) does not load\n", id, path);
    player.setInputBehavior(kMenuInputBehavior);
    EnableTextBuffering(textBuffering);

    vecta::array<vecta::CharacterHandle> clips;
    player.findCharacters(clips, player.getRootHandle(), "menu_", 0);
    for (vecta::CharacterHandle& clip : clips) {
        auto* menu = new MenuBase(clip.getName().c_str());
        RegisterMenu(menu, kAllMovies);
        // Every clip found here is in a live movie, so this does not happen; a menu nobody
        // holds would leak.
        if (!menu->IsRegistered())
            delete menu;
    }
    player.findCharacters(clips, player.getRootHandle(), "flush_text", 0);
    // Drawing such a clip runs FlushTextCallback, so text buffered up to that point goes out
    // before whatever is drawn after it.
    for (vecta::CharacterHandle& clip : clips)
        clip.registerDisplayCallback(FlushTextCallback, nullptr);
    CollectSpecialClips(info);
    if (m_dualScreen)
        OnEnterDualScreen();
    return id;
}

void MenuManager::UnloadSWF()
{
    while (!m_menuInfos.empty()) {
        auto it = m_menuInfos.begin();
        MenuInfo& info = *it->second;
        // The order matters: menus are deleted while their player still exists, then the player
        // goes, then the record that held both.
        for (MenuBase* menu : info.m_menus)
            delete menu;
        info.m_menus.clear();
        info.m_zirazuZI.reset();
        m_menuInfos.erase(it);
    }
    // The library is shut down only after the last player is gone; the test covers an unload with
    // nothing loaded, as from the destructor.
    if (vecta::isInitialized())
        vecta::finalize();
    m_currentId = -1;
    m_dualScreenListsBuilt = false;
}

// Hands the menu to the first selected live movie that has a clip of its name. The result is read
// back through IsRegistered: true means the record now owns the menu and UnloadSWF deletes it,
// false that it still belongs to the caller. A null menu is ignored.
void MenuManager::RegisterMenu(MenuBase* menu, int id)
{
    if (!menu)
        return;
    for (auto& [key, info] : Select(id, true)) {
        if (!info->m_zirazuZI->find(menu->getName().c_str(), vecta::CharacterHandle()).isValid())
            continue;
        info->m_menus.push_back(menu);
        info->m_zirazuZI->registerState(menu, nullptr);
        menu->SetRegistered(true);
        return;
    }
    menu->SetRegistered(false);
}

MenuManager::MenuInfo* MenuManager::GetMenuInfo(int id)
{
    auto it = m_menuInfos.find(id == kCurrentMovie ? m_currentId : id);
    return it == m_menuInfos.end() ? nullptr : it->second.get();
}

vecta::RuzoDA* MenuManager::GetRoot(int id)
{
    MenuInfo* info = GetMenuInfo(id);
    return info ? info->m_zirazuZI.get() : nullptr;
}

void MenuManager::ForceTexturesToVRAM(int id)
{
    if (vecta::RuzoDA* root = GetRoot(id))
        root->forceTexturesToVRAM(false);
}

// Makes the movie current and active but leaves the others as they are; SetActiveMenu is the one
// that also fades the rest.
void MenuManager::SetTopMenu(int id)
{
    auto it = m_menuInfos.find(id == kCurrentMovie ? m_currentId : id);
    if (it == m_menuInfos.end())
        return;
    it->second->m_active = true;
    m_currentId = it->first;
}

void MenuManager::SetMenuActive(bool active, int id)
{
    if (MenuInfo* info = GetMenuInfo(id)) {
        info->m_active = active;
        info->m_fadeTime = active ? 0 : kFadeTime;
    }
}

void MenuManager::SetActiveMenu(int id)
{
    if (!m_menuInfos.count(id))
        return;
    m_currentId = id;
    // Every other movie is given a full fade again, including one that had already faded out.
    for (auto& [key, info] : m_menuInfos) {
        info->m_active = key == id;
        info->m_fadeTime = key == id ? 0 : kFadeTime;
    }
}

void MenuManager::Update(int dt)
{
    std::vector<MenuTouch> touches;
    for (auto& [key, record] : m_menuInfos) {
        MenuInfo& info = *record;
        if (!info.IsLive() || !info.m_zirazuZI)
            continue;
        if (!info.m_active) {
            // With 100 left and steps of 33 the value goes 67, 34, 1 and then 0; the movie still
            // advances on the first three of those frames.
            info.m_fadeTime = std::max(info.m_fadeTime - dt, 0);
            // The movie whose fade ends takes the rest of this frame's update with it.
            if (info.m_fadeTime == 0)
                return;
        }
        info.m_zirazuZI->update(dt, false);
        if (info.m_touchEnabled) {
            touches.clear();
            m_environment->GetTouches(touches);
            int const sw = m_environment->GetScreenWidth();
            int const sh = m_environment->GetScreenHeight();
            // Touches arrive in logical screen units and are scaled to the viewport: on a
            // 1024-wide screen with a 2048-wide viewport, x 100 becomes 200. A screen size of zero
            // falls back to a factor of 1.
            float const sx = sw > 0 ? static_cast<float>(m_environment->GetViewportWidth()) / static_cast<float>(sw) : 1.0f;
            float const sy = sh > 0 ? static_cast<float>(m_environment->GetViewportHeight()) / static_cast<float>(sh) : 1.0f;
            // The player gets one cursor, so the last touch in the list wins; with no touch the
            // cursor keeps its former position and pressed state.
            for (MenuTouch const& t : touches) {
                info.m_cursor.x = t.x * sx;
                info.m_cursor.y = t.y * sy;
                info.m_cursor.pressed = t.pressed;
            }
            info.m_zirazuZI->updateCursor(info.m_cursor, 0);
        }
        // Counts the time since the last push or pop made here, which set it back to 0.
        info.m_stackTime += dt;
    }
}

void MenuManager::HideAll()
{
    for (auto& [key, info] : m_menuInfos) {
        for (MenuBase* menu : info->m_menus) {
            if (menu->IsVisible())
                menu->SetVisible(false);
        }
    }
}

bool MenuManager::HasVisibleMenu(int id)
{
    for (auto& [key, info] : Select(id, true)) {
        for (MenuBase* menu : info->m_menus) {
            if (menu->IsVisible())
                return true;
        }
    }
    return false;
}

MenuBase* MenuManager::GetMenuByName(char const* name, int id)
{
    if (!name)
        return nullptr;
    for (auto& [key, info] : Select(id, true)) {
        for (MenuBase* menu : info->m_menus) {
            if (std::strcmp(menu->getName().c_str(), name) == 0)
                return menu;
        }
    }
    return nullptr;
}

int MenuManager::GetRootMenuIdByChildName(char const* name)
{
    if (!name)
        return -1;
    for (auto& [key, info] : m_menuInfos) {
        for (MenuBase* menu : info->m_menus) {
            if (std::strcmp(menu->getName().c_str(), name) == 0)
                return key;
        }
    }
    return -1;
}

void MenuManager::SetTouchEventEnable(bool enable, int id)
{
    for (auto& [key, info] : Select(id, true))
        info->m_touchEnabled = enable;
}

void MenuManager::EnableTextBuffering(bool enable)
{
    for (auto& [key, info] : Select(kCurrentMovie, true))
        info->m_zirazuZI->setTextBufferingEnabled(enable);
}

void MenuManager::ProcessLocalization()
{
    for (auto& [key, info] : m_menuInfos) {
        for (MenuBase* menu : info->m_menus)
            menu->ProcessLocalization();
    }
}

// Stacks.

void MenuManager::PushMenuByName(char const* name)
{
    PushMenu(GetMenuByName(name, kAllMovies), kAllMovies);
}

void MenuManager::PushMenu(MenuBase* menu, int id)
{
    if (!menu)
        return;
    for (auto& [key, info] : Select(id, true)) {
        vecta::RuzoDA& player = *info->m_zirazuZI;
        if (!player.getState(menu->getName().c_str()))
            continue;
        vecta::RuzoDA::State* old = player.getCurrentState();
        // The old top's clip must be taken before the push, because the transition needs the clip
        // that loses its place; an empty stack gives an empty handle.
        vecta::CharacterHandle oldClip = old ? old->getCharacter() : vecta::CharacterHandle();
        player.pushMenu(menu->getName().c_str());
        info->m_stackTime = 0;
        MenuBase::PlayTransition(player, oldClip);
        return;
    }
}

// Pops one menu at most: movies where PopWithTransition reports false are passed over and the
// first success ends the search.
void MenuManager::PopMenu(int id)
{
    for (auto& [key, info] : Select(id, true)) {
        vecta::RuzoDA& player = *info->m_zirazuZI;
        if (!MenuBase::PopWithTransition(player))
            continue;
        info->m_stackTime = 0;
        return;
    }
}

// Empties the stack of each selected movie but plays a single transition per movie, for the clip
// that was on top at the start.
void MenuManager::PopAllMenu(int id)
{
    for (auto& [key, info] : Select(id, true)) {
        vecta::RuzoDA& player = *info->m_zirazuZI;
        vecta::RuzoDA::State* first = player.getCurrentState();
        vecta::CharacterHandle taken = first ? first->getCharacter() : vecta::CharacterHandle();
        while (player.getStackSize() >= 1)
            player.popMenu();
        info->m_stackTime = 0;
        MenuBase::PlayTransition(player, taken);
    }
}

// Empties the stacks without a transition, so the clips have to be hidden by hand. They are
// gathered before popAll, after which the stack can no longer name them.
void MenuManager::PopAllMenuAtOnce(int id)
{
    for (auto& [key, info] : Select(id, true)) {
        vecta::RuzoDA& player = *info->m_zirazuZI;
        std::vector<vecta::CharacterHandle> clips;
        for (int i = 0; i < player.getStackSize(); ++i)
            clips.push_back(player.getStackState(i)->getCharacter());
        player.popAll();
        for (vecta::CharacterHandle& clip : clips)
            clip.setVisible(false);
        info->m_stackTime = 0;
    }
}

MenuBase* MenuManager::GetMenuStackTop(int id)
{
    for (auto& [key, info] : Select(id, true)) {
        // The cast relies on the player's states being MenuBase objects, which is what
        // RegisterMenu registers.
        if (vecta::RuzoDA::State* top = info->m_zirazuZI->getCurrentState())
            return static_cast<MenuBase*>(top);
    }
    return nullptr;
}

bool MenuManager::IsMenuInStack(MenuBase* menu, int id)
{
    // Only the first selected movie is asked, even for kAllMovies.
    auto movies = Select(id, true);
    return !movies.empty() && movies.front().second->m_zirazuZI->isStateInStack(menu);
}

// Text and variables.

void MenuManager::SetText(char const* path, char const* text, vecta::CharacterHandle const& parent, bool, int id)
{
    MenuInfo* info = GetMenuInfo(id);
    if (!info || !info->m_zirazuZI || !path)
        return;
    vecta::CharacterHandle clip = info->m_zirazuZI->find(path, parent.isValid() ? parent : vecta::CharacterHandle());
    // The text is set as HTML, so markup characters in it are interpreted; a null text empties the
    // clip.
    if (clip.isValid())
        clip.setHtml(FormatUnicodeText(text).c_str());
}

vecta::String MenuManager::FormatUnicodeText(char const* text)
{
    return vecta::String(text ? text : "").formatUnicodeText('|');
}

void MenuManager::SetGlobalVariable(char const* name, vecta::ASValue const& value, int id)
{
    for (auto& [key, info] : Select(id, true))
        ClipMember::Set(info->m_zirazuZI->getRootHandle(), name, value);
}

// Without the movie the result is the number 0, which looks the same as a variable holding 0.
vecta::ASValue MenuManager::GetGlobalVariable(char const* name, int id)
{
    MenuInfo* info = GetMenuInfo(id);
    if (!info || !info->m_zirazuZI)
        return vecta::ASValue(0);
    return ClipMember::Get(info->m_zirazuZI->getRootHandle(), name);
}

void MenuManager::PlayAnim(char const* path, char const* label, int id)
{
    for (auto& [key, info] : Select(id, true)) {
        vecta::CharacterHandle clip = info->m_zirazuZI->find(path, vecta::CharacterHandle());
        if (!clip.isValid())
            continue;
        clip.setVisible(true);
        clip.gotoAndPlay(label);
        return;
    }
}

void MenuManager::FlushTextCallback(vecta::RenderState& state, void*)
{
    if (!state.character || !state.character->getPlayer())
        return;
    if (vecta::Root* root = state.character->getPlayer()->getRoot())
        root->flushBufferedText();
}

// Host.

vnf::IOStream* MenuManager::getFile(char const* path, char const* mode)
{
    return vecta::HostInterface::getFile(path, mode);
}

vecta::smart_ptr<vecta::HostTexture> MenuManager::getTexture(char const* name, vecta::Size&)
{
    lumora::video::IVideoDriver* driver = m_environment->GetVideoDriver();
    if (!name || !driver || !driver->getTextureManager())
        return {};
    if (MenuAssetNames::IsAvatar(name)) {
        MenuEnvironment::Texture avatar = m_environment->GetAvatarTexture(name);
        if (!avatar)
            return {};
        return vecta::smart_ptr<vecta::HostTexture>(vecta::create<vecta::EngineTexture>(avatar));
    }
    std::string const textureName =
        MenuAssetNames::TextureName(name, m_environment->GetDriverScreenWidth() < 512);
    if (textureName.empty())
        return {};
    // Driver option 1 is off only while the textures load. It is put back before the test for a
    // missing texture, so both returns below leave the driver as it was; a return added in between
    // would not.
    bool const option = driver->getOption(1);
    driver->setOption(1, false);
    lumora::video::CTextureManager& textures = *driver->getTextureManager();
    boost::intrusive_ptr<lumora::video::ITexture> texture = textures.getTexture(textureName.c_str(), nullptr);
    if (texture) {
        std::string const alphaName = MenuAssetNames::AlphaName(textureName);
        if (m_environment->GetResourceId(alphaName.c_str()) != -1) {
            if (auto alpha = textures.getTexture(alphaName.c_str(), nullptr))
                texture->setAlphaTexture(alpha, 0);
        }
    }
    driver->setOption(1, option);
    if (!texture)
        return {};
    return vecta::smart_ptr<vecta::HostTexture>(vecta::create<vecta::EngineTexture>(texture));
}

bool MenuManager::getFont(vecta::FontDescriptor const& font, vecta::FontInfos& infos)
{
    // The font name becomes a key, the key a resource id, and the language picks the final
    // resource, with language 0 when there are no string tables. Without a path infos.path is left
    // alone, yet the result is still true.
    std::string const key = MenuAssetNames::FontKey(font.name.c_str());
    StringMgr* strings = m_environment->GetStrings();
    int const language = strings ? strings->getCurrentLanguage() : 0;
    int const resource = MenuAssetNames::FontResource(m_environment->GetResourceId(key.c_str()), language);
    if (char const* path = m_environment->GetResourcePath(resource))
        infos.path = path;
    infos.loadIntoMemory = false;
    return true;
}

void MenuManager::logMessage(bool isError, char const* text)
{
    // The player's chatter is dropped; its errors (a movie that does not load, a corrupt tag)
    // reach the game's console so that a failure is not silent.
    if (!isError || !text)
        return;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '\n')
        --n;
    sys::print("flash: %.*s", static_cast<int>(n), text);
}

// Drawing and fitting.

void MenuManager::CollectSpecialClips(MenuInfo& info)
{
    vecta::RuzoDA& player = *info.m_zirazuZI;
    vecta::CharacterHandle const root = player.getRootHandle();
    vecta::array<vecta::CharacterHandle> found;
    auto append = [&](std::vector<vecta::CharacterHandle>& to, char const* name) {
        player.findCharacters(found, root, name, vecta::ZirazuZI::kExactName);
        for (vecta::CharacterHandle& c : found)
            to.push_back(c);
    };
    info.m_stretchElements.clear();
    info.m_tvBorder = player.find("tvBorder", vecta::CharacterHandle());
    info.m_anchoredElements.clear();
    g_expectedPositions.clear();
    g_expectedPositions.shrink_to_fit();
    append(info.m_stretchElements, "BG");
    append(info.m_stretchElements, "hub_bg");
    append(info.m_stretchElements, "hub_blackborder");
    append(info.m_anchoredElements, "mc_koreanRating");
    append(info.m_stretchElements, "NewsFeed");
    // Must be known before the positions below are worked out. It is taken from the viewport at
    // load time, so a later size change does not alter the stored positions.
    g_buttonDisplacement =
        MenuFitting::ButtonDisplacement(m_environment->GetViewportWidth(), m_environment->GetViewportHeight());
    append(info.m_anchoredElements, "btn_back");
    // The clips gathered so far move outward to the left: at 1024 x 600 the displacement is 66, so
    // an _x of 100 is stored as 34.
    for (vecta::CharacterHandle& c : info.m_anchoredElements) {
        double x = 0;
        if (!ClipMember::GetNumber(c, "_x", x))
            continue;
        // Clips directly under this menu start from 474 whatever their own _x; with a displacement
        // of 66 the stored position is 408.
        if (c.getParent().isValid() && c.getParent().getName() == "menu_preferedPlaylist")
            x = 474;
        g_expectedPositions.push_back(vnf::SaturateCast<int>(x) - g_buttonDisplacement);
    }
    std::size_t const first = g_expectedPositions.size();
    // These move to the right instead, so 850 becomes 916 with a displacement of 66.
    append(info.m_anchoredElements, "btn_showFriends");
    for (std::size_t i = first; i < info.m_anchoredElements.size(); ++i) {
        double x = 0;
        if (ClipMember::GetNumber(info.m_anchoredElements[i], "_x", x))
            g_expectedPositions.push_back(vnf::SaturateCast<int>(x) + g_buttonDisplacement);
    }
    append(info.m_stretchElements, "MultiMessages");
}

void MenuManager::Draw(int x, int y, int w, int h, bool tvOut)
{
    MenuFitting::Fit const fit = MenuFitting::FitViewport(
        m_environment->GetViewportWidth(), m_environment->GetViewportHeight(), m_environment->GetScaleX(),
        m_environment->GetScaleY(), m_designWidth, m_designHeight);
    std::vector<MenuInfo*> order;
    for (auto& [key, info] : m_menuInfos)
        order.push_back(info.get());
    // What is drawn last lies on top, so reversing changes which movie covers the others on the
    // tablet while the second display has a picture of its own.
    if (!tvOut && m_environment->HasExternalDisplay() && !m_environment->IsDualScreenMirrored())
        std::reverse(order.begin(), order.end());
    for (MenuInfo* info : order) {
        if (!info->m_zirazuZI)
            continue;
        vecta::RuzoDA& player = *info->m_zirazuZI;
        info->m_tvBorder.setVisible(tvOut);
        // Applied only on a viewport wider in aspect than the design. At 1024 x 600 with a 960 x
        // 640 design the stretch is about 1.138, so _xscale becomes about 113.8.
        if (!tvOut && fit.stretch > 1.0f) {
            for (vecta::CharacterHandle& c : info->m_stretchElements)
                ClipMember::Set(c, "_xscale", vecta::ASValue(static_cast<double>(fit.stretch * 100.0f)));
            for (std::size_t i = 0; i < info->m_anchoredElements.size() && i < g_expectedPositions.size(); ++i) {
                double current = 0;
                // Written only when it moved: the read is every frame, the write is not.
                if (ClipMember::GetNumber(info->m_anchoredElements[i], "_x", current) &&
                    vnf::SaturateCast<int>(current) != g_expectedPositions[i])
                    ClipMember::Set(info->m_anchoredElements[i], "_x", vecta::ASValue(g_expectedPositions[i]));
            }
        }
        // Menus are drawn as the movie lays them out, whatever way the device is held.
        player.setOrientation(0);
        // Only the tablet pass is remembered, so that RestoreViewports can bring it back after a
        // TV pass has changed the player's viewport.
        if (!tvOut) {
            info->m_viewportWidth = w;
            info->m_viewportHeight = h;
            info->m_boundsY = 0;
            info->m_boundsWidth = info->m_keepAspect ? w : 960;
            info->m_boundsHeight = info->m_keepAspect ? h : 640;
        }
        player.setViewport(x, y, w, h);
        MenuFitting::BoundsInput in;
        in.x = x;
        in.y = y;
        in.w = w;
        in.h = h;
        in.keepAspect = info->m_keepAspect;
        in.ipadResolution = MenuBase::s_isIpadRes;
        in.tvOut = tvOut;
        in.marginPercent = m_tvMarginPercent;
        in.fit = fit;
        in.displayRatio = player.getDisplayRatio(1024, 768);
        in.screenHeight = m_environment->GetDriverScreenHeight();
        MenuFitting::Bounds const b = MenuFitting::DisplayBounds(in);
        if (in.keepAspect && in.ipadResolution && !tvOut) {
            info->m_boundsY = b.y;
            info->m_boundsHeight = b.height;
        }
        player.setBounds(b.x, b.y, b.width, b.height, ScaleModeOf(b.mode));
        player.render(0);
    }
}

void MenuManager::RestoreViewports()
{
    for (auto& [key, info] : m_menuInfos) {
        if (!info->m_zirazuZI)
            continue;
        info->m_zirazuZI->setViewport(0, 0, info->m_viewportWidth, info->m_viewportHeight);
        info->m_zirazuZI->setBounds(0, info->m_boundsY, info->m_boundsWidth, info->m_boundsHeight,
                                    info->m_keepAspect ? vecta::Root::kFit : vecta::Root::kExact);
    }
}

// Dual screen and TV out.

void MenuManager::SetDualScreenVisibilityForLoadedMenus()
{
    // The lists are kept in the records and built once; UnloadSWF clears the flag because the
    // lists go with the records.
    if (!m_dualScreenListsBuilt) {
        for (auto& [key, info] : m_menuInfos) {
            if (info->m_zirazuZI)
                SetDualScreenVisibilityLists(*info, info->m_zirazuZI->getRootHandle(), 0);
        }
    }
    m_dualScreenListsBuilt = true;
}

// Looks two levels deep: the root's children at depth 0 and their children at depth 1. A clip
// without a DualScreen number is still searched for children that have one.
void MenuManager::SetDualScreenVisibilityLists(MenuInfo& info, vecta::CharacterHandle const& clip, int depth)
{
    vecta::array<vecta::CharacterHandle> children;
    clip.getChildren(children);
    for (vecta::CharacterHandle& child : children) {
        double placement = 0;
        if (ClipMember::GetNumber(child, "DualScreen", placement)) {
            TVCharacter tv;
            tv.m_handle = child;
            tv.m_depth = depth;
            switch (vnf::SaturateCast<int>(placement)) {
            // A clip for the TV alone goes into both lists: shown in the TV pass and hidden in the
            // tablet pass.
            case kTvOnly:
                info.m_tvCharacters.push_back(tv);
                info.m_mainScreenHidden.push_back(child);
                break;
            case kTvToo:
                info.m_tvCharacters.push_back(tv);
                break;
            case kTabletShown:
                info.m_mainScreenShown.push_back(child);
                break;
            case kTabletHidden:
                info.m_mainScreenHidden.push_back(child);
                break;
            default:
                break;
            }
        }
        if (depth < 1)
            SetDualScreenVisibilityLists(info, child, depth + 1);
    }
}

// Each old visibility is saved before it is changed. RestoreTVElements has to run between two
// passes: it replays the entries in order, so a second save of the same clip would bring back the
// changed value.
void MenuManager::SetVisibilityMainScreen()
{
    for (auto& [key, info] : m_menuInfos) {
        for (vecta::CharacterHandle& c : info->m_mainScreenHidden) {
            info->m_savedVisibility.emplace_back(c, c.isVisible());
            c.setVisible(false);
        }
        for (vecta::CharacterHandle& c : info->m_mainScreenShown) {
            info->m_savedVisibility.emplace_back(c, c.isVisible());
            c.setVisible(true);
        }
    }
}

// Hides two levels below the clip, saving each visibility first. Clips that were already hidden
// are also listed, so SetVisibilityTV can hide them again after showing the TV clips.
void MenuManager::SetVisibilityToFalse(MenuInfo& info, vecta::CharacterHandle const& clip, int depth)
{
    vecta::array<vecta::CharacterHandle> children;
    clip.getChildren(children);
    for (vecta::CharacterHandle& child : children) {
        bool const visible = child.isVisible();
        info.m_savedVisibility.emplace_back(child, visible);
        if (!visible)
            info.m_hiddenBeforeTV.push_back(child);
        child.setVisible(false);
        if (depth < 1)
            SetVisibilityToFalse(info, child, depth + 1);
    }
}

// Hides the upper two levels of each movie, then shows the marked clips, stores their layout and
// adapts it to the TV viewport. Run twice without RestoreTVElements in between, it would store the
// adapted layout as the original one.
void MenuManager::SetVisibilityTV()
{
    for (auto& [key, info] : m_menuInfos) {
        if (info->m_zirazuZI)
            SetVisibilityToFalse(*info, info->m_zirazuZI->getRootHandle(), 0);
    }
    float const sw = static_cast<float>(m_environment->GetDriverScreenWidth());
    float const sh = static_cast<float>(m_environment->GetDriverScreenHeight());
    int const vw = m_environment->GetViewportWidth();
    int const vh = m_environment->GetViewportHeight();
    m_tvLayoutApplied = true;
    for (auto& [key, info] : m_menuInfos) {
        bool ratioKnown = false;
        int extra = 0;
        for (TVCharacter& tv : info->m_tvCharacters) {
            vecta::CharacterHandle& clip = tv.m_handle;
            clip.setVisible(true);
            // The hiding pass above reached this clip's children as well; for a clip at depth 1 it
            // stopped short of them.
            if (tv.m_depth == 0) {
                vecta::array<vecta::CharacterHandle> children;
                clip.getChildren(children);
                for (vecta::CharacterHandle& child : children)
                    child.setVisible(true);
            }
            vecta::Point const p = clip.getPosition();
            tv.m_x = p.x;
            tv.m_y = p.y;
            tv.m_xscale = ClipMember::Get(clip, "_xscale");
            tv.m_yscale = ClipMember::Get(clip, "_yscale");
            bool const keep = ClipMember::Get(clip, "keepScaleRatio").toBool();
            double percentX = 0;
            if (info->m_keepAspect) {
                if (keep && info->m_zirazuZI) {
                    if (!ratioKnown) {
                        float const r = info->m_zirazuZI->getDisplayRatio(static_cast<int>(sw), static_cast<int>(sh));
                        extra = (r > 0.0f ? vnf::SaturateCast<int>(sh / r) : static_cast<int>(sh)) - static_cast<int>(sh);
                        ratioKnown = true;
                    }
                    int const margin = m_tvMarginPercent;
                    // The axis with the larger factor is reduced so that the clip keeps its
                    // proportions. At 1920 x 1080 with a margin of 2 percent and no extra height
                    // the factors are 1844 / 960 = 1.92 and 1038 / 640 = 1.62, so an _xscale of
                    // 100 becomes about 84.
                    float const pw = static_cast<float>(vw - 2 * (vw * margin / 100)) / 960.0f;
                    float const qh = static_cast<float>(vh - 2 * (vh * margin / 100)) / static_cast<float>(640 - extra);
                    if (pw < qh)
                        ClipMember::Set(clip, "_yscale", vecta::ASValue(tv.m_yscale.toNumber() * pw / qh));
                    else
                        ClipMember::Set(clip, "_xscale", vecta::ASValue(tv.m_xscale.toNumber() * qh / pw));
                }
            } else if (ClipMember::GetNumber(clip, "dualScreenScalePercentX", percentX)) {
                ClipMember::Set(clip, "_xscale", vecta::ASValue(vnf::SaturateCast<int>(percentX)));
                ClipMember::Set(clip, "_yscale",
                                vecta::ASValue(vnf::SaturateCast<int>(ClipMember::Get(clip, "dualScreenScalePercentY").toNumber())));
                float const W = static_cast<float>(m_environment->GetExternalDisplayWidth());
                float const H = static_cast<float>(m_environment->GetExternalDisplayHeight());
                // Positions are in twips, 20 to a pixel. A dualScreenX of 100 for a 1920-wide
                // display and a 960-wide viewport gives 100 * 960 / 1920 * 20 = 1000. With no
                // display size the position stays as it was.
                if (W > 0 && H > 0) {
                    float const dx = static_cast<float>(ClipMember::Get(clip, "dualScreenX").toNumber());
                    float const dy = static_cast<float>(ClipMember::Get(clip, "dualScreenY").toNumber());
                    clip.setPosition(vecta::Point{dx * static_cast<float>(vw) / W * 20.0f, dy * static_cast<float>(vh) / H * 20.0f});
                }
            } else if (sw > 0 && sh > 0) {
                // Position and scale follow the ratio of viewport to driver screen. From 1024 x
                // 600 to 1920 x 1080 a scale of 100 becomes 187.5 by 180, and keepScaleRatio takes
                // the smaller, 180, for both.
                clip.setPosition(vecta::Point{static_cast<float>(vw) * tv.m_x / sw, static_cast<float>(vh) * tv.m_y / sh});
                double xs = static_cast<double>(vw) * tv.m_xscale.toNumber() / sw;
                double ys = static_cast<double>(vh) * tv.m_yscale.toNumber() / sh;
                if (keep)
                    xs = ys = std::min(xs, ys);
                ClipMember::Set(clip, "_xscale", vecta::ASValue(xs));
                ClipMember::Set(clip, "_yscale", vecta::ASValue(ys));
            }
            // The parent of a clip at depth 1 was itself hidden by the pass above and would keep
            // the clip from showing.
            clip.getParent().setVisible(true);
        }
        // Done last, so that a clip the movie itself had hidden stays hidden even when the loop
        // above showed it.
        for (vecta::CharacterHandle& c : info->m_hiddenBeforeTV)
            c.setVisible(false);
    }
}

void MenuManager::RestoreTVElements()
{
    for (auto& [key, info] : m_menuInfos) {
        for (auto& [clip, visible] : info->m_savedVisibility)
            clip.setVisible(visible);
        info->m_savedVisibility.clear();
        info->m_hiddenBeforeTV.clear();
    }
    // After a tablet pass alone no layout was stored for the TV clips, so only the visibility is
    // put back.
    if (!m_tvLayoutApplied)
        return;
    for (auto& [key, info] : m_menuInfos) {
        for (TVCharacter& tv : info->m_tvCharacters) {
            tv.m_handle.setPosition(vecta::Point{tv.m_x, tv.m_y});
            ClipMember::Set(tv.m_handle, "_xscale", tv.m_xscale);
            ClipMember::Set(tv.m_handle, "_yscale", tv.m_yscale);
        }
    }
    m_tvLayoutApplied = false;
}
