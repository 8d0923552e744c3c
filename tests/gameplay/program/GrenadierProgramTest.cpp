// Room c's grenadier as the player meets it in the program's window. Room c's soldiers shoot
// him dead past the second doorway, whose checkpoint is saved (or the warden's alarm fails the
// mission); that saved game written again
// stands him in the spawn's zone, where Retry puts him. The grenadier spawned there throws
// before it shoots: while its grenade lies by him the HUD's warning arrow shows round the
// crosshair, pointing its way; as it goes off the arrow goes and his health falls at once by
// more than the soldiers' fire takes in as long.
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSound.h"
#include "gameplay/program/ProgramUse.h"
#include "Level/CheckPointRecord.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vntest::grenadier {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programrooms::CheckPointFile;
using programrooms::Crate;
using programrooms::HealthBandAlpha;
using programrooms::SavedCheckPoint;
using programuse::FailureShown;
using programuse::FireButtonShown;
using programuse::Hud;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// The saved checkpoint written again with the player standing in the spawn's zone, facing the
// grenadier's point across the room: where the grenadier sees him from more than the reach it
// throws from, and the soldiers by the doorway do not (the warden's patrol sees less far).
bool StandHimInTheSpawnZone(std::string const& home)
{
    // Facing -z: the heading's half turn, radians x 100.
    return programrooms::StandHimAtTheCheckPoint(home, sample::kSpawnZonePosition[0], sample::kSpawnZonePosition[1], 314);
}

// The grenade warning's arrow round the crosshair: its colour's pixels within its reach, and
// their middle's distance (HUD units) and direction (degrees clockwise from up) from the
// crosshair.
struct Arrow {
    int pixels = 0;
    double reach = 0, degrees = 0;
    bool Shown() const { return pixels > 100; }
};
Arrow GrenadeArrow(WindowPicture const& s)
{
    Arrow a;
    if (!s.Valid())
        return a;
    int const r = Hud(sample::kHudGrenadeWarningReach + sample::kHudGrenadeWarningHalfWidth + 8);
    double sx = 0, sy = 0;
    for (int y = std::max(0, kHeight / 2 - r); y < std::min(kHeight, kHeight / 2 + r); ++y)
        for (int x = kWidth / 2 - r; x < kWidth / 2 + r; ++x)
            if (CloseColour(s.At(x, y), sample::kHudGrenadeWarningColour, 20)) {
                ++a.pixels;
                sx += x - kWidth / 2;
                sy += y - kHeight / 2;
            }
    if (a.pixels == 0)
        return a;
    sx /= a.pixels;
    sy /= a.pixels;
    a.reach = std::hypot(sx, sy) * sample::kMenuStageHeight / kHeight;
    a.degrees = std::fmod(std::atan2(sx, -sy) * 180.0 / 3.14159265358979 + 360.0, 360.0);
    return a;
}

// An arrow as the HUD draws it: its middle between its base and its tip out from the
// crosshair, turned by a whole eighth of a turn.
bool ArrowDrawn(Arrow const& a)
{
    double const eighth = std::fmod(a.degrees + 22.5, 45.0) - 22.5;
    return a.Shown() && a.reach > sample::kHudGrenadeWarningReach - sample::kHudGrenadeWarningLength - 8 &&
           a.reach < sample::kHudGrenadeWarningReach && std::abs(eighth) < 12.0;
}
int Eighth(Arrow const& a)
{
    return static_cast<int>(std::lround(a.degrees / 45.0)) % 8;
}

// The explosion's fire in the view (its colour's pixels in every other row and column) and the
// middle column of those pixels.
struct Fire {
    int pixels = 0, column = -1;
};
Fire ExplosionFire(WindowPicture const& s)
{
    Fire f;
    long sum = 0;
    for (int y = 0; s.Valid() && y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (CloseColour(s.At(x, y), sample::kExplosionColour, 20)) {
                ++f.pixels;
                sum += x;
            }
    if (f.pixels > 0)
        f.column = static_cast<int>(sum / f.pixels);
    return f;
}

// The view's walls on a coarse grid: each cell's room (WallRoom), -1 for none, and kUnread
// where the explosion's fire or the arrow covers it. What lies under the fire is unknown, and
// the room's colour holds under the health overlay's tint, so two pictures of one view match.
constexpr int kCell = 4, kCellsX = kWidth / kCell, kCellsY = kHeight / kCell;
constexpr std::int8_t kUnread = -2;
std::vector<std::int8_t> ViewCells(WindowPicture const& s)
{
    std::vector<std::int8_t> cells(static_cast<std::size_t>(kCellsX * kCellsY), kUnread);
    for (int y = 0; s.Valid() && y < kCellsY; ++y)
        for (int x = 0; x < kCellsX; ++x) {
            auto const p = s.At(x * kCell + kCell / 2, y * kCell + kCell / 2);
            if (!CloseColour(p, sample::kExplosionColour, 40) && !CloseColour(p, sample::kHudGrenadeWarningColour, 40))
                cells[static_cast<std::size_t>(y * kCellsX + x)] = static_cast<std::int8_t>(programrooms::WallRoom(p));
        }
    return cells;
}

// How far (pixels, to the right) the scene of picture `to` stands from where it stood on
// picture `from`: the blast's shake and a hit's kick turn the view for a moment. The shift
// with fewest cells of another room over the middle rows (above the HUD's sticks and buttons,
// below its bars), the smallest of equals; none when the two share too little to tell.
std::optional<int> ViewShift(std::vector<std::int8_t> const& from, std::vector<std::int8_t> const& to)
{
    if (from.empty() || to.empty())
        return std::nullopt;
    constexpr int kMostX = 40, kMostY = 12;
    double best = 2;
    int bestDx = 0;
    for (int dx = -kMostX; dx <= kMostX; ++dx)
        for (int dy = -kMostY; dy <= kMostY; ++dy) {
            int compared = 0, other = 0;
            for (int y = kCellsY / 6; y < kCellsY * 2 / 3; ++y) {
                int const ty = y + dy;
                for (int x = std::max(0, -dx); x < std::min(kCellsX, kCellsX - dx); ++x) {
                    std::int8_t const a = from[static_cast<std::size_t>(y * kCellsX + x)];
                    std::int8_t const b = to[static_cast<std::size_t>(ty * kCellsX + x + dx)];
                    if (a == kUnread || b == kUnread)
                        continue;
                    ++compared;
                    other += a != b ? 1 : 0;
                }
            }
            if (compared < kCellsX * kCellsY / 8)
                continue;
            double const share = static_cast<double>(other) / compared;
            if (share < best - 1e-9 || (share < best + 1e-9 && std::abs(dx) < std::abs(bestDx))) {
                best = share;
                bestDx = dx;
            }
        }
    if (best > 0.3)
        return std::nullopt;
    return bestDx * kCell;
}

// Every picture of a fight, as the test reads it.
struct Seen {
    Clock::time_point at;
    double band = -1;  // -1: not read (the controls gone)
    Arrow arrow;
    bool controls = false;
    Fire fire;
    std::vector<std::int8_t> view;  // kept only while a grenade lies by him and a second after
};

// A grenade's time by him, from the first picture showing its arrow to the first without, and
// what its blast did as it went.
struct Blast {
    int arrows = 0, drawn = 0;  // pictures with the arrow, and with it drawn as the HUD draws it
    std::vector<int> eighths;   // the arrow's direction on each of those
    double arrowReach = 0, arrowDegrees = 0;
    // The band on the last reading with the arrow, and on the first without (within a second).
    double before = -1, after = -1;
    double afterMs = 0;
    // The most the band rose over as long in the six seconds before: the soldiers' fire.
    double fire = 0;
    // The explosion's fire in the view in the half second after, on the first picture showing
    // it: its sprites fly out every way, so the later ones show where they flew, not where it
    // went off; and on the picture with most of it.
    Fire explosion, most;
    // The pictures (in the fight's) of the last arrow drawn and of that first fire (the first
    // without the arrow while none shows).
    std::size_t lastDrawn = 0, explosionAt = 0;

    bool Hurt() const { return before >= 0 && after >= 0 && after - before >= 0.15 && after - before >= fire + 0.1; }
    // Lying still, the grenade is pointed at the same way: on the later half of the arrow's
    // pictures (the first may show it still rolling) its direction stays within an eighth of
    // its last, as his view sways a little across the line between two.
    bool Steady() const
    {
        auto const near = [this](int e) {
            int const r = ((e - eighths.back()) % 8 + 8) % 8;
            return std::min(r, 8 - r) <= 1;
        };
        return !eighths.empty() && std::all_of(eighths.begin() + static_cast<std::ptrdiff_t>(eighths.size() / 2), eighths.end(), near);
    }
};

struct Fight {
    std::vector<Seen> seen;
    bool died = false;
    std::optional<Clock::time_point> controlsGoneSince;
    std::optional<Clock::time_point> arrowLastSeen;

    void Look(WindowPicture const& s)
    {
        if (!s.Valid())
            return;
        Seen v{Clock::now(), HealthBandAlpha(s), GrenadeArrow(s), FireButtonShown(s), ExplosionFire(s), {}};
        if (v.controls)
            controlsGoneSince.reset();
        else if (!controlsGoneSince)
            controlsGoneSince = v.at;
        died = died || FailureShown(s) || (controlsGoneSince && v.at - *controlsGoneSince > 1200ms);
        if (!v.controls || died)
            v.band = -1;
        if (v.arrow.Shown())
            arrowLastSeen = v.at;
        if (arrowLastSeen && v.at - *arrowLastSeen < 1s)
            v.view = ViewCells(s);
        seen.push_back(std::move(v));
    }

    // The grenades that lay by him, each gone a second and a half ago or more.
    std::vector<Blast> Blasts() const
    {
        std::vector<Blast> blasts;
        auto const ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i].arrow.Shown() || (i > 0 && seen[i - 1].arrow.Shown()))
                continue;
            Blast b;
            std::size_t j = i;
            for (; j < seen.size() && seen[j].arrow.Shown(); ++j) {
                ++b.arrows;
                if (ArrowDrawn(seen[j].arrow)) {
                    ++b.drawn;
                    b.eighths.push_back(Eighth(seen[j].arrow));
                    b.arrowReach = seen[j].arrow.reach;
                    b.arrowDegrees = seen[j].arrow.degrees;
                    b.lastDrawn = j;
                }
            }
            if (j == seen.size() || Clock::now() - seen[j].at < 1500ms)
                continue;  // still lying there, or only just gone
            std::optional<std::size_t> last, next;
            for (std::size_t k = i; k < j; ++k)
                if (seen[k].band >= 0)
                    last = k;
            for (std::size_t k = j; !next && k < seen.size() && seen[k].at - seen[j].at < 1000ms; ++k)
                if (seen[k].band >= 0)
                    next = k;
            b.explosionAt = j;
            for (std::size_t k = j; k < seen.size() && seen[k].at - seen[j].at < 500ms; ++k) {
                if (seen[k].fire.pixels > 100 && b.explosion.pixels <= 100) {
                    b.explosion = seen[k].fire;
                    b.explosionAt = k;
                }
                if (seen[k].fire.pixels > b.most.pixels)
                    b.most = seen[k].fire;
            }
            if (last && next) {
                b.before = seen[*last].band;
                b.after = seen[*next].band;
                b.afterMs = ms(seen[*next].at - seen[*last].at);
                for (std::size_t p = 0; p < *last; ++p) {
                    if (seen[p].band < 0 || seen[*last].at - seen[p].at > 6s)
                        continue;
                    for (std::size_t q = p + 1; q <= *last; ++q)
                        if (seen[q].band >= 0 && ms(seen[q].at - seen[p].at) <= b.afterMs)
                            b.fire = std::max(b.fire, seen[q].band - seen[p].band);
                }
            }
            blasts.push_back(b);
        }
        return blasts;
    }

    bool HurtByABlast() const
    {
        auto const blasts = Blasts();
        return std::any_of(blasts.begin(), blasts.end(), [](Blast const& b) { return b.Hurt(); });
    }
};

class Grenadier : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }
    void PlayTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
        ASSERT_TRUE(mWindow.WaitFor(40s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    }

    // Every picture looked at for `time`, or until `enough` holds or he died.
    void Watch(Fight& fight, std::chrono::seconds time, std::function<bool(Fight const&)> const& enough)
    {
        for (auto const end = Clock::now() + time; Clock::now() < end && !fight.died && !enough(fight);) {
            fight.Look(mWindow.Read());
            mWindow.Run(10ms);
        }
    }

    // On from the second doorway until room c's soldiers or the warden's alarm end him, each
    // picture on the way looked at.
    void WalkToTheCrateUntilDead(Fight& fight)
    {
        ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheCrateUntilDead(mWindow, [&fight](WindowPicture const& s) {
            fight.Look(s);
            return fight.died;
        }));
        mWindow.Show("grenadier-walked");
    }

    // Dead, the failure shows; with the checkpoint written again to stand him in the spawn's
    // zone, its Retry stands him there, unhurt. `firstPlay` sees the first picture of play after it.
    void RetryInTheSpawnZone(Fight& fight, std::function<void(WindowPicture const&)> const& firstPlay = {})
    {
        ASSERT_TRUE(mWindow.WaitFor(30s, FailureShown)) << "the failure did not show\n" << mWindow.ConsoleTail();
        ASSERT_TRUE(StandHimInTheSpawnZone(mWindow.HomeFolder())) << "no checkpoint to write again";
        ASSERT_NO_FATAL_FAILURE(programuse::TapRetry(mWindow));
        auto const playing = [&firstPlay](WindowPicture const& s) {
            bool const shown = FireButtonShown(s);
            if (shown && firstPlay)
                firstPlay(s);
            return shown;
        };
        ASSERT_TRUE(mWindow.WaitFor(90s, playing)) << "no play after the retry\n" << mWindow.ConsoleTail();
        fight = Fight{};
        fight.Look(mWindow.Read());
        EXPECT_LT(fight.seen.back().band, 0.1) << "he came back hurt";
        // Room c's wall at the view's left edge, above the objective's marker (the pipe along its
        // end wall at the right).
        EXPECT_EQ(programrooms::WallRoom(mWindow.Read().At(20, kHeight / 2 - 40)), 2) << "the retry did not stand him in room c";
    }

    ProgramWindow mWindow;
};

void Print(int attempt, Fight const& fight)
{
    for (Blast const& b : fight.Blasts()) {
        std::optional<int> const turn = ViewShift(fight.seen[b.lastDrawn].view, fight.seen[b.explosionAt].view);
        std::string eighths;
        for (int e : b.eighths)
            eighths += std::to_string(e);
        std::printf("attempt %d: arrow on %d pictures (%d drawn, eighths %s, reach %.0f at %.0f degrees), band %.2f before, "
                    "%.2f %.0f ms later, the fire's most over as long %.2f; the explosion's fire first %d pixels about column %d "
                    "(most %d about column %d), the view turned %s pixels since the arrow\n",
                    attempt, b.arrows, b.drawn, eighths.c_str(), b.arrowReach, b.arrowDegrees, b.before, b.after, b.afterMs, b.fire,
                    b.explosion.pixels, b.explosion.column, b.most.pixels, b.most.column, turn ? std::to_string(*turn).c_str() : "?");
    }
}

// The player walks through the second doorway, whose checkpoint is saved, on to the warden's crate
// in room c, where its soldiers shoot him dead. The saved checkpoint written again to stand him in
// the spawn's zone, Retry stands him there unhurt, facing the grenadier's point, and the grenadier
// spawned throws before it shoots: while its grenade lies by him the HUD's warning arrow shows
// round the crosshair (none before), drawn as the HUD draws it, out from the crosshair and turned
// by a whole eighth of a turn towards the grenade, the same way while it lies still; as it goes
// off the arrow goes and his health falls with it (the band strengthens, from one picture to the
// next) by more than the soldiers' fire took in as long in the seconds before; the explosion's
// fire, when it shows, shows on the side the arrow pointed to. A grenade that went off out of his
// reach, and he retries there once he is dead.
TEST_F(Grenadier, TheGrenadiersGrenadeLiesByThePlayerUnderTheWarningArrowAndItsBlastHurtsHim)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    EXPECT_FALSE(GrenadeArrow(mWindow.Read()).Shown()) << "a grenade warning at the start";
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(mWindow));
    auto const hurt = [](Fight const& f) { return f.HurtByABlast(); };
    Fight fight;
    ASSERT_NO_FATAL_FAILURE(WalkToTheCrateUntilDead(fight));
    bool arrowSeen = false;
    for (int attempt = 0; attempt < 5 && !fight.HurtByABlast(); ++attempt) {
        ASSERT_NO_FATAL_FAILURE(RetryInTheSpawnZone(fight));
        mWindow.Show("grenadier-retried");
        ASSERT_NO_FATAL_FAILURE(Watch(fight, 40s, hurt));
        Print(attempt, fight);
        for (Blast const& b : fight.Blasts())
            arrowSeen = arrowSeen || b.arrows >= 2;
        if (!fight.HurtByABlast())
            ASSERT_NO_FATAL_FAILURE(Watch(fight, 60s, [](Fight const&) { return false; }));
    }
    mWindow.Show("grenadier-after");
    ASSERT_TRUE(arrowSeen) << "no grenade warning showed while a grenade lay by him\n" << mWindow.ConsoleTail();
    std::vector<Blast> const blasts = fight.Blasts();
    auto const blast = std::find_if(blasts.begin(), blasts.end(), [](Blast const& b) { return b.Hurt(); });
    ASSERT_NE(blast, blasts.end()) << "no grenade's blast hurt him more than the soldiers' fire";
    EXPECT_GE(blast->drawn, 2) << "the arrow was not drawn out from the crosshair by an eighth of a turn";
    EXPECT_TRUE(blast->Steady()) << "the arrow turned while he stood and the grenade lay";
    // Where it pointed, the grenade went off: when the explosion's fire shows in the view, it
    // is on the side the arrow pointed to (the middle with a leeway, as a near one throws its
    // fire every way), and the arrow pointed not behind him. At his feet, or behind or beside
    // him, none may show. Judged on the fire's first picture, where its sprites are nearest the
    // blast; the blast shakes the view, so the fire's column is taken back into the view of the
    // arrow's picture by the turn the scene shows between the two.
    if (!blast->eighths.empty() && blast->explosion.pixels > 100) {
        std::optional<int> const turn = ViewShift(fight.seen[blast->lastDrawn].view, fight.seen[blast->explosionAt].view);
        int const e = blast->eighths.back(), column = blast->explosion.column - turn.value_or(0);
        std::printf("the view turned %s pixels from the arrow's last picture to the explosion's; its fire about column %d "
                    "in the arrow's view\n",
                    turn ? std::to_string(*turn).c_str() : "an unknown number of", column);
        EXPECT_NE(e, 4) << "the arrow pointed behind him, and the explosion showed ahead";
        if (e >= 1 && e <= 3)
            EXPECT_GT(column, kWidth / 2 - kWidth / 16) << "the arrow pointed right, the explosion showed on the left";
        if (e >= 5 && e <= 7)
            EXPECT_LT(column, kWidth / 2 + kWidth / 16) << "the arrow pointed left, the explosion showed on the right";
    }
    EXPECT_EQ(mWindow.Stop(), 0);
}

// Room c's alarm as the player meets it when the grenadier rings it: the mission played with its
// sound written to a file, he dies by the warden's crate and retries in the spawn's zone, out of
// the warden's sight. No countdown shows as play comes back; the grenadier spawned there, seeing
// him, runs for the alarm on the end wall and rings it: the HUD's countdown shows under the
// health bar (the alarm's seconds, counting down), and the siren's tone (computed from its sound
// file) is heard on and on from the program's output.
class AlarmProgram : public Grenadier {
protected:
    void PlayTheMissionHeard()
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"VN_SOUND_CAPTURE", Capture()}})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(programuse::kMissionStart);
        ASSERT_TRUE(mWindow.WaitFor(40s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    }
    std::string Capture() const { return mWindow.Root() + "/sound.raw"; }
};

// The countdown's text as a number of seconds ("0:44" is 44); -1 while none shows.
int CountdownSeconds(WindowPicture const& s)
{
    std::string const t = programuse::Countdown(s);
    if (t.size() != 4 || t[1] != ':' || !std::isdigit(static_cast<unsigned char>(t[0])) ||
        !std::isdigit(static_cast<unsigned char>(t[2])) || !std::isdigit(static_cast<unsigned char>(t[3])))
        return -1;
    return (t[0] - '0') * 60 + (t[2] - '0') * 10 + (t[3] - '0');
}

TEST_F(AlarmProgram, TheGrenadierRingsTheAlarmTheCountdownShowsAndTheSirenSounds)
{
    namespace ps = programsound;
    double const sirenHz = ps::FileTone("data/sounds/alarm.wav");
    ASSERT_GT(sirenHz, 0.0);
    ASSERT_NO_FATAL_FAILURE(PlayTheMissionHeard());
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(mWindow));
    Fight fight;
    ASSERT_NO_FATAL_FAILURE(WalkToTheCrateUntilDead(fight));
    int atFirst = -2;
    ASSERT_NO_FATAL_FAILURE(RetryInTheSpawnZone(fight, [&atFirst](WindowPicture const& s) { atFirst = CountdownSeconds(s); }));
    // What the output wrote before he came back: the failure stopped every sound.
    std::size_t const back = ps::Captured(Capture()).size() / 2;
    // Rung: the countdown shows on two pictures in a row, the alarm's full time or a little less.
    int shown = 0, seconds = -1;
    auto const rungAt = Clock::now();
    for (auto const end = Clock::now() + 30s; Clock::now() < end && shown < 2;) {
        WindowPicture const s = mWindow.Read();
        fight.Look(s);
        if (fight.died)
            break;
        seconds = CountdownSeconds(s);
        shown = seconds >= 0 ? shown + 1 : 0;
        mWindow.Run(30ms);
    }
    mWindow.Show("alarm-rung");
    EXPECT_EQ(atFirst, -1) << "a countdown showed as play came back";
    ASSERT_EQ(shown, 2) << "no countdown showed: the alarm was not rung\n" << mWindow.ConsoleTail();
    EXPECT_LE(seconds, sample::kAlarmSeconds);
    EXPECT_GE(seconds, sample::kAlarmSeconds - 15) << "the countdown does not start from the alarm's time";
    // A second and a half more of the siren, then its share of the output's windows since he
    // came back, from the countdown's first picture on.
    auto const sinceRetry = std::chrono::duration<double>(Clock::now() - rungAt).count();
    mWindow.Run(1500ms);
    std::vector<std::int16_t> const heard = ps::Captured(Capture());
    std::size_t const from = std::max(back, heard.size() / 2 > 2 * ps::kRate ? heard.size() / 2 - 2 * ps::kRate : back);
    int siren = 0, all = 0;
    for (std::size_t at = from; at + ps::kWindow <= heard.size() / 2; at += ps::kWindow / 2, ++all)
        siren += sampletest::ToneHeard(heard, at, ps::kWindow, sirenHz, {0.6, 0.75, 1.3, 1.5}) ? 1 : 0;
    std::printf("the countdown showed %.1f s after the retry at %d s; the siren in %d of %d windows of the last 2 s\n",
                sinceRetry, seconds, siren, all);
    ASSERT_GT(all, 0) << "the program wrote no sound after the retry";
    EXPECT_GT(siren, all / 2) << "the siren is not heard while the alarm is up";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::grenadier
