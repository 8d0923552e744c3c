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

void AddProfilePanel(MenuScreen& local)
{
    MenuScreen panel{kProfilePanel, kMenuPanelColour, kProfilePanelRect[0], kProfilePanelRect[1], kProfilePanelRect[2],
                     kProfilePanelRect[3], "Profile", {}, {}};
    for (int i = 0; i < kProfilePanelRows; ++i) {
        std::array<int, 4> const v = ProfilePanelValue(i);
        if (*kProfilePanelCaptions[i]) {
            int const caption[4] = {kProfilePanelRect[0] + 4, v[1], kProfilePanelValueX0 - 4, v[3]};
            panel.buttons.push_back(ButtonAt(std::string("lbl_caption") + kProfilePanelFields[i], caption, kProfilePanelCaptions[i]));
        }
        panel.fields.push_back({kProfilePanelFields[i], v[0], v[1], v[2] - v[0]});
    }
    MenuField badge{"number", kProfileBadge[0], kProfileBadge[1], kProfileBadge[2] - kProfileBadge[0]};
    badge.clips = {"playerXP"};
    panel.fields.push_back(badge);
    local.popups.push_back(panel);
    swfwriter::As2Assembler a;
    using A = swfwriter::As2Assembler;
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember).pushString(kProfilePanel).op(A::kGetMember);
    a.pushString("_visible").pushBool(true).op(A::kSetMember);
    swfwriter::Bytes const b = a.finish();
    std::string script(b.begin(), b.end());
    if (!local.showScript.empty() && local.showScript.back() == '\0')
        local.showScript.pop_back();
    local.showScript += script;
    local.showCommand = "MPRefreshPlayerStats";
}

void AddProfilePanelTexts(gamedata::Table& table, std::string const& language)
{
    while (table.texts.size() <= static_cast<std::size_t>(kRankNumberIndex))
        table.texts.push_back({std::string("t").append(std::to_string(table.texts.size())), ""});
    table.texts[static_cast<std::size_t>(kRankNumberIndex)].text = RankNumberFormat(language);
}

} // namespace vntools::sample
