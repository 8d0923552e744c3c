/*
 * Keeps one animation record list and one engine set per resource folder, found through the folder
 * of any resource in it. A set starts with the records only; LoadAnim then reads single files into
 * the engine set, and Compile fixes the track layout and fills in the lengths. From then on
 * LoadAnim builds and compiles a replacement engine set instead of adding to the current one.
 * Records refer to engine data by library index, so libraries must keep their order across
 * replacements.
 */
#include "Scene/Objects/SceneAnimationSet.h"

#include "Scene/Objects/CustomAnimators.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Objects/SceneObject.h"

#include "Data/FileManager.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/file/CColladaDatabase.h"

#include <cstring>

using namespace lumora;

std::map<std::string, std::unique_ptr<SceneAnimationSet>> SceneAnimationSet::s_animationSets;

namespace {

// The compiled length of a library of the set; 0 outside its list.
float LibraryLength(collada::CAnimationSet const& set, int library)
{
    // Lengths are listed by library index. The sign is tested as well, because -1 marks a record
    // without a library.
    auto const& lengths = set.getLengths();
    auto const index = static_cast<std::size_t>(library);
    return library >= 0 && index < lengths.size() ? lengths[index] : 0.0f;
}

} // namespace

SceneAnimationSet* SceneAnimationSet::GetAnimationSetFromAnimName(char const* resourceName)
{
    FileManager const* table = FileManager::s_mgr;
    if (!table || !resourceName)
        return nullptr;
    const int id = table->_GetId(resourceName);
    if (id < 0)
        return nullptr;
    // The registry key is the resource's path up to its last slash, so "a/b/run" and "a/b/walk"
    // share the set of "a/b".
    std::string folder = table->_GetDvdName(id);
    const std::size_t slash = folder.rfind('/');
    folder.resize(slash == std::string::npos ? 0 : slash);
    auto found = s_animationSets.find(folder);
    if (found == s_animationSets.end())
        found = s_animationSets.emplace(folder, std::make_unique<SceneAnimationSet>(folder.c_str())).first;
    return found->second.get();
}

void SceneAnimationSet::CompileAnimationSets()
{
    for (auto& [folder, set] : s_animationSets)
        set->Compile();
}

// Destroys the sets, so pointers got from GetAnimationSetFromAnimName must not be used after this.
void SceneAnimationSet::ClearAnimationSets()
{
    s_animationSets.clear();
}

SceneAnimationSet::SceneAnimationSet(char const* folder) : m_engineSet(new collada::CAnimationSet())
{
    for (char const* name : {"self", "&", "cutscene"}) {
        Anim builtIn;
        builtIn.name = name;
        // Marked as loaded so that LoadAnim passes them by: they have no file, and their library
        // index stays -1.
        builtIn.state = kLoaded;
        AddAnim(builtIn);
    }
    FileManager const* table = FileManager::s_mgr;
    FileManager::Folder const* listing = table ? table->_GetFolder(folder) : nullptr;
    if (!listing)
        return;
    // Every file of the folder, however many (the listing is not copied into fixed room).
    for (FileManager::File const& file : listing->Files()) {
        if (!std::strstr(file.shortName, "_lsdb"))
            continue;
        Anim anim;
        anim.id = file.id;
        anim.name = file.shortName;
        AddAnim(anim);
    }
}

SceneAnimationSet::~SceneAnimationSet() = default;

// Records are only ever appended, which keeps indices stable. Growing the vector can move the
// records, though, so a pointer from GetAnim must not be used after this call. A repeated id leads
// to the newest record.
int SceneAnimationSet::AddAnim(Anim const& anim)
{
    m_anims.push_back(anim);
    const int index = static_cast<int>(m_anims.size()) - 1;
    m_ids[anim.id] = index;
    return index;
}

int SceneAnimationSet::FindAnim(int resId) const
{
    auto found = m_ids.find(resId);
    return found == m_ids.end() ? -1 : found->second;
}

SceneAnimationSet::Anim const* SceneAnimationSet::GetAnim(int index) const
{
    return index >= 0 && index < GetNumAnims() ? &m_anims[static_cast<std::size_t>(index)] : nullptr;
}

char const* SceneAnimationSet::GetAnimName(int index) const
{
    Anim const* anim = GetAnim(index);
    return anim ? anim->name.c_str() : "";
}

float SceneAnimationSet::GetAnimLength(int index) const
{
    Anim const* anim = GetAnim(index);
    return anim ? anim->length : 0.0f;
}

// Acts only on records still waiting for their file; built-in, mixed and already loaded ones
// return at once.
void SceneAnimationSet::LoadAnim(int index)
{
    if (index < 0 || index >= GetNumAnims() || m_anims[static_cast<std::size_t>(index)].state != kNotLoaded)
        return;
    Anim& anim = m_anims[static_cast<std::size_t>(index)];
    // Set before the file is read, so a file that fails is not tried again; its record keeps
    // library index -1 and length 0.
    anim.state = kLoaded;
    boost::intrusive_ptr<collada::CResFile> file = SceneObject::LoadSharedResFile(anim.id);
    if (!file)
        return;
    collada::CColladaDatabase database(file, &CustomColladaFactory::factory);
    if (!m_compiled) {
        // Before compilation the library is only gathered; its length is filled in by Compile.
        anim.libraryIndex = m_engineSet->addAnimationLibrary(database);
        return;
    }
    // Players of the compiled set read its track layout every frame: it never changes under
    // them. A file loaded later (an object spawned after the level loaded) goes into a new set
    // holding the same libraries in the same order, so every record keeps its library index;
    // players made from now on play the new set, the others keep theirs.
    boost::intrusive_ptr<collada::CAnimationSet> next(new collada::CAnimationSet());
    for (collada::CColladaDatabase const& library : m_engineSet->getLibraries())
        next->addAnimationLibrary(library);
    // Added after the copied libraries, so their indices do not shift: with three already there, 0
    // to 2 stay and this one is added behind them.
    anim.libraryIndex = next->addAnimationLibrary(database);
    // The same mismatch behaviour as in Compile, and likewise set before compiling.
    next->setMismatchBehavior(collada::EMB_KEEP_CHANNEL);
    next->compile();
    // Replaced only once the new set is compiled. The other records keep their lengths, so just
    // this one is filled in.
    m_engineSet = next;
    anim.length = LibraryLength(*m_engineSet, anim.libraryIndex);
}

int SceneAnimationSet::FindMixedAnim(int a, int b)
{
    Anim const* first = GetAnim(a);
    Anim const* second = GetAnim(b);
    if (!first || !second)
        return -1;
    const int mappings = FileManager::s_mgr ? FileManager::s_mgr->_GetNumMappings() : 0;
    // Combines both ids so that order counts: with 1000 mappings, ids 5 and 7 give 7005, while 7
    // and 5 give 5007. Asking again for the same pair finds the record already made.
    const int id = first->id + mappings * second->id;
    if (const int known = FindAnim(id); known >= 0)
        return known;
    Anim mixed;
    mixed.id = id;
    // Both names whole, whatever their length.
    mixed.name = first->name + "+" + second->name;
    // Library indices and length are copied as the components have them at this moment; the length
    // is that of the first one.
    mixed.libraryIndex = first->libraryIndex;
    mixed.secondLibraryIndex = second->libraryIndex;
    mixed.state = kMixed;
    mixed.length = first->length;
    mixed.componentA = a;
    mixed.componentB = b;
    // The component pointers are finished with by now, as adding the record may move the vector
    // they point into.
    return AddAnim(mixed);
}

void SceneAnimationSet::Compile()
{
    if (m_compiled)
        return;
    m_engineSet->setMismatchBehavior(collada::EMB_KEEP_CHANNEL);
    m_engineSet->compile();
    for (Anim& anim : m_anims) {
        // Mixed records pass this test too and take the length of their first component's library.
        if (anim.state <= kNotLoaded || anim.libraryIndex == -1)
            continue;
        anim.length = LibraryLength(*m_engineSet, anim.libraryIndex);
    }
    // From here on LoadAnim leaves the current engine set alone and replaces it instead.
    m_compiled = true;
}

// Plays the engine set in force at the call, so an animation loaded late must be loaded before its
// player is made.
boost::intrusive_ptr<collada::CSceneNodeAnimatorSet> SceneAnimationSet::CreateSceneNodeAnimatorSet() const
{
    return new CustomSceneNodeAnimatorSet(m_engineSet);
}

boost::intrusive_ptr<collada::CSceneNodeAnimatorSnapShot> SceneAnimationSet::CreateSceneNodeAnimatorSnapShot() const
{
    return new CustomSceneNodeAnimatorSnapShot(m_engineSet);
}
