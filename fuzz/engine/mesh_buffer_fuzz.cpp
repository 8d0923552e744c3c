// Mesh buffers over the geometry records of arbitrary scene databases: every primitive group
// of every mesh (read from the file, in place, and from on-demand blocks) built on a null
// driver, then its indices and positions read back through the buffers made over the file.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"


using namespace lumora;
using namespace lumora::collada;

namespace {

// Volatile, so the bytes and the box result folded into it count as used and the reads cannot be
// optimised away.
volatile unsigned Sink;

// Builds each primitive group of one mesh as its own buffer, samples its indices, and gathers the
// buffers into one mesh for the bounding box. A group that yields no buffer is skipped and the
// rest still run.
void build(video::IVideoDriver* driver, const CResFile& file, const SMesh& mesh)
{
    boost::intrusive_ptr<scene::CMesh> whole(new scene::CMesh);
    const std::int32_t groups = mesh.GroupCount < 64 ? mesh.GroupCount : 64;
    // The bound is inclusive: with a GroupCount of 3 this asks for groups 0 to 3, so the last
    // request is one past the end. Above 64 groups the loop stops at index 64.
    for (std::int32_t g = 0; g <= groups; ++g) {
        boost::intrusive_ptr<scene::CMeshBuffer> mb =
            constructMeshBuffer(driver, file, mesh, static_cast<std::uint32_t>(g), {}, {});
        if (!mb)
            continue;
        const video::CPrimitiveStream& p = mb->getPrimitiveStream();
        if (p.IndexBuffer) {
            if (const auto* bytes = static_cast<const unsigned char*>(p.IndexBuffer->map(video::EBRMA_READ))) {
                // Samples bytes 0, 97, 194 and so on, so a 200-byte buffer costs three reads.
                for (unsigned i = 0; i < p.IndexBuffer->getSize(); i += 97)
                    Sink = Sink + bytes[i];
                p.IndexBuffer->unmap();
            }
        }
        whole->addMeshBuffer(mb);
    }
    whole->recalculateBoundingBox();
    Sink = Sink + static_cast<unsigned>(whole->getBoundingBox().MaxEdge.X != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static video::CNullDriver* driver = fuzzsupport::NullDriver();
    fuzzsupport::InputReader reader(data, size);
    for (bool inPlace : {false, true}) {
        boost::intrusive_ptr<CResFile> file(new CResFile("fuzz.lsdb", fuzzsupport::MemoryFile(data, size), inPlace));
        if (!file->isLoaded())
            continue;
        CColladaDatabase db(file);
        const SCollada* root = db.getRoot();
        if (root == nullptr)
            continue;
        for (const SGeometry& g : db.get(root->Geometries)) {
            if (g.Kind != EGK_MESH)
                continue;
            // With on-demand geometry, g.Mesh refers to a pointer record for a separate block,
            // which has to be acquired before the mesh can be read.
            if (root->GeometriesOnDemand > 0) {
                const auto* pointer = db.get(g.Mesh.as<res::SOnDemandPointer>());
                if (pointer == nullptr)
                    continue;
                const void* block = file->getImage().acquire(*pointer, reader);
                // The size comes from the input, so a block shorter than SMesh must not be viewed
                // as one.
                if (block != nullptr && pointer->Size >= sizeof(SMesh))
                    build(driver, *file, *static_cast<const SMesh*>(block));
                // Kept apart from the size test so that a block too short to build from is still
                // released.
                if (block != nullptr)
                    file->getImage().release(*pointer);
            } else if (const SMesh* m = db.getMesh(&g)) {
                build(driver, *file, *m);
            }
        }
    }
    return 0;
}
