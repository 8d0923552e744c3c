// The announcements of match events, starts and errors, by their tables.
#include "Multiplayer/Match/MatchAnnouncer.h"

#include <gtest/gtest.h>

TEST(MatchAnnouncer, EventsSoundForTheirSideAndNotInWarmUp)
{
    struct Case {
        int event;
        bool own, alone, finished;
        int sound;
    };
    // Each muting input has a row differing from a sounding one in that input alone: event 4 for
    // its own side gives 5701 until finished is set, and event 0 gives 5679 until alone is set.
    // The result -1 means no sound, also for the out-of-range event -1.
    Case const cases[] = {
        {0, true, false, false, 5679},  {0, false, false, false, 5723}, {4, true, false, false, 5701},
        {4, true, false, true, -1},     {5, false, false, false, -1},   {6, false, false, false, 5767},
        {12, true, false, false, 5899}, {25, false, false, false, 6108}, {0, true, true, false, -1},
        {3, true, false, false, -1},    {26, true, false, false, -1},    {-1, true, false, false, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MatchAnnouncer::EventSound(c.event, c.own, c.alone, c.finished), c.sound) << c.event << c.own;
    EXPECT_EQ(MatchAnnouncer::EventText(0, true), 131160);
    EXPECT_EQ(MatchAnnouncer::EventText(0, false), 131156);
    EXPECT_EQ(MatchAnnouncer::EventText(17, false), 131173);
    EXPECT_EQ(MatchAnnouncer::EventText(24, true), 131872);
    // An event without a text gives -1, as one without a sound does.
    EXPECT_EQ(MatchAnnouncer::EventText(2, true), -1);
}

TEST(MatchAnnouncer, TheStartIsAnnouncedByModeSideAndVip)
{
    // Indexed by mode; the two sides' sounds differ only in modes 5, 6 and 8.
    int const attackers[9] = {6383, 6394, 5525, 5492, 5602, 5888, 5833, 6328, 5833};
    int const defenders[9] = {6383, 6394, 5525, 5492, 5602, 5943, 5822, 6328, 5866};
    for (int mode = 0; mode < 9; ++mode) {
        EXPECT_EQ(MatchAnnouncer::StartSound(mode, 0, false, false), attackers[mode]) << mode;
        EXPECT_EQ(MatchAnnouncer::StartSound(mode, 1, false, false), defenders[mode]) << mode;
        // The last argument silences the start in each mode, whatever the table holds.
        EXPECT_EQ(MatchAnnouncer::StartSound(mode, 0, false, true), -1) << mode;
    }
    // The third argument replaces mode 7's usual 6328; mode 9 lies past the table and gives -1.
    EXPECT_EQ(MatchAnnouncer::StartSound(7, 1, true, false), 6372);
    EXPECT_EQ(MatchAnnouncer::StartSound(9, 0, false, false), -1);
}

TEST(MatchAnnouncer, ErrorCodesNameTheirText)
{
    EXPECT_EQ(MatchAnnouncer::ErrorText(16464), 327807);
    EXPECT_EQ(MatchAnnouncer::ErrorText(-995), 327856);
    EXPECT_EQ(MatchAnnouncer::ErrorText(-993), 328292);
    EXPECT_EQ(MatchAnnouncer::ErrorText(-992), 328293);
    for (int code : {-981, 911, 914, 10000})
        EXPECT_EQ(MatchAnnouncer::ErrorText(code), 327794) << code;
    // 915 comes right after 914 yet gets the other text, which pins the edge between them.
    for (int code : {-990, -999, -2, 915})
        EXPECT_EQ(MatchAnnouncer::ErrorText(code), 327841) << code;
    EXPECT_EQ(MatchAnnouncer::MsToFrames(15000), 450);
    // At 30 frames a second 33 ms is 0.99 of a frame, so the result is cut down, not rounded.
    EXPECT_EQ(MatchAnnouncer::MsToFrames(33), 0);
}
