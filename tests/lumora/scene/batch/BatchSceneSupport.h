/*
 * Builds small scenes from quads held in memory and reads the geometry of mesh buffers back as
 * plain vectors for comparison. World owns the driver, the scene manager, two materials and the
 * quads; addQuad turns corner coordinates into Triangles, wraps them in a mesh and hangs a node
 * for it under the root. Both materials share one shader and differ in blend state and name.
 * indicesOf and positionsOf work on a mesh buffer, but only for 16-bit indices and for float
 * positions in the first vertex stream.
 */
#pragma once
// Shared pieces of the batch mesh, compiler and batch node tests: a recording driver with a
// positions-only program, opaque and blended materials of it, triangle meshes, and a scene of
// mesh nodes that can be compiled.
#include "lumora/video/batch/BatchTestSupport.h"

#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/scene/batch/CBatchSceneNode.h"
#include "lumora/scene/batch/SBatchMeshCompiler.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/mesh/CMesh.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <vector>

namespace batchscene {

using namespace lumora;

// Triangles with float positions and 16-bit indices; owns its data.
struct Triangles {
    Triangles(video::IVideoDriver& driver, const std::vector<float>& positions, const std::vector<std::uint16_t>& list)
        : draw(new batchtest::Draw(driver, positions, list))
    {
        // The buffer is built on the streams and primitives of draw, so draw has to exist first.
        // As the member declared first, draw is also destroyed last.
        buffer = new scene::CMeshBuffer(draw->streams, draw->primitives);
    }
    std::unique_ptr<batchtest::Draw> draw;
    boost::intrusive_ptr<scene::CMeshBuffer> buffer;
};

// One quad (two triangles) in the z = z0 plane covering [x0, x1] x [y0, y1].
inline std::vector<float> quad(float x0, float y0, float x1, float y1, float z0 = 0.0f)
{
    // Corners run counter-clockwise seen from +Z: quad(0, 0, 2, 1) gives (0,0), (2,0), (2,1),
    // (0,1), all at z0. quadIndices relies on this order.
    return {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0};
}
// Both triangles share the diagonal from corner 0 to corner 2 and have the same winding.
inline std::vector<std::uint16_t> quadIndices() { return {0, 1, 2, 0, 2, 3}; }

// Member order matters: manager is constructed from driver, so driver must stay declared before
// it. The constructor body uses maker, which is already constructed by then.
struct World {
    World()
        : driver(new drawtest::RecordingDriver),
          manager(new scene::CSceneManager(driver, nullptr, new scene::CSceneGraphCuller, nullptr, nullptr, nullptr))
    {
        using namespace lumora::video;
        maker.param("factor", ESPT_CONSTANT, ESPVT_FLOAT);
        shader = maker.program(driver.get(), "positions",
                               {SShaderVertexAttributeDef("position", EVA_POSITION, EVAVT_FLOAT, 3, 0)});
        detail::renderpass::SRenderState opaqueState;
        detail::renderpass::SRenderState blendState;
        blendState.setBlendEnable(true);
        opaqueRenderer = maker.build(driver.get(), "Opaque", shader, {{opaqueState}});
        blendRenderer = maker.build(driver.get(), "Blend", shader, {{blendState}});
        opaque = CMaterial::allocate(opaqueRenderer, "wall");
        blended = CMaterial::allocate(blendRenderer, "glass");
    }
    ~World()
    {
        // The scene is cleared while parts still owns the Draw objects behind its mesh buffers;
        // swapping the two calls would free them first.
        manager->clear();
        parts.clear();
    }

    // A mesh node of one quad with the material, under the root.
    boost::intrusive_ptr<scene::CMeshSceneNode> addQuad(float x0, float y0, float x1, float y1,
                                                        const boost::intrusive_ptr<video::CMaterial>& material,
                                                        float z = 0.0f)
    {
        parts.emplace_back(new Triangles(*driver, quad(x0, y0, x1, y1, z), quadIndices()));
        boost::intrusive_ptr<scene::CMesh> mesh(new scene::CMesh);
        mesh->addMeshBuffer(parts.back()->buffer, material);
        // The box is computed after the buffer is added, so that it covers the quad before a node
        // is made from the mesh.
        mesh->recalculateBoundingBox();
        boost::intrusive_ptr<scene::CMeshSceneNode> node(new scene::CMeshSceneNode(mesh));
        manager->getRootSceneNode()->addChild(node);
        // Runs after addChild, because an absolute transform builds on the parent's.
        node->updateAbsolutePosition(false);
        return node;
    }

    boost::intrusive_ptr<drawtest::RecordingDriver> driver;
    boost::intrusive_ptr<scene::CSceneManager> manager;
    drawtest::RendererMaker maker;
    boost::intrusive_ptr<video::IShader> shader;
    boost::intrusive_ptr<video::CMaterialRenderer> opaqueRenderer;
    boost::intrusive_ptr<video::CMaterialRenderer> blendRenderer;
    boost::intrusive_ptr<video::CMaterial> opaque;
    boost::intrusive_ptr<video::CMaterial> blended;
    std::vector<std::unique_ptr<Triangles>> parts;
};

// Offset counts bytes, so halving it gives the first 16-bit index: Offset 12 with IndexCount 6
// returns elements 6 to 11.
inline std::vector<std::uint16_t> indicesOf(const scene::CMeshBuffer& buffer)
{
    const video::CPrimitiveStream& p = buffer.getPrimitiveStream();
    const auto* data = static_cast<const std::uint16_t*>(p.IndexBuffer->getData());
    return std::vector<std::uint16_t>(data + p.Offset / 2, data + p.Offset / 2 + p.IndexCount);
}

// Returns x, y, z for each vertex of the streams, whether or not an index refers to it. With
// Offset 0 and Stride 12, vertex 2 is read from byte 24.
inline std::vector<float> positionsOf(const scene::CMeshBuffer& buffer)
{
    const video::SVertexStream& s = *buffer.getVertexStreams()->getStreamsBegin();
    std::vector<float> out;
    const auto* base = static_cast<const unsigned char*>(s.Buffer->getData());
    for (std::uint32_t v = 0; v < buffer.getVertexStreams()->getVertexCount(); ++v) {
        float f[3];
        // Copying the bytes avoids any demand on the alignment of Offset and Stride.
        std::memcpy(f, base + s.Offset + v * s.Stride, sizeof f);
        out.insert(out.end(), f, f + 3);
    }
    return out;
}

} // namespace batchscene
