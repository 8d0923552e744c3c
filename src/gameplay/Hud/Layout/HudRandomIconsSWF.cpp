/*
 * Plays numbered stage animations on a movie control and keeps up to two integers from its type
 * fields.
 */
#include "Hud/Layout/HudRandomIconsSWF.h"

#include <cstdio>

void HudRandomIconsSWF::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    HUDControlSWF::LoadTypeFields(fields);
    for (std::size_t i = 0; i < 2 && i < fields.ints.size(); ++i)
        m_values[i] = fields.ints[i];
}

void HudRandomIconsSWF::SetAnim(int id, int param)
{
    // Only forgets the current animation; the movie is not told.
    if (id == -1) {
        m_currentAnim = -1;
        return;
    }
    char label[24];
    // Ids count from 0 and labels from 1, so id 0 plays "stage1". Widening before the addition
    // keeps the largest int from overflowing.
    std::snprintf(label, sizeof label, "stage%lld", static_cast<long long>(id) + 1);
    HUDControlSWF::SetAnim(id, label, param);
}
