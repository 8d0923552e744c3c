/*
 * Keeps meshes in one vector sorted by name, so that a lookup by name can use a binary search.
 * Adding or renaming an entry sorts again, which can move entries and make indices and name
 * pointers handed out earlier stale. The methods that create meshes build one only when getMesh
 * does not find its name, and store it through keep. An entry holds a reference, so a mesh lives
 * at least as long as its entry.
 */
#include "lumora/scene/manager/CMeshCache.h"

#include "lumora/core/heapsort.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "lumora/video/mesh/IMesh.h"

#include <algorithm>

namespace lumora::scene {

namespace {

// ASCII only: the bytes of other letters stay as they are.
std::string lowerCase(const char* name)
{
    // A null name becomes the empty string, which then acts as an ordinary key.
    std::string out(name ? name : "");
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            c = static_cast<char>(u - 'A' + 'a');
    }
    return out;
}

} // namespace

CMeshCache::CMeshCache(video::IVideoDriver* driver) : Driver(driver) {}

CMeshCache::~CMeshCache()
{
    clear();
}

// Has to run after any change of a name, because the binary search in getMesh relies on this
// order.
void CMeshCache::sort()
{
    core::heapsort(Meshes.data(), static_cast<int>(Meshes.size()));
}

// A name already present is not replaced: both entries stay, and getMesh returns whichever the
// sort puts first. Null meshes are refused, and clearUnusedMeshes depends on that when it
// dereferences each entry.
void CMeshCache::addMesh(const char* name, const boost::intrusive_ptr<IMesh>& mesh)
{
    if (!mesh)
        return;
    Meshes.push_back(SMeshEntry{lowerCase(name), mesh});
    sort();
}

// Drops the first entry holding this mesh; the same mesh stored under a second name stays. Erasing
// keeps the rest in order, so no sort is needed.
void CMeshCache::removeMesh(const boost::intrusive_ptr<const IMesh>& mesh)
{
    if (!mesh)
        return;
    const int index = getMeshIndex(mesh);
    if (index >= 0)
        Meshes.erase(Meshes.begin() + index);
}

// Compares addresses one by one, since the order by name is of no help here. The index holds only
// until the list next changes.
int CMeshCache::getMeshIndex(const boost::intrusive_ptr<const IMesh>& mesh) const
{
    if (!mesh)
        return -1;
    for (std::size_t i = 0; i < Meshes.size(); ++i)
        if (Meshes[i].Mesh.get() == mesh.get())
            return static_cast<int>(i);
    return -1;
}

boost::intrusive_ptr<IMesh> CMeshCache::getMesh(unsigned index) const
{
    return index < Meshes.size() ? Meshes[index].Mesh : nullptr;
}

boost::intrusive_ptr<IMesh> CMeshCache::getMesh(const char* name) const
{
    // Lower-cased as in addMesh, so a mesh added as "Rock" is also found by "ROCK".
    const std::string key = lowerCase(name);
    const auto it = std::lower_bound(Meshes.begin(), Meshes.end(), key,
                                     [](const SMeshEntry& e, const std::string& k) { return e.Name < k; });
    // The search gives the first entry not below the key, which may have another name: looking for
    // "b" among "a" and "c" lands on "c" and must return null.
    if (it != Meshes.end() && it->Name == key)
        return it->Mesh;
    return nullptr;
}

// The pointer belongs to the entry, so it must not be kept across a change of the list. An index
// out of range gives null.
const char* CMeshCache::getMeshName(unsigned index) const
{
    return index < Meshes.size() ? Meshes[index].Name.c_str() : nullptr;
}

const char* CMeshCache::getMeshName(const boost::intrusive_ptr<const IMesh>& mesh) const
{
    const int index = getMeshIndex(mesh);
    return index >= 0 ? Meshes[static_cast<std::size_t>(index)].Name.c_str() : nullptr;
}

bool CMeshCache::setMeshName(unsigned index, const char* name)
{
    if (index >= Meshes.size())
        return false;
    Meshes[index].Name = name ? name : "";
    // The renamed entry may move here, so the same index can mean another mesh afterwards.
    sort();
    return true;
}

bool CMeshCache::setMeshName(const boost::intrusive_ptr<const IMesh>& mesh, const char* name)
{
    const int index = getMeshIndex(mesh);
    return index >= 0 && setMeshName(static_cast<unsigned>(index), name);
}

bool CMeshCache::isMeshLoaded(const char* name) const
{
    return getMesh(name) != nullptr;
}

void CMeshCache::clear()
{
    Meshes.clear();
}

void CMeshCache::clearUnusedMeshes()
{
    // A count of 1 is the cache's own reference, so nobody else holds the mesh. remove_if keeps
    // the remaining entries in order, and the list stays sorted.
    Meshes.erase(std::remove_if(Meshes.begin(), Meshes.end(),
                                [](const SMeshEntry& e) { return e.Mesh->getReferenceCount() == 1; }),
                 Meshes.end());
}

// A null mesh is passed back but not stored, so the next request for that name tries to create it
// again.
boost::intrusive_ptr<IMesh> CMeshCache::keep(const char* name, const boost::intrusive_ptr<IMesh>& mesh)
{
    if (mesh)
        addMesh(name, mesh);
    return mesh;
}

boost::intrusive_ptr<IMesh>
CMeshCache::addHillPlaneMesh(const char* name, unsigned attributeMask, const core::dimension2d<float>& tileSize,
                             const core::dimension2d<unsigned>& tileCount,
                             const boost::intrusive_ptr<video::CMaterial>& material,
                             const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                             float hillHeight, const core::dimension2d<float>& hillCount,
                             const core::dimension2d<float>& textureRepeat)
{
    // Checked before the lookup, because getMesh would take null for the empty name.
    if (!name)
        return nullptr;
    // A name already in the cache wins over the other arguments: asking again with a different
    // tile size or hill height returns the stored mesh.
    if (boost::intrusive_ptr<IMesh> cached = getMesh(name))
        return cached;
    return keep(name, createHillPlaneMesh(attributeMask, Driver, tileSize, tileCount, material, attributeMap,
                                          hillHeight, hillCount, textureRepeat));
}

boost::intrusive_ptr<IMesh> CMeshCache::addTerrainMesh(const char* name,
                                                       const boost::intrusive_ptr<video::CImage>& texture,
                                                       const boost::intrusive_ptr<video::CImage>& heightmap,
                                                       const core::dimension2d<float>& stretchSize, float maxHeight,
                                                       const core::dimension2d<int>& defaultVertexBlockSize)
{
    if (!name)
        return nullptr;
    if (boost::intrusive_ptr<IMesh> cached = getMesh(name))
        return cached;
    return keep(name, createTerrainMesh(texture, heightmap, stretchSize, maxHeight, Driver, defaultVertexBlockSize,
                                        false));
}

boost::intrusive_ptr<IMesh> CMeshCache::addArrowMesh(const char* name, unsigned attributeMask,
                                                     video::SColor cylinderColour, video::SColor coneColour,
                                                     unsigned cylinderTessellation, unsigned coneTessellation,
                                                     float height, float cylinderHeight, float cylinderRadius,
                                                     float coneRadius)
{
    if (!name)
        return nullptr;
    if (boost::intrusive_ptr<IMesh> cached = getMesh(name))
        return cached;
    // The creator takes both tessellations before the sizes and the colours after them, unlike
    // this method. Neighbouring arguments share a type, so a swapped pair would still compile.
    return keep(name, createArrowMesh(attributeMask, Driver, cylinderTessellation, coneTessellation, height,
                                      cylinderHeight, cylinderRadius, coneRadius, cylinderColour, coneColour,
                                      video::EBU_NONE));
}

boost::intrusive_ptr<IMesh> CMeshCache::addSphereMesh(const char* name, unsigned attributeMask, float radius,
                                                      unsigned segmentsX, unsigned segmentsY)
{
    if (!name)
        return nullptr;
    // Radius and segment counts matter only on the first request: a sphere stored with radius 1
    // also comes back when radius 5 is asked for under its name.
    if (boost::intrusive_ptr<IMesh> cached = getMesh(name))
        return cached;
    return keep(name, createSphereMesh(attributeMask, Driver, radius, segmentsX, segmentsY, video::EBU_NONE));
}

} // namespace lumora::scene
