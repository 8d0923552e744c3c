/*
 * Looks up what an action earns in a constant table, with a shared default for numbers outside it.
 */
#include "Profiles/Experience.h"

namespace {

constexpr Experience::Award kDefault = {0, 0, 131564};

// The position is the action number, so entries must not be moved or removed: the eleventh, action
// 10, earns 1000 xp and 500 credits. Actions that earn nothing keep their place with kDefault.
constexpr Experience::Award kAwards[Experience::kActionCount] = {
    {200, 35, 131564},  {300, 50, 131565},  {100, 35, 131566},  {250, 45, 131575},  {100, 20, 131568},
    {100, 20, 131569},  {100, 20, 131570},  {100, 20, 131572},  {150, 20, 131573},  {150, 20, 131574},
    {1000, 500, 131577}, kDefault,          {50, 10, 131578},   {500, 100, 131579}, {200, 35, 131580},
    {50, 10, 131581},   {100, 20, 131598},  {200, 50, 131597},  kDefault,           kDefault,
    kDefault,           {500, 100, 131583}, {50, 10, 131584},   {500, 100, 131585}, {100, 20, 131586},
    {50, 10, 131582},   {500, 100, 131588}, {50, 10, 131589},   {50, 10, 131591},   {300, 50, 131592},
    {50, 10, 131593},   {100, 20, 131594},  {100, 20, 131595},
};

} // namespace

Experience::Award Experience::GetExperienceForAction(int action)
{
    return action >= 0 && action < kActionCount ? kAwards[action] : kDefault;
}
