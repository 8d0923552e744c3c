/*
 * Gives the menu screens their shared behaviour: show and hide animations, pointer focus,
 * localised and glyph texts, error boxes, room lists and player statistics. The movie stack's
 * notifications arrive here, and most operations look up named clips below the screen's own clip
 * and write members, frames or HTML text into them. Game data comes through the menu manager's
 * environment, which is absent when no manager exists, so the methods check for it before use.
 * Disconnecting and clearing room data are requested through static flags, shared by the screens,
 * and carried out at the next update.
 */
#include "Menus/MenuBase.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuCommands.h"
#include "Menus/MenuErrorBox.h"
#include "Menus/MenuMultiplayerCommands.h"
#include "Menus/MenuRoomList.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuText.h"
#include "Natives/NativeTable.h"

#include "Data/GameSettings.h"
#include "Data/Language.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "Profiles/RanksMP.h"

#include "vecta/core/Log.h"
#include "online/OnlineCodes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Selects which pair of timeline labels ShowLabel and HideLabel return, for all screens at once.
bool MenuBase::s_isIpadRes = false;
char const* const MenuBase::ShowIphone = "show";
char const* const MenuBase::ShowIpad = "Show_Ipad";
char const* const MenuBase::HideIphone = "hide";
char const* const MenuBase::HideIpad = "Hide_Ipad";
// Requests raised while an error or a quit is being handled and served by Update. Being static,
// they are met by whichever screen updates next, not necessarily the one that raised them.
bool MenuBase::s_needOnlineDisconnect = false;
bool MenuBase::s_needClearRoomData = false;
int MenuBase::s_timer = 0;
int MenuBase::s_counter = 0;
int MenuBase::s_subMenuState = 0;

namespace {

// A result other than null also proves that the manager exists, which lets callers use s_instance
// without testing it again.
MenuEnvironment* Environment()
{
    return MenuManager::s_instance ? &MenuManager::s_instance->GetEnvironment() : nullptr;
}

// The screen's characters below (and with) its clip; named ones only when asked.
vecta::array<vecta::CharacterHandle> Collect(MenuBase const& menu, bool namedOnly)
{
    // Stays empty for a screen without an owner, so the loops over the result simply do nothing.
    vecta::array<vecta::CharacterHandle> out;
    if (vecta::RuzoDA* owner = menu.getOwner())
        owner->findCharacters(out, menu.getCharacter(), nullptr, namedOnly ? vecta::ZirazuZI::kNamedOnly : 0);
    return out;
}

} // namespace

// Every screen brings the natives all movies may call.
MenuBase::MenuBase(char const* name) : State(name)
{
    RegisterNatives(kNativeSetCommon);
}

void MenuBase::PlayTransition(vecta::RuzoDA& player, vecta::CharacterHandle const& left)
{
    // The handle is copied because the parameter is const and gotoAndPlay is called on a
    // modifiable one.
    if (left.isValid())
        vecta::CharacterHandle(left).gotoAndPlay(HideLabel());
    if (vecta::RuzoDA::State* top = player.getCurrentState())
        top->getCharacter().gotoAndPlay(ShowLabel());
}

bool MenuBase::PopWithTransition(vecta::RuzoDA& player)
{
    vecta::RuzoDA::State* top = player.getCurrentState();
    if (!top)
        return false;
    // Taken before the pop: afterwards the player's current state is the screen underneath, and
    // the one that left could no longer be reached for its hide animation.
    vecta::CharacterHandle left = top->getCharacter();
    player.popMenu();
    PlayTransition(player, left);
    return true;
}

MenuBase::~MenuBase() = default;

// Ignored while the screen is unregistered or paused; the request is dropped, not kept for
// Unpause. The clip is made visible before its show animation starts.
void MenuBase::Show()
{
    if (!m_registered || m_paused)
        return;
    SetVisible(true);
    getCharacter().gotoAndPlay(ShowLabel());
    setStatus(kShown);
}

// Only starts the hide animation and marks the screen as hiding. The clip's visible flag is left
// alone, since clearing it here would cut the animation off.
void MenuBase::Hide()
{
    if (!m_registered || m_paused)
        return;
    setStatus(kHiding);
    getCharacter().gotoAndPlay(HideLabel());
}

void MenuBase::SetVisible(bool visible)
{
    if (m_registered)
        getCharacter().setVisible(visible);
}

bool MenuBase::IsVisible() const
{
    return getCharacter().isVisible();
}

// Stops the clip's timeline and makes Show and Hide do nothing until Unpause. A second call
// changes nothing, so pauses do not nest: one Unpause ends them.
void MenuBase::Pause()
{
    if (m_paused)
        return;
    m_paused = true;
    getCharacter().stop();
}

void MenuBase::Unpause()
{
    if (!m_paused)
        return;
    m_paused = false;
    getCharacter().play();
}

// Before the glyphs are preloaded, the confirmation box gets the question that fits the command it
// is about to confirm. The movie keeps that command in its "commandToExecute" member;
// "RestartLevel", for example, shows string 327985. A command outside the list leaves the box's
// text as it was.
void MenuBase::GotFocus()
{
    if (!m_registered)
        return;
    if (getName() == "menu_ConfirmBox") {
        vecta::ASValue command = ClipMember::Get(getCharacter(), "commandToExecute");
        MenuEnvironment* env = Environment();
        StringMgr* strings = env ? env->GetStrings() : nullptr;
        // A valid string manager implies an environment and therefore a menu manager, so
        // s_instance can be dereferenced in the loop.
        if (command.isString() && strings) {
            static struct {
                char const* command;
                int stringId;
            } const kQuestions[] = {{"RestartCheckPoint", 327987}, {"RestartLevel", 327985}, {"QuitToMenu", 327983}};
            for (auto const& q : kQuestions) {
                if (std::strcmp(command.toCStr(), q.command) == 0)
                    MenuManager::s_instance->SetText("confirmationBox.lbltxt.lbl", strings->GetString(q.stringId),
                                                     getCharacter(), false, MenuManager::kCurrentMovie);
            }
        }
    }
    PreloadGlyphs();
}

// A roll-over counts only while the pointer is pressed, so merely hovering over a button is
// refused; other event types pass.
bool MenuBase::CanHandleEvent(vecta::ZirazuZI::Event& event)
{
    if (event.type == vecta::ZirazuZI::kRollOver)
        return event.cursor.pressed;
    return true;
}

// Moves the focus along with a dragging pointer: the clip dragged onto takes it, and dragging out
// clears it. Players set to plain Flash input are left to handle focus themselves.
void MenuBase::OnEvent(vecta::ZirazuZI::Event& event)
{
    vecta::RuzoDA* owner = getOwner();
    if (!owner || (owner->getInputBehavior() & vecta::ZirazuZI::kPlainFlash))
        return;
    if (event.type == vecta::ZirazuZI::kDragOver && event.cursor.pressed)
        owner->setFocus(vecta::CharacterHandle(event.character), 0);
    else if (event.type == vecta::ZirazuZI::kDragOut)
        owner->resetFocus(0);
}

// Pending requests are served before the owner is checked, so they run even for a screen that
// belongs to no player. Both handlers are virtual and lower their own flag; an override that
// leaves it up would be called again at every update.
void MenuBase::Update()
{
    if (s_needOnlineDisconnect)
        DisconnectOnline();
    if (s_needClearRoomData)
        ClearRoomData();
    vecta::RuzoDA* owner = getOwner();
    if (!owner)
        return;
    // The movies may not keep the credit buttons enabled while this screen is on top.
    for (char const* name : {"btn_addOfflineCredits", "btn_addOnlineCredits"})
        ClipMember::Set(owner->find(name, getCharacter()), "enabled", vecta::ASValue(false));
}

// Writes only when the member already reads as a number, so a screen whose movie does not declare
// it gains no stray member. The value read serves as the test and is otherwise unused.
void MenuBase::SetIntVarInCurrMenu(char const* member, int value)
{
    double current = 0;
    if (ClipMember::GetNumber(getCharacter(), member, current))
        ClipMember::Set(getCharacter(), member, vecta::ASValue(value));
}

// The path is resolved from this screen's clip, and the text is replaced only where the clip
// already has a string "text" member.
void MenuBase::SetStrVarInCurrMenu(char const* path, char const* text)
{
    vecta::RuzoDA* owner = getOwner();
    if (!owner)
        return;
    vecta::CharacterHandle clip = owner->find(path, getCharacter());
    if (clip.isValid() && ClipMember::Get(clip, "text").isString())
        ClipMember::Set(clip, "text", vecta::ASValue(text));
}

// Turns a null argument into an empty string, so actions can compare it directly. Commands
// starting with "MP" come back from the dispatcher through OnMultiplayerFSCommand.
void MenuBase::OnFSCommand(char const* command, char const* argument)
{
    MenuCommands::Dispatch(*this, command, argument ? argument : "");
}

void MenuBase::OnMultiplayerFSCommand(char const* command, char const* argument)
{
    MenuMultiplayerCommands::Dispatch(*this, command, argument);
}

// Replaces the text of each named clip that carries an "ID" member. A numeric ID is converted to a
// string id, while a string ID is looked up by name in the "str_Menu" table. Clips without an ID,
// and IDs that yield no string, keep their present text.
void MenuBase::ProcessLocalization()
{
    MenuEnvironment* env = Environment();
    StringMgr* strings = env ? env->GetStrings() : nullptr;
    if (!strings)
        return;
    int const table = strings->GetTableIndex("str_Menu");
    GameSettings* settings = env->GetSettings();
    // The language in the settings takes precedence; the string manager's current one is used only
    // when there are no settings.
    int const language = settings ? settings->m_language : strings->getCurrentLanguage();
    for (vecta::CharacterHandle& c : Collect(*this, true)) {
        vecta::ASValue id = ClipMember::Get(c, "ID");
        if (id.isUndefined())
            continue;
        char const* text = nullptr;
        if (id.isNumber())
            text = strings->GetString(MenuText::StringIdOf(id.toNumber()));
        else
            text = strings->GetString(table, id.isString() ? id.toCStr() : "");
        if (!text)
            continue;
        c.setHtml(MenuText::LocalisedHtml(text, language).c_str());
    }
}

// Works in two passes over the clips that have a non-empty "glyph" member. The first, with save
// true, stores each text and puts the glyph text in its place; the second puts the stored texts
// back. Restore takes no key, so texts are matched to fields by order alone: the same clips must
// be visited in the same order in both passes.
void MenuBase::InitDynamicText(SavedTextBuffer& buffer, bool save)
{
    for (vecta::CharacterHandle& c : Collect(*this, true)) {
        vecta::ASValue glyph = ClipMember::Get(c, "glyph");
        if (!glyph.isString() || !*glyph.toCStr())
            continue;
        std::string const base = glyph.toCStr();
        if (save) {
            // A field whose text no longer fits keeps its text through both passes.
            if (!buffer.Save(c.getText().c_str())) {
                vecta::logError("menu %s: saved texts exceed %d bytes\n", getName().c_str(),
                                static_cast<int>(SavedTextBuffer::kSize));
                continue;
            }
            CacheGlyphs(c, base.c_str(), nullptr);
        } else if (char const* text = buffer.Restore()) {
            // Null means there is no text to put back for this field, which then keeps what it
            // shows.
            c.setHtml(text);
        }
    }
}

// Does nothing with the null driver or for a screen without an owner.
void MenuBase::PreloadGlyphs()
{
    MenuEnvironment* env = Environment();
    if (!env || env->IsNullDriver() || !getOwner())
        return;
    getOwner()->preloadGlyphs(getCharacter());
}

// Empties unnamed characters too, unlike the localisation and glyph passes, which visit only named
// ones.
void MenuBase::UnsetTexts()
{
    for (vecta::CharacterHandle& c : Collect(*this, false))
        c.setHtml("");
}

// The other glyph overloads end here. When the resource cannot be read the error is logged and the
// field keeps its text.
void MenuBase::CacheGlyphs(vecta::CharacterHandle field, int resourceId, char const* format)
{
    MenuEnvironment* env = Environment();
    std::vector<char> bytes;
    if (!env || !env->ReadResource(resourceId, bytes)) {
        vecta::logError("glyph text %d is missing\n", resourceId);
        return;
    }
    field.setHtml(MenuText::GlyphHtml(bytes, format).c_str());
}

// Builds the resource name from the base name and the current language, taking language 0 when
// there is no string manager. A negative id means the resource does not exist, and the field is
// left untouched.
void MenuBase::CacheGlyphs(vecta::CharacterHandle field, char const* base, char const* format)
{
    MenuEnvironment* env = Environment();
    StringMgr* strings = env ? env->GetStrings() : nullptr;
    if (!env)
        return;
    std::string const name = MenuText::GlyphResourceName(base, strings ? strings->getCurrentLanguage() : 0);
    int const id = env->GetResourceId(name.c_str());
    if (id < 0) {
        vecta::logError("glyph text %s is not in the resources\n", name.c_str());
        return;
    }
    CacheGlyphs(field, id, format);
}

// Outside a level there is no level name and nothing changes. Otherwise the level and the name
// form a base name, which then goes through the same choice of language as other glyph texts.
void MenuBase::CacheLevelSpecificGlyphs(vecta::CharacterHandle field, char const* name, char const* format)
{
    MenuEnvironment* env = Environment();
    char const* level = env ? env->GetCurrentLevelName() : nullptr;
    if (!level)
        return;
    CacheGlyphs(field, MenuText::LevelGlyphBase(level, name).c_str(), format);
}

// Being static, it can be called without a screen at hand: it searches all movies for the box that
// suits the code, puts it on top and then fills it. When the box is not found, the code is logged
// and nothing is pushed.
void MenuBase::ShowErrorBox(int code)
{
    MenuManager* mm = MenuManager::s_instance;
    if (!mm)
        return;
    bool const notice = online::OnlineError::IsNotice(code);
    MenuBase* box = mm->GetMenuByName(notice ? "menu_multiplayermessagebox" : "menu_multiplayererrormessagebox",
                                      MenuManager::kAllMovies);
    if (!box) {
        vecta::logError("no box for multiplayer error %d\n", code);
        return;
    }
    mm->PushMenu(box, MenuManager::kAllMovies);
    box->DisplayError(code);
}

// Ends automatic matching and the sounds, then writes the message and the code into the box. The
// code's table entry supplies both the message and the clean-up, which is only requested here and
// performed by a later Update.
void MenuBase::DisplayError(int code)
{
    MenuEnvironment* env = Environment();
    vecta::RuzoDA* owner = getOwner();
    if (!env || !owner)
        return;
    env->CancelAutoMatch();
    env->StopAllSounds();
    vecta::CharacterHandle message = owner->find("lbl_message", getCharacter());
    // The movie may have faded the message out.
    owner->find("lbl_message", vecta::CharacterHandle()).setAlpha(1.0f);
    MenuErrorBox::Entry const entry = MenuErrorBox::Lookup(code);
    StringMgr* strings = env->GetStrings();
    // Without a string manager the message is blank, but the code number is still shown and the
    // clean-up still requested.
    char const* text = strings ? strings->GetString(entry.messageId) : "";
    if (entry.followUp == MenuErrorBox::kDisconnect)
        s_needOnlineDisconnect = true;
    else if (entry.followUp == MenuErrorBox::kClearRoom)
        s_needClearRoomData = true;
    // The environment was obtained through the manager, so the manager exists here.
    MenuManager& mm = *MenuManager::s_instance;
    if (message.isValid())
        mm.SetText("tf", text, message, false, MenuManager::kCurrentMovie);
    // The longest 32-bit value, "-2147483648", takes 12 bytes with its terminator.
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "%i", code);
    vecta::CharacterHandle bg = owner->find("bg", getCharacter());
    vecta::CharacterHandle codeClip = bg.isValid() ? owner->find("general_Error_Code", bg) : vecta::CharacterHandle();
    if (codeClip.isValid())
        mm.SetText("errorCode_lbl", codeText, codeClip, false, MenuManager::kCurrentMovie);
    // Cleared last, once the code has been shown and its clean-up requested.
    env->ClearOnlineErrorCode();
}

// The slot passes through two levels of visibility. A valid room shows its information clip and
// name, while an invalid one shows "lbl_message" instead. The map, mode, aim, regeneration, player
// count and rank clips appear only when the settings also name a known map. A valid room without
// settings, such as "Alpha01", therefore shows its name with these details hidden.
void MenuBase::ShowRoom(char const* prefix, vecta::CharacterHandle const& parent, int index, char const* name,
                        MultiplayerMatchSettings const* settings, int players, bool valid, bool bluetoothHost)
{
    vecta::RuzoDA* owner = getOwner();
    MenuEnvironment* env = Environment();
    std::string const slot = MenuRoomList::SlotName(prefix, index);
    if (!owner || !env || slot.empty())
        return;
    vecta::CharacterHandle room = owner->find(slot.c_str(), parent);
    // Stored as the text "true" or "false", not as a boolean value.
    ClipMember::Set(room, "validServer", vecta::ASValue(valid ? "true" : "false"));
    vecta::CharacterHandle info = room.isValid() ? owner->find("mc_serverInfos", room) : vecta::CharacterHandle();
    info.setVisible(valid);
    if (room.isValid())
        owner->find("lbl_message", room).setVisible(!valid);
    StringMgr* strings = env->GetStrings();
    int const language = strings ? strings->getCurrentLanguage() : LANGUAGE_EN;
    owner->find((slot + ".lbl").c_str(), parent).setHtml(MenuRoomList::RoomLabel(name, language).c_str());
    if (room.isValid())
        owner->find("mc_bluetoothhost", room).setVisible(bluetoothHost);
    // Missing settings give -1, the same value that marks a world without a map index.
    int const map = settings ? MultiplayerMatchSettings::WorldIdToMapIndex(settings->GetWorldId()) : -1;
    bool const shown = valid && info.isValid() && map != -1;
    // Keeps an invalid parent from reaching find, where it stands for a search that is not tied to
    // a clip and could match something outside this room.
    auto child = [&](char const* name, vecta::CharacterHandle const& under) {
        return under.isValid() ? owner->find(name, under) : vecta::CharacterHandle();
    };
    vecta::CharacterHandle logo = child("mc_mapLogo", info);
    vecta::CharacterHandle mode = child("mc_gametype", info);
    vecta::CharacterHandle aim = child("aimAssist", info);
    vecta::CharacterHandle regen = child("regen", info);
    vecta::CharacterHandle count = child("lbl_nbplayers", room);
    vecta::CharacterHandle ranks = child("ranks", room);
    // Set in both directions, because the slot may still show the details of the room it held
    // before.
    for (vecta::CharacterHandle* c : {&logo, &mode, &aim, &regen, &count, &ranks})
        c->setVisible(shown);
    // From here on settings cannot be null, since null settings give map -1 and so shown is false.
    if (!shown)
        return;
    info.setVisible(true);
    logo.gotoAndStop(MenuRoomList::MapLogoFrame(map));
    // Frame 0 stands for automatic lock on, frame 1 for off.
    aim.gotoAndStop(settings->GetAutoLock() ? 0 : 1);
    regen.gotoAndStop(0);
    // A game mode without a label leaves the mode clip on its present frame.
    if (char const* label = MenuRoomList::GameModeLabel(settings->GetGameMode()))
        mode.gotoAndStop(label);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", players, settings->GetMaxPlayers());
    MenuManager::s_instance->SetText("lbl_nbplayers", text, room, false, MenuManager::kCurrentMovie);
    // Read as a signed byte: a stored 255 becomes -1 and not 255.
    int const rank = static_cast<std::int8_t>(settings->GetRank());
    ranks.gotoAndStop(rank);
    std::snprintf(text, sizeof text, "%d", rank);
    MenuManager::s_instance->SetText("number", text, ranks, false, MenuManager::kCurrentMovie);
}

// The flag is lowered even when there is no environment, so the request is not tried again at each
// update. It is lowered after the call, which also discards a request raised during it.
void MenuBase::DisconnectOnline()
{
    if (MenuEnvironment* env = Environment())
        env->DisconnectOnline();
    s_needOnlineDisconnect = false;
}

// Follows the same order as DisconnectOnline: act first, then lower the flag in any case.
void MenuBase::ClearRoomData()
{
    if (MenuEnvironment* env = Environment())
        env->ClearRoomData();
    s_needClearRoomData = false;
}

// Here the environment decides whether more rooms exist; the page index plays no part. The flag is
// written only if the search clip already holds it as a boolean.
void MenuBase::UpdateLobbyNavigationVariable()
{
    vecta::RuzoDA* owner = getOwner();
    MenuEnvironment* env = Environment();
    vecta::CharacterHandle search = owner ? owner->find("menu_multiplayersearch", getCharacter()) : vecta::CharacterHandle();
    if (env && ClipMember::Get(search, "isMoreRoomsAvailable").isBool())
        ClipMember::Set(search, "isMoreRoomsAvailable", vecta::ASValue(env->LobbyIsMoreRoomsAvailable()));
}

// Fills slots 0 to 9 from the linked devices starting at ten times the page number, so page 2
// begins with device 20. The list path is looked up without a parent clip, which makes it
// independent of the screen this is called on.
void MenuBase::UpdateServerList(char const* listPath, int page, char const* prefix)
{
    MenuEnvironment* env = Environment();
    vecta::RuzoDA* owner = getOwner();
    if (!env || !owner)
        return;
    vecta::CharacterHandle list = owner->find(listPath, vecta::CharacterHandle());
    int slot = 0;
    GameSettings* settings = env->GetSettings();
    if (settings && settings->m_alpha01Server) {
        ShowRoom(prefix, list, 0, "Alpha01", nullptr, 0, true, false);
        // The entry above occupies slot 0, so the devices start at slot 1.
        slot = 1;
    }
    int const count = env->GetLinkDeviceCount();
    // The device index and the slot advance separately: a device whose details cannot be read is
    // skipped without using up a slot, which leaves no gap in the list.
    for (int d = 10 * page; d < count && slot <= 9 && d < 10 * page + 10; ++d) {
        std::string name;
        MultiplayerMatchSettings host;
        if (!env->GetLinkDevice(d, name, host))
            continue;
        int const players = host.GetPlayerCount();
        // A host that reports no players is displayed with 1.
        ShowRoom(prefix, list, slot, name.c_str(), &host, players == 0 ? 1 : players, true, false);
        ++slot;
    }
    // The remaining slots are marked invalid, otherwise they would go on showing rooms from an
    // earlier page or a longer list.
    for (; slot <= 9; ++slot)
        ShowRoom(prefix, list, slot, "", nullptr, 0, false, false);
}

// Uses the screen's own page index, so SetPageIndex must be called before this for the flag to
// match the page on display.
void MenuBase::UpdateNavigationVariable(int deviceCount)
{
    vecta::RuzoDA* owner = getOwner();
    vecta::CharacterHandle search = owner ? owner->find("menu_multiplayersearch", getCharacter()) : vecta::CharacterHandle();
    if (ClipMember::Get(search, "isMoreRoomsAvailable").isBool())
        ClipMember::Set(search, "isMoreRoomsAvailable",
                        vecta::ASValue(MenuRoomList::MoreRoomsAvailable(m_pageIndex, deviceCount)));
}

namespace {

// The panel's fields: set by path from the panel with a number or a text.
struct StatsPanel {
    // Borrowed from the screen that fills the panel, not owned.
    vecta::RuzoDA* player;
    vecta::CharacterHandle panel;

    // Gives an invalid handle when the panel was not found, instead of searching outside it.
    vecta::CharacterHandle Find(char const* path) const
    {
        return panel.isValid() ? player->find(path, panel) : vecta::CharacterHandle();
    }
    void Text(char const* path, char const* text) const { Find(path).setHtml(text ? text : ""); }
    // The temporary string lives until Text has returned, so the pointer into it stays valid.
    void Number(char const* path, int n) const { Text(path, std::to_string(n).c_str()); }
};

// When the screen is not found the panel stays invalid, so that the "playerStats" of another
// screen is not filled by mistake.
StatsPanel PanelOf(vecta::RuzoDA* player, char const* screen)
{
    vecta::CharacterHandle clip = player->find(screen, vecta::CharacterHandle());
    return {player, clip.isValid() ? player->find("playerStats", clip) : vecta::CharacterHandle()};
}

// The rank badge, number and name of an experience.
int ShowRank(StatsPanel const& panel, char const* badgeNumber, int xp, StringMgr* strings)
{
    // The experience gives a rank number, and the number gives the rank's entry, which is copied
    // here.
    RanksMP::Rank const rank = *RanksMP::GetUnlockedItemsForRank(RanksMP::GetRankForXp(xp));
    int const n = rank.rank;
    vecta::CharacterHandle badge = panel.Find("playerXP");
    if (badge.isValid())
        panel.player->find(badgeNumber, badge).setHtml(std::to_string(n).c_str());
    // Frames count from 0 and ranks from 1: rank 5 stops the badge on frame 4.
    badge.gotoAndStop(n - 1);
    // The string serves as a format for the number; plain "%d" takes its place when there is no
    // string manager.
    panel.Text("rankNumber", MenuText::FormatInt(strings ? strings->GetString(327912) : "%d", n).c_str());
    panel.Text("rankName", strings ? strings->GetString(rank.nameTextId) : "");
    return n;
}

} // namespace

void MenuBase::RefreshPlayerStats(int xp, int kills, int deaths, int matches)
{
    MenuEnvironment* env = Environment();
    if (!getOwner() || !env)
        return;
    StringMgr* strings = env->GetStrings();
    StatsPanel const panel = PanelOf(getOwner(), "menu_multiplayerlocal");
    ShowRank(panel, "number", xp, strings);
    panel.Number("lblXPNumber", xp);
    panel.Number("lblKillsNumber", kills);
    panel.Number("lblDeathsNumber", deaths);
    panel.Number("lblMatchesNumber", matches);
    float ratio = 0;
    // When no ratio can be formed from the two counts, a dash is shown. A ratio that exists needs
    // the string manager for its formatting; without one the field keeps its text.
    if (!MenuText::KillRatio(kills, deaths, ratio))
        panel.Text("lblRatioNumber", "-");
    else if (strings)
        panel.Text("lblRatioNumber", strings->formatFloatAmount(ratio, 2, false, false));
}

// The in-game counterpart of RefreshPlayerStats: it shows the experience of the match beside the
// total and the threshold of the next rank, and no ratio. The badge's number field is called "lvl"
// in this panel.
void MenuBase::RefreshIGMPlayerStats(int xp, int matchXp, int kills, int deaths)
{
    MenuEnvironment* env = Environment();
    if (!getOwner() || !env)
        return;
    StringMgr* strings = env->GetStrings();
    StatsPanel const panel = PanelOf(getOwner(), "menu_IGM");
    int const n = ShowRank(panel, "lvl", xp, strings);
    panel.Number("lblcurrentXpNumber", matchXp);
    panel.Number("lbltotalXpNumber", xp);
    // Keeps the index within entries 0 to 89: rank 5 reads entry 5, while a rank of 95 reads entry
    // 89.
    int const next = n < 0 ? RanksMP::xpForRank[0] : n > 89 ? RanksMP::xpForRank[89] : RanksMP::xpForRank[n];
    panel.Number("lblnextRankNumber", next);
    panel.Number("lblKillsNumber", kills);
    panel.Number("lblDeathsNumber", deaths);
}
