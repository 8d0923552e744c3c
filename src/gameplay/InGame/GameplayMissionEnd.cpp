// The end of a campaign mission: the level's end-of-mission instruction moves on to the chapter's
// next mission or shows the statistics, whose command then leaves the level.
#include "InGame/Gameplay.h"

#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "World/GameplayHud.h"

#include <algorithm>

// Looks up the level just played and takes one of three ways: the ending screen outside the
// chapters, the next mission inside a chapter, or the statistics after its last one. nextWorld
// matters only for the statistics.
void Gameplay::EndMission(int nextWorld)
{
    int chapter = -1, section = -1;
    bool const inCampaign = GetIndexesForWorld(m_worldToLoad, chapter, section) && chapter >= 0 &&
                            chapter < static_cast<int>(m_chapters.size());
    // In a chapter of 3 worlds, section 1 has a next mission (2 < 3) and section 2 has none (3 < 3
    // fails).
    bool const nextExists =
        inCampaign && section + 1 < static_cast<int>(m_chapters[static_cast<std::size_t>(chapter)].worldIds.size());
    // Told to the world before any branch, because LeaveStatsScreen asks the world for it later.
    if (m_world)
        m_world->SetNextMissionExists(nextExists);
    if (!inCampaign) {
        // The link must be set before the push. It checks m_hud when it runs, not when it is made.
        m_missionStats.m_links.pushScreen = [this](char const* screen, std::map<std::string, std::string> const& labels) {
            if (m_hud)
                m_hud->PushMissionEndScreen(screen, labels);
        };
        m_missionStats.PushEndingScreen();
        return;
    }
    if (nextExists) {
        ChangeWorld(0, true);
        return;
    }
    PushStatsScreen(nextWorld);
}

void Gameplay::PushStatsScreen(int nextWorld)
{
    // The lookup's result is not tested: indexes left at -1 give a debriefing id of -1 here and
    // are raised to 0 for the finished record below.
    int chapter = -1, section = -1;
    GetIndexesForWorld(m_worldToLoad, chapter, section);
    bool const known = chapter >= 0 && chapter < static_cast<int>(m_chapters.size());
    m_debriefingId = known ? m_chapters[static_cast<std::size_t>(chapter)].debriefingId : -1;

    MissionStats::Links& links = m_missionStats.m_links;
    GameSettings* settings = GameSettings::GetInstance();
    links.settings = settings;
    // Music and checkpoint are borrowed from the current world, so they are fetched again on each
    // call and are null without one.
    links.music = m_world ? m_world->GetMusic() : nullptr;
    links.checkpoint = m_world ? &m_world->GetCheckPoint() : nullptr;
    links.pushScreen = [this](char const* screen, std::map<std::string, std::string> const& labels) {
        if (m_hud)
            m_hud->PushMissionEndScreen(screen, labels);
    };
    MissionStats::Finished finished;
    finished.chapter = std::max(chapter, 0);
    finished.section = std::max(section, 0);
    finished.difficulty = settings ? std::max(settings->m_difficulty, 0) : 0;
    finished.inMatch = false;
    if (m_world && m_world->GetTitleText() >= 0)
        if (StringMgr const* strings = StringMgr::Get())
            if (char const* title = strings->GetString(m_world->GetTitleText()))
                finished.title = title;
    for (Chapter const& c : m_chapters)
        finished.worldsPerChapter.push_back(static_cast<int>(c.worldIds.size()));
    m_missionStats.PushStatsScreen(nextWorld, finished, m_world ? m_world->GetLevelStats() : LevelStats{});
}

void Gameplay::LeaveStatsScreen()
{
    // Without a world the second argument is false.
    ChangeWorld(m_missionStats.m_nextWorld, m_world && m_world->NextMissionExists());
}
