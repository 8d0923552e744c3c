/*
 * Fills the campaign list for the movie and starts the level behind a chosen row. The list has two
 * shapes, picked by m_allLevels: one row per chapter, or one row per level resource. Filling and
 * loading each work the row layout out afresh through the same helpers, so no layout is kept
 * between calls and a change to the numbering there reaches both. The movie's arrays are written
 * in parallel, so index k in each describes the same row.
 */
#include "Natives/MissionNatives.h"

#include <cstring>
#include <string>
#include <vector>

#include "Data/GameSettings.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "vecta/script/object/ASObject.h"

namespace {

// A null name counts as length 0 and fails. The length is tested first because name + n - 4 would
// point before the start of a shorter name.
bool IsLevelName(char const* name)
{
    std::size_t n = name ? std::strlen(name) : 0;
    return n >= 4 && std::strcmp(name + n - 4, "_lvl") == 0;
}

// Where each chapter's sections start in the all-levels list, and their total.
struct ChapterRows {
    std::vector<int> start;
    int total = 0;
};

// Each chapter starts at the sum of the sections before it: counts of 3, 0 and 2 give starts 0, 3,
// 3 and a total of 5. A negative count adds nothing, so the starts never decrease, which the
// search in NativeLoadLevel relies on.
ChapterRows CountChapterRows(NativeServices& services)
{
    ChapterRows rows;
    int chapters = services.GetChapterCount();
    for (int c = 0; c < chapters; ++c) {
        rows.start.push_back(rows.total);
        int sections = services.GetSectionCount(c);
        rows.total += sections > 0 ? sections : 0;
    }
    return rows;
}

// The rows of the normal list: the final chapter shows only once it is reached.
int NormalRowCount(NativeServices& services, GameSettings const& settings, int& last)
{
    int chapters = services.GetChapterCount();
    // Before a difficulty is chosen, the lowest's: every completion raises it, so a new player's
    // first mission is listed and can be started.
    int difficulty = settings.m_difficulty;
    if (difficulty < GameSettings::DIFFICULTY_EASY || difficulty > GameSettings::DIFFICULTY_INSANE)
        difficulty = GameSettings::DIFFICULTY_EASY;
    last = settings.m_progress[difficulty];
    if (settings.m_unlockAll)
        last = chapters - 1;
    // With 10 chapters, last = 3 gives 9 rows and last = 9 gives 10.
    return last + 1 < chapters ? chapters - 1 : chapters;
}

std::string Text(NativeServices& services, int id)
{
    char const* text = services.GetText(id);
    return text ? text : "";
}

int FillNormal(NativeServices& services, GameSettings const& settings, vecta::ASObject* const lists[5])
{
    int last = -1;
    int n = NormalRowCount(services, settings, last);
    for (int k = 0; k < n; ++k) {
        // A chapter without a name id keeps a blank name and a numbered subtitle, such as Mission3
        // for k = 2.
        std::string name = " ";
        std::string subName = "Mission" + std::to_string(k + 1);
        int nameId = services.GetNameOfChapter(k);
        if (nameId >= 0) {
            name = Text(services, nameId);
            subName = Text(services, services.GetSubNameOfChapter(k));
        }
        NativeArgs::Put(lists[0], k, vecta::ASValue(name.c_str()));
        NativeArgs::Put(lists[1], k, vecta::ASValue(subName.c_str()));
        // Rows past the last reached chapter are listed too, but flagged false.
        NativeArgs::Put(lists[2], k, vecta::ASValue(k <= last));
        NativeArgs::Put(lists[3], k, vecta::ASValue(static_cast<double>(DifficultyRanking(k))));
        NativeArgs::Put(lists[4], k, vecta::ASValue(services.GetChapterLabel(k).c_str()));
    }
    return n;
}

// Walks the level resources: chapter levels in campaign order, then the others. The visitor
// gets the resource id, its row, and its chapter (-1 for a level no chapter plays).
template <class Visit>
int WalkLevels(NativeServices& services, ChapterRows const& rows, Visit visit)
{
    int chapterLevels = 0;
    int others = 0;
    int count = services.GetResourceCount();
    for (int id = 0; id < count; ++id) {
        if (!IsLevelName(services.GetResourceName(id)))
            continue;
        int chapter = -1;
        int section = -1;
        // A level whose chapter was not counted is treated as one no chapter plays, which also
        // keeps rows.start from being read out of bounds.
        if (services.GetIndexesForWorld(id, chapter, section) && chapter >= 0 &&
            chapter < static_cast<int>(rows.start.size()) && section >= 0) {
            visit(id, rows.start[chapter] + section, chapter);
            ++chapterLevels;
        } else {
            // With a total of 5, the first of these levels gets row 5 and the next row 6, in
            // resource id order.
            visit(id, rows.total + others, -1);
            ++others;
        }
    }
    return chapterLevels + others;
}

// The resource name serves as both title and subtitle, and each level is flagged open. Levels
// outside the chapters get grade 0 and an empty label.
int FillAllLevels(NativeServices& services, vecta::ASObject* const lists[5])
{
    ChapterRows rows = CountChapterRows(services);
    return WalkLevels(services, rows, [&](int id, int row, int chapter) {
        char const* name = services.GetResourceName(id);
        NativeArgs::Put(lists[0], row, vecta::ASValue(name));
        NativeArgs::Put(lists[1], row, vecta::ASValue(name));
        NativeArgs::Put(lists[2], row, vecta::ASValue(true));
        NativeArgs::Put(lists[3], row, vecta::ASValue(chapter >= 0 ? static_cast<double>(DifficultyRanking(chapter)) : 0.0));
        NativeArgs::Put(lists[4], row, vecta::ASValue(chapter >= 0 ? services.GetChapterLabel(chapter).c_str() : ""));
    });
}

} // namespace

// The search runs from the hardest difficulty down, so the first time found belongs to the highest
// one. Adding one keeps 0 free for a chapter without a time, or for missing settings.
int DifficultyRanking(int const& chapter)
{
    GameSettings* settings = GetNativeServices().GetSettings();
    if (!settings)
        return 0;
    for (int d = GameSettings::DIFFICULTY_INSANE; d >= GameSettings::DIFFICULTY_EASY; --d) {
        if (settings->GetTimeInSeconds(chapter, GameSettings::eDifficulty(d)) > 0)
            return d + 1;
    }
    return 0;
}

// An array that comes out null is skipped by Put, and the movie still gets the row count as the
// result.
void NativeGetListMissions(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|ooooo");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    if (!args || !settings)
        return;
    vecta::ASObject* lists[5];
    for (int i = 0; i < 5; ++i)
        lists[i] = args.Object(i);
    int n = settings->m_allLevels ? FillAllLevels(services, lists) : FillNormal(services, *settings, lists);
    args.SetNumber(n);
}

void NativeLoadLevel(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    if (!args || !settings)
        return;
    services.PopAllMenus();
    // The settings keep one difficulty: the one chosen in the menus is the one played.
    int row = args.Int(0);
    if (!settings->m_allLevels) {
        int last = -1;
        // In this list a row is a chapter, and play starts at its section 0. With no chapters the
        // upper bound is -1, so any row is refused and logged.
        if (args.InRange(0, 0, NormalRowCount(services, *settings, last) - 1))
            services.SetWorldToLoadWithChapterSection(row, 0, false);
    } else {
        ChapterRows rows = CountChapterRows(services);
        if (row >= 0 && row < rows.total) {
            int c = 0;
            // Stops at the last chapter whose start is not past the row, which steps over chapters
            // without sections. With starts 0, 3, 3, row 2 gives chapter 0, section 2, and row 3
            // gives chapter 2, section 0.
            while (c + 1 < static_cast<int>(rows.start.size()) && rows.start[c + 1] <= row)
                ++c;
            services.SetWorldToLoadWithChapterSection(c, row - rows.start[c], false);
        } else {
            // The levels are walked again to find the resource id that was given this row; chosen
            // stays -1 when there is none.
            int chosen = -1;
            WalkLevels(services, rows, [&](int id, int levelRow, int chapter) {
                if (chapter < 0 && levelRow == row)
                    chosen = id;
            });
            if (chosen >= 0)
                services.SetWorldToLoad(chosen, false);
            else
                args.Refuse("no level at that row");
        }
    }
    services.HideMenuBackground();
}

void NativeGoToMultiplayer(vecta::FunctionCall const& call)
{
    if (NativeArgs(call, ""))
        GetNativeServices().GoToMultiplayerMenu();
}
