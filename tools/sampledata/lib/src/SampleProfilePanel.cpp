#include "vntools/SampleProfilePanel.h"

#include "swfwriter/As2Assembler.h"

namespace vntools::sample {

std::string RankNumberFormat(std::string const& language)
{
    return language == "fr" || language == "de" ? "Rang %d" : "Rank %d";
}

std::array<int, 4> ProfilePanelValue(int row)
{
    int const y = kProfilePanelTop + row * kProfilePanelStep;
    // The rank's name and number span the panel; the figures stand right of their captions.
    int const x0 = row < 2 ? kProfilePanelRect[0] + 10 : kProfilePanelValueX0;
    return {x0, y, kProfilePanelRect[2] - 10, y + kMenuLabelHeight + 8};
}

namespace {

// A panel of seven lines under its title left of a screen's buttons, each its caption and the field the game
// writes, and the rank badge with its number `badgeNumber`; shown as the screen shows, which
// then asks the game to fill it with `command`.
void AddStatsPanel(MenuScreen& screen, char const* title, char const* const (&fields)[kProfilePanelRows],
                   char const* const (&captions)[kProfilePanelRows], char const* badgeNumber, char const* command)
{
    MenuScreen panel{kProfilePanel, kMenuPanelColour, kProfilePanelRect[0], kProfilePanelRect[1], kProfilePanelRect[2],
                     kProfilePanelRect[3], title, {}, {}};
    for (int i = 0; i < kProfilePanelRows; ++i) {
        std::array<int, 4> const v = ProfilePanelValue(i);
        if (*captions[i]) {
            int const caption[4] = {kProfilePanelRect[0] + 4, v[1], kProfilePanelValueX0 - 4, v[3]};
            panel.buttons.push_back(ButtonAt(std::string("lbl_caption") + fields[i], caption, captions[i]));
        }
        panel.fields.push_back({fields[i], v[0], v[1], v[2] - v[0]});
    }
    MenuField badge{badgeNumber, kProfileBadge[0], kProfileBadge[1], kProfileBadge[2] - kProfileBadge[0]};
    badge.clips = {"playerXP"};
    panel.fields.push_back(badge);
    screen.popups.push_back(panel);
    swfwriter::As2Assembler a;
    using A = swfwriter::As2Assembler;
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString(kProfilePanel).op(A::kGetMember);
    a.pushString("_visible").pushBool(true).op(A::kSetMember);
    swfwriter::Bytes const b = a.finish();
    std::string script(b.begin(), b.end());
    if (!screen.showScript.empty() && screen.showScript.back() == '\0')
        screen.showScript.pop_back();
    screen.showScript += script;
    screen.showCommand = command;
}

} // namespace

void AddProfilePanel(MenuScreen& local)
{
    AddStatsPanel(local, "Profile", kProfilePanelFields, kProfilePanelCaptions, "number", "MPRefreshPlayerStats");
}

void AddMatchStatsPanel(MenuScreen& menu)
{
    AddStatsPanel(menu, "Statistics", kMatchStatsFields, kMatchStatsCaptions, kMatchStatsBadgeNumber, "MPRefreshIGMPlayerStats");
}

void AddProfilePanelTexts(gamedata::Table& table, std::string const& language)
{
    while (table.texts.size() <= static_cast<std::size_t>(kRankNumberIndex))
        table.texts.push_back({std::string("t").append(std::to_string(table.texts.size())), ""});
    table.texts[static_cast<std::size_t>(kRankNumberIndex)].text = RankNumberFormat(language);
}

} // namespace vntools::sample
