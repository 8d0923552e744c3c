// Which failure codes a running match keeps for later and which show as a notice, and which
// online sub-states lie outside a room or game: each code as the error boxes and the lobby know
// it, by number, against the named checks.
#include "online/OnlineCodes.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase {
    int code;
    bool keptDuringMatch;
    bool notice;
};

TEST(OnlineCodes, AMatchKeepsTheProfileServiceAndLostLobbyCodesAndNoticesAreTheRoomAndHostOnes)
{
    CodeCase const cases[] = {
        {0, false, false},     {-2, false, false},     {-1, false, false},     {41, false, false},
        {-985, false, false},  {-984, true, false},    {-983, true, false},    {-982, true, false},
        {-981, true, false},   {-980, false, false},   {910, false, false},    {911, true, false},
        {912, true, false},    {913, true, false},     {914, true, false},     {915, false, false},
        {16464, true, false},  {16385, false, false},  {16399, false, true},   {504, false, true},
        {16398, false, true},  {63, false, true},      {-996, false, true},    {-997, false, false},
        {67, false, false},    {16416, false, false},  {-9999, false, false},
    };
    for (CodeCase const& c : cases) {
        EXPECT_EQ(online::OnlineError::KeptDuringMatch(c.code), c.keptDuringMatch) << c.code;
        EXPECT_EQ(online::OnlineError::IsNotice(c.code), c.notice) << c.code;
    }
}

TEST(OnlineCodes, IdleALoginStepAndTheTwoErrorsAreOutsideAnySession)
{
    struct StateCase {
        int state;
        bool outside;
    };
    StateCase const cases[] = {{0, true},   {1, false},  {4, false},  {5, false},  {8, true},
                               {9, false},  {10, false}, {11, false}, {12, false}, {14, true},
                               {15, true},  {17, false}, {20, false}};
    for (StateCase const& c : cases)
        EXPECT_EQ(online::OnlineSubState::IsOutsideSession(c.state), c.outside) << c.state;
}

} // namespace
