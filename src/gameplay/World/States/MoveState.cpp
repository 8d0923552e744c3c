/*
 * Resolves a moving state's animations and picks one for a direction. ResolveAnims fills the
 * single tables first, because the mixes are made from their entries. GetAnimFromDir then takes a
 * mix for diagonal movement and one table otherwise, and reports the speed and both weights
 * through its reference arguments.
 */
#include "World/States/MoveState.h"

#include "World/Objects/GameObject.h"
#include "World/WorldScene.h"

#include <cmath>

void MoveState::ResolveAnims(GameObject& object)
{
    GameObjectState::ResolveAnims(object);
    auto const& names = Data().extraAnims;
    for (int i = 0; i < kTables && i < static_cast<int>(names.size()); ++i)
        m_tables[i].ResolveAnims(names[static_cast<std::size_t>(i)].c_str(), object);
    // Slot 0 at -1 is what HasBlendedAnims reads as having no mixes.
    if (Data().blendMixes == 0) {
        for (int& b : m_blended)
            b = -1;
        return;
    }
    LevelSceneObject* model = object.Get3DObject();
    if (!model)
        return;
    GameObjectStateAnimId const* forward[2] = {&m_main, &m_tables[kBackward]};
    GameObjectStateAnimId const* side[2] = {&m_tables[kSidePlusX], &m_tables[kSideMinusX]};
    // One direction without an animation is enough to skip the mixing.
    for (auto const* t : {forward[0], forward[1], side[0], side[1]})
        if (t->GetAnimId(false, false, false, -1) < 0)
            return;
    // Slots: forward with +x, forward with -x, backward with +x, backward with -x; each followed
    // by its one-hand mix.
    for (int f = 0; f < 2; ++f) {
        for (int s = 0; s < 2; ++s) {
            int const slot = f * 4 + s * 2;
            m_blended[slot] = model->FindMixedAnim(forward[f]->GetAnimId(false, false, false, -1),
                                                   side[s]->GetAnimId(false, false, false, -1));
            m_blended[slot + 1] = model->FindMixedAnim(forward[f]->GetAnimId(true, false, false, -1),
                                                       side[s]->GetAnimId(true, false, false, -1));
        }
    }
}

int MoveState::GetAnimFromDir(lumora::core::vector3df const& dir, bool oneHand, float& speed, float& fw,
                              float& sw) const
{
    float const az = std::fabs(dir.Z), ax = std::fabs(dir.X);
    float const sum = az + ax;
    fw = sum > 0.0f ? az / sum : 0.0f;
    sw = sum > 0.0f ? ax / sum : 0.0f;
    if (HasBlendedAnims() && fw >= 0.1f && sw >= 0.1f) {
        // Must match the slot order in ResolveAnims: negative Z and negative X give 6, and 7 for
        // one hand.
        int slot = dir.Z > 0.0f ? (dir.X > 0.0f ? 0 : 2) : (dir.X > 0.0f ? 4 : 6);
        if (oneHand && m_blended[slot + 1] >= 0)
            ++slot;
        // X 3 and Z 4 give weights of 3/7 and 4/7 and a speed of 1.4.
        speed = 1.0f / std::sqrt(fw * fw + sw * sw);
        return m_blended[slot];
    }
    speed = std::sqrt(dir.X * dir.X + dir.Y * dir.Y + dir.Z * dir.Z);
    // The main table stays chosen when the wanted side or backward table is empty.
    GameObjectStateAnimId const* table = &m_main;
    if (az < ax) {
        if (dir.X > 0.0f && m_tables[kSidePlusX].Count() > 0)
            table = &m_tables[kSidePlusX];
        else if (dir.X < 0.0f && m_tables[kSideMinusX].Count() > 0)
            table = &m_tables[kSideMinusX];
    } else if (dir.Z < 0.0f && m_tables[kBackward].Count() > 0) {
        table = &m_tables[kBackward];
    }
    return table->GetAnimId(oneHand, false, false, -1);
}
