// The fire sounds of shots heard through the game's sound manager and the sound engine's capture
// sink: the emitters taken in turn (three for the player, two for anyone else), the player's
// heard wherever he stands and a soldier's only near, a fire loop that lasts as long as the shoot
// action, and emitters let go once their sound has ended.
#include "CharacterFixture.h"

#include "gameplay/sound/GameSoundCapture.h"

namespace {

constexpr int kShot = 0;  // a one-shot report, a second long
constexpr int kBlip = 1;  // a short one
constexpr int kLoop = 2;  // a continuous-fire loop

using Capture = gametest::GameSoundCapture;

struct FireSound : CharacterWorld {
    void SetUp() override
    {
        capture.Start({{"shot", 440.0, 1000}, {"blip", 440.0, 60}, {"loop", 440.0, 500}});
    }
    void TearDown() override { capture.Stop(); }
    static int Playing(Character const& c)
    {
        int n = 0;
        for (int i = 0; i < FireSoundEmitters::kEmitters; ++i)
            n += c.GetFireSounds().IsPlaying(i);
        return n;
    }
    double Loud() { return capture.LevelUntil(true, Capture::kAmplitude * 0.2); }
    double Quiet() { return capture.LevelUntil(false, Capture::kAmplitude * 0.01); }
    // Mixes on, for a bounded time, while the emitter's sound is still playing.
    void WaitWhilePlaying(Character const& c, int slot)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Capture::kGenerousMs);
        while (c.GetFireSounds().IsPlaying(slot) && std::chrono::steady_clock::now() < until)
            capture.Level(Capture::kRate / 20);
    }

    Capture capture;
};

TEST_F(FireSound, ShotsTakeTheEmittersInTurnThreeForThePlayerTwoForOthers)
{
    struct Case {
        bool player;
        int emitters;
    };
    for (Case const k : {Case{true, 3}, Case{false, 2}}) {
        SCOPED_TRACE(k.player ? "player" : "soldier");
        Character* c = k.player ? Player() : Soldier();
        for (int shot = 1; shot <= 4; ++shot) {
            c->PlayFireSound(kShot, false);
            EXPECT_EQ(c->GetFireSounds().Count(), shot);
            EXPECT_EQ(Playing(*c), std::min(shot, k.emitters)) << "shot " << shot;
        }
        for (int i = 0; i < FireSoundEmitters::kEmitters; ++i)
            EXPECT_EQ(c->GetFireSounds().At(i).GetId() != -1, i < k.emitters) << "emitter " << i;
        EXPECT_GT(Loud(), Capture::kAmplitude * 0.2);
        c->StopFireSound();
        EXPECT_LE(Quiet(), Capture::kAmplitude * 0.01) << "every emitter fades out";
        EXPECT_GE(Quiet(), 0.0);
    }
}

TEST_F(FireSound, ThePlayersShotIsHeardWhereverHeStandsASoldiersOnlyNearTheListener)
{
    struct Case {
        bool player;
        float distance;
        bool heard;
    };
    for (Case const k : {Case{true, 0.0f, true}, Case{true, 200000.0f, true}, Case{false, 0.0f, true},
                         Case{false, 200000.0f, false}}) {
        SCOPED_TRACE(std::string(k.player ? "player" : "soldier") + " at " + std::to_string(k.distance));
        Character* c = k.player ? Player() : Soldier();
        c->SetPosition({k.distance, 0.0f, 0.0f});
        c->PlayFireSound(kShot, false);
        if (k.heard) {
            EXPECT_GT(Loud(), Capture::kAmplitude * 0.2);
        } else {
            double const level = capture.Level(Capture::kRate / 4);
            EXPECT_GE(level, 0.0);
            EXPECT_LE(level, Capture::kAmplitude * 0.01);
        }
        c->Unspawn(false);
        EXPECT_EQ(Playing(*c), 0) << "unspawning stops its fire sounds";
        EXPECT_LE(Quiet(), Capture::kAmplitude * 0.01);
    }
}

TEST_F(FireSound, AFireLoopLastsAsLongAsTheShootActionAndItsHandleIsThenLetGo)
{
    Character* s = Soldier();
    s->SetAction(Character::ACTION_SHOOT);
    s->PlayFireSound(kLoop, true);
    ASSERT_TRUE(s->GetFireSounds().IsLooping());
    audex::EmitterHandle const first = s->GetFireSounds().At(0);
    EXPECT_GT(Loud(), Capture::kAmplitude * 0.2);
    // Further shots of the burst ride the running loop.
    for (int i = 0; i < 3; ++i) {
        s->PlayFireSound(kLoop, true);
        s->Update(33);
    }
    EXPECT_EQ(s->GetFireSounds().Count(), 0);
    EXPECT_TRUE(s->GetFireSounds().At(0) == first);
    EXPECT_EQ(Playing(*s), 1);
    EXPECT_GT(Loud(), Capture::kAmplitude * 0.2) << "the loop goes on past its length";

    s->EndAction();
    s->Update(33);
    EXPECT_FALSE(s->GetFireSounds().IsLooping());
    EXPECT_LE(Quiet(), Capture::kAmplitude * 0.01) << "the loop fades out once the action ends";
    EXPECT_GE(Quiet(), 0.0);
    // The capture falls below the quiet level a little before the fade's last sample is mixed.
    WaitWhilePlaying(*s, 0);
    s->Update(33);
    EXPECT_EQ(s->GetFireSounds().At(0).GetId(), -1) << "a silent emitter is let go";

    // A short report ends by itself: the next update lets its emitter go too.
    s->PlayFireSound(kBlip, false);
    int const slot = 0;
    EXPECT_NE(s->GetFireSounds().At(slot).GetId(), -1);
    EXPECT_LE(Quiet(), Capture::kAmplitude * 0.01);
    WaitWhilePlaying(*s, slot);
    s->Update(33);
    EXPECT_EQ(s->GetFireSounds().At(slot).GetId(), -1);
}

TEST_F(FireSound, ALoopAskedAgainWhileFadingOutStartsAfresh)
{
    Character* p = Player();
    p->SetAction(Character::ACTION_SHOOT);
    p->PlayFireSound(kLoop, true);
    EXPECT_GT(Loud(), Capture::kAmplitude * 0.2);
    p->StopFireSound();
    p->PlayFireSound(kLoop, true);
    EXPECT_TRUE(p->GetFireSounds().IsLooping());
    // Well past the 0.2 s fade the loop still sounds.
    capture.Level(Capture::kRate / 2);
    EXPECT_GT(Loud(), Capture::kAmplitude * 0.2);
    EXPECT_EQ(Playing(*p), 1);
}

} // namespace
