// The match's host changes while the match the program hosts runs: as the online lobby tells of
// its new master, the HUD's message line at the top shows the sample's new-host texts, first
// naming another player, then telling this player that he hosts now.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "online/lobby/DataPacketLobby.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class SampleHostChange : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

std::string MessageLine(Hud& hud)
{
    std::unique_ptr<HudClip> clip = hud.GetClipSource() ? hud.GetClipSource()->FindClip("MultiMessages.line") : nullptr;
    auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
    return field ? field->GetHandle().getText().c_str() : "(no line)";
}

// The lobby's push message of a member who left: the room's master after it, and who left.
std::unique_ptr<online::DataPacketLobby> MemberLeft(std::string const& master, std::string const& leaving)
{
    online::DataPacketLobby p;
    p.addShortLenString(master.data(), static_cast<short>(master.size()));
    p.addShortLenString(leaving.data(), static_cast<short>(leaving.size()));
    p.packMessage();
    auto r = std::make_unique<online::DataPacketLobby>();
    r->setMessageBody(p.getMessageBody() + 2, p.getMessageLen() - 2);
    return r;
}

TEST_F(SampleHostChange, TheMessageLineNamesTheNewHostThenTellsThisPlayerHeHosts)
{
    constexpr int kMemberLeft = 32;
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why, {}, 1)) << why;
    Gameplay* gameplay = mGame->Game();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    QuorixManager* lobby = QuorixManager::Singleton;
    ASSERT_TRUE(hud && lobby);
    std::strcpy(lobby->m_userName, "Me");
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    ASSERT_NE(MessageLine(*hud), "(no line)");

    struct Step {
        char const* master;
        std::string shown;
    };
    Step const steps[] = {{"Rival", "Rival is the new host"}, {"Me", vntools::sample::kMatchFirstTableTexts[6].en}};
    static_assert(vntools::sample::kMatchFirstTableTexts[6].index == 17, "the text of this device hosting");
    for (Step const& step : steps) {
        SCOPED_TRACE(step.master);
        lobby->OnMPProcessPushMessages(MemberLeft(step.master, "Nobody").get(), kMemberLeft);
        std::string shown;
        for (int i = 0; i < 30 && shown != step.shown; ++i) {
            mGame->Frame();
            shown = MessageLine(*hud);
        }
        EXPECT_EQ(shown, step.shown);
    }
}

} // namespace
