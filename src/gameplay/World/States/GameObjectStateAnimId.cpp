/*
 * Turns an animation name into the indices the object's 3D object plays, and picks one of them at
 * playback. ResolveAnimNames first makes resource ids and, for characters and first-person arms,
 * notes which variants exist; ResolveAnimIds then turns the ids into indices and packs them at the
 * front. GetAnimId reads them as a base with variants or as alternatives to draw from. m_count is
 * the live part of m_ids, which may be longer.
 */
#include "World/States/GameObjectStateAnimId.h"

#include "Data/FileManager.h"
#include "World/Objects/GameObject.h"
#include "World/WorldScene.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Animation indices of the three special names.
constexpr int kSpecialIndex[] = {0, 1, 2};

int LookUp(std::string const& name)
{
    return FileManager::s_mgr ? FileManager::s_mgr->_GetId(name.c_str()) : -1;
}

} // namespace

int GameObjectStateAnimId::GetAnimId(int index) const
{
    return index >= 0 && index < m_count ? m_ids[static_cast<std::size_t>(index)] : -1;
}

// A single entry answers whatever is asked. With variant bits set and nothing excluded, the first
// match of one-hand, grip and grip offset wins, else the base; otherwise an entry is drawn.
int GameObjectStateAnimId::GetAnimId(bool oneHand, bool grip, bool gripOffset, int exclude) const
{
    if (m_count == 1)
        return m_ids[0];
    if ((m_oneHand || m_grip || m_gripOffset) && exclude < 0) {
        int const oneHandAt = m_oneHand ? 1 : 0;
        if (oneHand && m_oneHand)
            return GetAnimId(1);
        if (grip && m_grip)
            return GetAnimId(1 + oneHandAt);
        // Absent variants take no place: with grip and grip offset but no one-hand, they sit at 1
        // and 2.
        if (gripOffset && m_gripOffset)
            return GetAnimId(1 + oneHandAt + (m_grip ? 1 : 0));
        return GetAnimId(0);
    }
    // An empty table ends here, before the remainder by m_count.
    if (m_count < 2)
        return -1;
    int const k = std::rand() % m_count;
    int const id = m_ids[static_cast<std::size_t>(k)];
    // With ids 4, 7, 9 and 7 excluded, drawing 7 gives its neighbour 9.
    return id == exclude ? m_ids[static_cast<std::size_t>((k + 1) % m_count)] : id;
}

void GameObjectStateAnimId::Set(std::vector<int> ids, bool oneHand, bool grip, bool gripOffset)
{
    m_ids = std::move(ids);
    m_count = static_cast<int>(m_ids.size());
    m_oneHand = oneHand;
    m_grip = grip;
    m_gripOffset = gripOffset;
}

void GameObjectStateAnimId::SetAnimIds(GameObjectStateAnimId const& other)
{
    // Copies the live entries alone, not the spare storage behind them.
    m_ids.assign(other.m_ids.begin(), other.m_ids.begin() + other.m_count);
    m_count = other.m_count;
}

bool GameObjectStateAnimId::ResolveAnimNames(char const* name, GameObject& object, AnimNames& out, bool keepExisting)
{
    LevelSceneObject const* model = object.Get3DObject();
    // False here means keep what is there; ResolveAnims then returns the present count.
    if (keepExisting && m_count > 0 && model && model->HasAnimSet())
        return false;
    out.count = 0;
    if (!name || !*name)
        return false;
    if (std::strcmp(name, "self") == 0 || std::strcmp(name, "&") == 0 || std::strcmp(name, "cutscene") == 0) {
        out.ids[0] = name[0] == 's' ? kSelf : name[0] == '&' ? kBase : kCutscene;
        out.count = 1;
        return true;
    }
    std::string full = object.m_animPrefix + name;
    for (char& c : full)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t const star = full.find('*');
    if (star != std::string::npos) {
        full.resize(star);
        FileManager* files = FileManager::s_mgr;
        int const shortest = files ? files->_GetShortestIdFromPrefix(full.c_str()) : -1;
        if (shortest < 0)
            return false;
        char folder[256];
        // The shortest match only tells the folder; its resources with the prefix become the
        // alternatives, up to kMaxNames.
        if (!files->_GetDvdFolder(shortest, folder, static_cast<int>(sizeof folder)))
            return false;
        // The folder's matches are counted first: the look-up writes every one it finds.
        std::vector<int> found(static_cast<std::size_t>(
            std::max(files->_GetResIdsFromDvdFolderAndPrefix(folder, full.c_str(), nullptr), 0)));
        int const n = files->_GetResIdsFromDvdFolderAndPrefix(folder, full.c_str(), found.data());
        for (int i = 0; i < n && out.count < kMaxNames; ++i)
            out.ids[out.count++] = found[i];
        return out.count > 0;
    }
    out.ids[out.count++] = LookUp(full + "_lsdb");
    if (object.IsCharacter() || object.m_type == GameObject::kTypeFPArms) {
        // Cleared first, since a table can be resolved again for a name with fewer variants.
        m_oneHand = m_grip = m_gripOffset = false;
        struct Variant {
            char const* suffix;
            bool GameObjectStateAnimId::*bit;
        };
        for (Variant v : {Variant{"_1h_lsdb", &GameObjectStateAnimId::m_oneHand},
                          Variant{"_grip_lsdb", &GameObjectStateAnimId::m_grip},
                          Variant{"_gripoffset_lsdb", &GameObjectStateAnimId::m_gripOffset}}) {
            int const id = LookUp(full + v.suffix);
            if (id >= 0) {
                out.ids[out.count++] = id;
                this->*v.bit = true;
            }
        }
    }
    return true;
}

int GameObjectStateAnimId::ResolveAnimIds(GameObject& object, AnimNames const& names, bool keepMissing)
{
    LevelSceneObject* model = object.Get3DObject();
    if (static_cast<int>(m_ids.size()) < names.count)
        m_ids.resize(static_cast<std::size_t>(names.count), -1);
    for (int i = m_count; i < names.count; ++i)
        m_ids[static_cast<std::size_t>(i)] = -1;
    int const before = m_count;
    m_count = 0;
    for (int j = 0; j < names.count; ++j) {
        int const id = names.ids[j];
        int& slot = m_ids[static_cast<std::size_t>(m_count)];
        // An index found earlier is kept. m_count never exceeds j, so packing does not overwrite
        // an entry still to be read.
        if (j < before && m_ids[static_cast<std::size_t>(j)] != -1 && model && model->HasAnimSet()) {
            slot = m_ids[static_cast<std::size_t>(j)];
            ++m_count;
            continue;
        }
        int index = -1;
        if (id <= kSelf && id >= kCutscene)
            index = kSpecialIndex[kSelf - id];
        else if (id >= 0 && model)
            index = model->FindAndLoadAnim(id);
        // Without keepMissing, a failed second name of three leaves a count of 2, with the third
        // in slot 1; with it, -1 holds the place.
        if (index < 0 && !keepMissing)
            continue;
        slot = index;
        ++m_count;
    }
    return m_count;
}

int GameObjectStateAnimId::ResolveAnims(char const* name, GameObject& object)
{
    AnimNames names;
    if (!ResolveAnimNames(name, object, names, true))
        return m_count;
    return ResolveAnimIds(object, names, false);
}
