/*
 * Turns one parametric animation set record of a loaded database into playable objects.
 * Construction first loads the listed animation libraries into one shared animation set and
 * resolves the clip records to a table of ids, then builds the controllers, which receive a
 * pointer to that table; this order must stay. Controllers are found by name among those built up
 * front, while weight tables and animation trees are looked up in the record on each request. Bad
 * entries are logged or skipped one by one, so the rest of the set still works.
 */
#include "lumora/collada/animation/CParametricAnimationSet.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CParametricAnimationTree.h"
#include "lumora/collada/animation/CParametricController3d.h"
#include "lumora/collada/animation/CPlanarParametricController2d.h"
#include "lumora/collada/animation/CSphericalParametricController2d.h"
#include "lumora/os/Printer.h"

#include <cstring>
#include <string>

namespace lumora::collada {

namespace {

// A list of the record; one that does not lie in the image is logged and read as empty.
template <class T>
std::span<const T> records(const CColladaDatabase& db, const res::vector<T>& list, const char* setId,
                           const char* what)
{
    // A count of zero is a valid empty list and stays silent. A negative count takes the same path
    // as a list outside the image: empty and logged.
    if (list.Count == 0)
        return {};
    std::span<const T> out = list.Count > 0 ? db.get(list) : std::span<const T>();
    if (out.empty())
        os::Printer::logf(ELL_ERROR, "Parametric animation set %s: %d %s do not lie in the file", setId, list.Count,
                          what);
    return out;
}

// A null name matches nothing, not even another null, so records without a readable name are never
// found.
bool same(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

CParametricAnimationSet::CParametricAnimationSet(const CColladaDatabase& db, const SParametricAnimationSet& record)
    : IObject(db, db.text(record.Id)), Record(&record)
{
    createAnimationSet();
    const auto controllers = records(Database, Record->Controllers, Id, "controllers");
    Controllers.reserve(controllers.size());
    // Records of an unknown kind yield null and are left out, so an index in Controllers need not
    // equal the record's index.
    for (const auto& c : controllers)
        if (boost::intrusive_ptr<IParametricController> controller = createParametricController(c))
            Controllers.push_back(controller);
}

CParametricAnimationSet::~CParametricAnimationSet()
{
    // The controllers go first because they were built with a pointer into ClipIDs; the database
    // is let go last.
    Controllers.clear();
    ClipIDs.clear();
    AnimationSet.reset();
    releaseDatabase();
}

void CParametricAnimationSet::createAnimationSet()
{
    std::string folder = Database.getFileName();
    // Library files are named relative to the folder of the set's own file, with either slash
    // accepted: "data/anim/set.bin" is cut to "data/anim", and the slash added below makes
    // "data/anim/".
    const std::size_t cut = folder.find_last_of("\\/");
    if (cut != std::string::npos)
        folder.resize(cut);
    folder += '/';

    AnimationSet = new CAnimationSet();
    const auto libraries = records(Database, Record->Libraries, Id, "animation libraries");
    // Where each library entry landed in the set: entries naming one file share a library, and
    // a file that does not load has none (-1), so later clips still name their own animations.
    std::vector<int> placed(libraries.size(), -1);
    for (std::size_t k = 0; k < libraries.size(); ++k) {
        const char* file = Database.text(libraries[k].File);
        if (!file) {
            os::Printer::logf(ELL_ERROR, "Parametric animation set %s: library %d names no file", Id,
                              static_cast<int>(k));
            continue;
        }
        const std::string path = folder + file;
        const CColladaDatabase library(path.c_str());
        if (!library.isLoaded()) {
            os::Printer::logf(ELL_ERROR, "Parametric animation set %s: cannot load animation library %s", Id,
                              path.c_str());
            continue;
        }
        placed[k] = AnimationSet->addAnimationLibrary(library);
    }
    AnimationSet->compile();

    const auto clips = records(Database, Record->Clips, Id, "clips");
    // The table keeps one id per clip record, resolved or not, because controllers refer to clips
    // by position. Entries that can't be resolved keep their default values.
    ClipIDs.assign(clips.size(), SAnimationClipID{});
    for (std::size_t k = 0; k < clips.size(); ++k) {
        const char* library = Database.text(clips[k].Library);
        const char* clip = Database.text(clips[k].Clip);
        std::size_t entry = 0;
        // Finds the first library entry with the clip's library name; reaching the end means there
        // is none.
        while (entry < libraries.size() && !same(Database.text(libraries[entry].Name), library))
            ++entry;
        if (entry == libraries.size())
            continue;
        SAnimationClipID& id = ClipIDs[k];
        // The id's animation is the library's index in the merged set, not its position in the
        // record's list: if entries 0 and 1 name the same file, both give the same number.
        id.Animation = placed[entry];
        if (id.Animation < 0)
            continue;
        const auto names = AnimationSet->getLibrary(id.Animation).getAnimationClipLibrary();
        const CColladaDatabase& owner = AnimationSet->getLibrary(id.Animation);
        // The clip number is the position within that one library, so it has meaning only together
        // with the id's animation.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (same(owner.text(names[i].Name), clip)) {
                id.Clip = static_cast<std::int32_t>(i);
                break;
            }
    }
}

boost::intrusive_ptr<IParametricController>
CParametricAnimationSet::createParametricController(const parametric_animation_set::SParametricController& record)
{
    const SAnimationClipID* ids = ClipIDs.empty() ? nullptr : ClipIDs.data();
    const int count = static_cast<int>(ClipIDs.size());
    if (record.Kind == EPCT_3D)
        return new CParametricController3d(Database, record, ids, count);
    if (record.Kind != EPCT_2D)
        return nullptr;
    // A two-dimensional block starts with a 32-bit word that picks the surface: 0 is planar, 1 is
    // spherical, and another value gives no controller.
    const std::uint32_t* surface = Database.get(record.Block.as<std::uint32_t>());
    if (!surface) {
        os::Printer::logf(ELL_ERROR, "Parametric animation set %s: controller %s has no data", Id,
                          Database.text(record.Id) ? Database.text(record.Id) : "");
        return nullptr;
    }
    if (*surface == 0)
        return new CPlanarParametricController2d(Database, record, ids, count);
    if (*surface == 1)
        return new CSphericalParametricController2d(Database, record, ids, count);
    return nullptr;
}

boost::intrusive_ptr<IParametricController> CParametricAnimationSet::getParametricController(const char* name) const
{
    for (const auto& controller : Controllers)
        if (same(controller->getId(), name))
            return controller;
    return nullptr;
}

// The result points into the database's own data rather than to a copy, so it must not be used
// after that data is released.
const parametric_animation_set::STrackWeightTable* CParametricAnimationSet::getTrackWeights(const char* name) const
{
    for (const auto& table : records(Database, Record->TrackWeights, Id, "track-weight tables"))
        if (same(Database.text(table.Name), name))
            return &table;
    return nullptr;
}

// Each call builds a new tree, so two callers don't share animators or weights. The loop runs to
// the end, so with repeated names the last match is returned. A tree whose records were refused is
// still returned, but without a root animator.
boost::intrusive_ptr<CParametricAnimationTree> CParametricAnimationSet::createAnimationTree(const char* name)
{
    boost::intrusive_ptr<CParametricAnimationTree> tree;
    for (const auto& record : records(Database, Record->Trees, Id, "animation trees"))
        if (same(Database.text(record.Name), name))
            tree = new CParametricAnimationTree(*this, record);
    return tree;
}

} // namespace lumora::collada
