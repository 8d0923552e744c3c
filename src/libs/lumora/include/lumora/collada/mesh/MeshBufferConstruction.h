#pragma once
// Mesh buffers over the primitive groups of a scene-database mesh record. The group's index
// buffer and the mesh's vertex buffer are shared by every mesh buffer made from the same records
// (the file keeps them) and read the file's data in place: the resource file must outlive them
// (the database mesh holds its database).
#include "lumora/collada/file/SBufferConfig.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <mutex>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::collada {

class CResFile;
struct SMesh;

// Guards the shared buffers of scene-database records.
extern std::mutex MeshBufferSharedContentLock;

// Primitive group `group` of a mesh record of `file`: the group's index buffer and the mesh's
// vertex buffer are created on first use (or switched to the configured usage), then the
// group's streams are laid over the vertex buffer from its smallest vertex on. A group the file
// cannot back (out of range, data outside the image, streams or indices past the vertices) is
// logged and gives null.
boost::intrusive_ptr<scene::CMeshBuffer> constructMeshBuffer(video::IVideoDriver* driver, const CResFile& file,
                                                             const SMesh& mesh, std::uint32_t group,
                                                             const SBufferConfig& vertexConfig,
                                                             const SBufferConfig& indexConfig);

} // namespace lumora::collada
