/*
 * Builds a drawable mesh from a geometry record of a loaded resource file and later takes it apart
 * without leaving buffers over freed data. The constructor finds the mesh record, resident in the
 * file or loaded on demand as a counted block, and makes a mesh buffer per primitive group, either
 * its own or shared through the file's table. The copy constructor shares the buffers and takes
 * its own hold on the block. The destructor gives that hold back, after detaching buffers that
 * others still use from the block's memory.
 */
#include "lumora/collada/mesh/CMesh.h"

#include "collada/mesh/MeshBinding.h"

#include "lumora/collada/mesh/MeshBufferConstruction.h"

#include "lumora/collada/file/CResFile.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <limits>

namespace lumora::collada {

// Guards the file's table of shared mesh buffers. The constructor holds it from lookup to
// creation, so two threads cannot both build the same group; the destructor takes it after giving
// up MeshBufferSharedContentLock, not while holding it.
std::mutex CMesh::ResFileSharedContentLock;

// The default for meshes that have no process buffer to prepare.
video::E_DRIVER_ALLOCATION_RESULT IMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP, video::IVideoDriver*,
                                                                     std::uint32_t)
{
    return video::EDAR_UNAVAILABLE;
}

void IMesh::releaseProcessBuffer(video::IVideoDriver*, std::uint32_t) {}

void IMesh::init(video::IVideoDriver*, bool) {}

void IMesh::setTransform(video::IVideoDriver* driver, const core::matrix4& transformation)
{
    if (driver != nullptr)
        driver->setTransform(video::ETS_WORLD, transformation);
}

void IMesh::attach(CRootSceneNode*) {}

// An early return leaves a mesh without buffers and with the inverted starting box, whose minimum
// lies above its maximum and which so encloses nothing.
CMesh::CMesh(const CColladaDatabase& database, video::IVideoDriver* driver, const SGeometry& geometry,
             const SBufferConfig& vertexConfig, const SBufferConfig& indexConfig, bool sharing)
    : collada::IMesh(database, database.text(geometry.Id)), Geometry(&geometry),
      BoundingBox(Huge, Huge, Huge, -Huge, -Huge, -Huge)
{
    const SCollada* root = database.getRoot();
    if (root == nullptr)
        return;
    if (const res::SOnDemandPointer* pointer = onDemandPointer()) {
        const void* data = database.acquire(*pointer);
        if (data == nullptr) {
            // The file may have gone from the disk since it was loaded: no buffers, no crash.
            os::Printer::logf(ELL_ERROR, "database %s: geometry %s: its on-demand data cannot be read",
                              database.getFileName(), getId());
            return;
        }
        // From here on the destructor owes the database one release.
        HoldsBlock = true;
        Mesh = static_cast<const SMesh*>(data);
    } else {
        Mesh = database.getMesh(&geometry);
    }
    if (Mesh == nullptr) {
        os::Printer::logf(ELL_ERROR, "database %s: geometry %s has no mesh record", database.getFileName(), getId());
        return;
    }
    const CResFile& file = *database.getResFile();
    // The size of the span counts, not GroupCount: a range outside the file comes back empty and
    // gives no buffers.
    const std::uint32_t groups =
        static_cast<std::uint32_t>(database.get(Mesh->Groups, Mesh->GroupCount).size());
    if (groups == 0 && Mesh->GroupCount > 0)
        os::Printer::logf(ELL_ERROR, "database %s: geometry %s: its primitive groups lie outside the file",
                          database.getFileName(), getId());
    Buffers.reserve(groups);
    const SMeshBuffer* records = database.get(Mesh->Groups, Mesh->GroupCount).data();
    for (std::uint32_t i = 0; i < groups; ++i) {
        SBuffer entry;
        if (sharing) {
            std::lock_guard<std::mutex> lock(ResFileSharedContentLock);
            // The slot is a reference into the file's table, so filling it offers the buffer to
            // later meshes of the same group. Their vertexConfig and indexConfig then have no
            // effect on it.
            boost::intrusive_ptr<IReferenceCounted>& slot = file.getSharedObject(&records[i]);
            if (!slot)
                slot = constructMeshBuffer(driver, file, *Mesh, i, vertexConfig, indexConfig);
            entry.MeshBuffer = static_cast<scene::CMeshBuffer*>(slot.get());
        } else {
            entry.MeshBuffer = constructMeshBuffer(driver, file, *Mesh, i, vertexConfig, indexConfig);
        }
        Buffers.push_back(std::move(entry));
    }
    const float* b = Mesh->Box;
    BoundingBox = core::aabbox3d<float>(b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Both meshes point to the same mesh buffers, but their material slots can then be changed
// separately. The copy acquires the block again because each of the two destructors releases its
// own hold.
CMesh::CMesh(const CMesh& other)
    : collada::IMesh(other.Database), Buffers(other.Buffers), Geometry(other.Geometry), Mesh(other.Mesh),
      BoundingBox(other.BoundingBox)
{
    if (other.HoldsBlock) {
        if (const res::SOnDemandPointer* pointer = onDemandPointer())
            HoldsBlock = Database.acquire(*pointer) != nullptr;
    }
}

CMesh::~CMesh()
{
    const res::SOnDemandPointer* pointer = HoldsBlock ? onDemandPointer() : nullptr;
    if (pointer != nullptr && Mesh != nullptr) {
        const CResFile& file = *Database.getResFile();
        const std::span<const SMeshBuffer> groups = Database.get(Mesh->Groups, Mesh->GroupCount);
        {
            std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
            // Buffers over the block that another mesh still uses must outlive its data.
            for (std::size_t i = 0; i < Buffers.size() && i < groups.size(); ++i) {
                video::IBuffer* index = file.findSharedBuffer(&groups[i]);
                // Two references are allowed for, the file's table and this mesh's buffer. A third
                // means another user, and data the buffer does not own lies in the block, so it is
                // copied before the block can go.
                if (index != nullptr && index->getReferenceCount() > 2 && !index->ownsData()) {
                    os::Printer::log("Dynamic Index Data is used somewhere else, clone the data", ELL_INFORMATION);
                    index->copy();
                }
                file.dropSharedBuffer(&groups[i]);
            }
            if (video::IBuffer* vertices = file.findSharedBuffer(Mesh)) {
                // One reference for the file's table plus one per vertex stream of this mesh's
                // buffers: two buffers with 3 and 4 streams make 8, so a count of 9 shows an
                // outside user.
                int expected = 1;
                for (const SBuffer& entry : Buffers)
                    if (entry.MeshBuffer)
                        expected += entry.MeshBuffer->getVertexStreams()->getStreamCount();
                if (vertices->getReferenceCount() > expected && !vertices->ownsData()) {
                    os::Printer::log("Dyanmic Source Data is used somewhere else, clone the data", ELL_INFORMATION);
                    vertices->copy();
                }
                file.dropSharedBuffer(Mesh);
            }
        }
        // The block may be freed here. Below, groups serves only for its addresses, as table keys;
        // its records must not be read any more.
        Database.release(*pointer);
        if (file.getImage().useCount(*pointer) == 0) {
            // The group records lay in the freed block: their cached mesh buffers go with it,
            // and the addresses may come back for another block.
            std::lock_guard<std::mutex> lock(ResFileSharedContentLock);
            for (const SMeshBuffer& group : groups)
                file.dropSharedObject(&group);
        }
    } else if (pointer != nullptr) {
        Database.release(*pointer);
    }
    // Members are destroyed after the destructor's body, which would be after releaseDatabase, so
    // the references are dropped by hand first.
    for (SBuffer& entry : Buffers) {
        entry.AttributeMap.reset();
        entry.Material.reset();
        entry.MeshBuffer.reset();
    }
    Buffers.clear();
    releaseDatabase();
}

// With on-demand geometries the record's Mesh reference leads to an SOnDemandPointer, so it is
// read under that type. The constructors call this, so Database and Geometry must already be set
// by their initializer lists.
const res::SOnDemandPointer* CMesh::onDemandPointer() const
{
    const SCollada* root = Database.getRoot();
    if (root == nullptr || root->GeometriesOnDemand <= 0 || Geometry == nullptr)
        return nullptr;
    return Database.get(Geometry->Mesh.as<res::SOnDemandPointer>());
}

boost::intrusive_ptr<scene::IMesh> CMesh::clone() const
{
    return boost::intrusive_ptr<scene::IMesh>(new CMesh(*this));
}

boost::intrusive_ptr<scene::CMeshBuffer> CMesh::getMeshBuffer(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].MeshBuffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CMesh::getMaterial(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CMesh::getMaterialVertexAttributeMap(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].AttributeMap : nullptr;
}

void CMesh::setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (index >= Buffers.size())
        return;
    Buffers[index].Material = material;
    Buffers[index].AttributeMap = attributeMap;
}

} // namespace lumora::collada
