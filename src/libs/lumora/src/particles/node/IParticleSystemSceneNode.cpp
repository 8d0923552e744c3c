/*
 * Holds what both particle nodes share: materials, culling boxes, track and force lookup, the
 * simulation step, the draw, and geometry pooled between nodes. The pool keeps one quad per vertex
 * layout, one index buffer for all quads and one index buffer per particle mesh; it is emptied
 * when the last node dies. setRenderData() gives a system its mesh and indices, startSystem()
 * initialises it, animateSystem() advances it, and drawSystem() has its vertices baked into a
 * process buffer and draws them. Indices are 16-bit, so the vertex count of the mesh limits how
 * many particles one draw can hold.
 */
#include "lumora/particles/node/IParticleSystemSceneNode.h"

#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/render/PRenderData.h"
#include "lumora/particles/cloud/SParticle.h"
#include "lumora/video/driver/CDriverBinding.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/EShaderParameterTypes.h"

#include <algorithm>
#include <limits>

namespace lumora::ps {

namespace {

// The index buffer for one particle mesh. The owning Mesh pointer keeps the mesh alive while the
// entry exists, so its address cannot be reused by another mesh and match this entry by mistake.
struct SSharedRenderData {
    boost::intrusive_ptr<const scene::CMeshBuffer> Mesh;
    boost::intrusive_ptr<video::IBuffer> Indices;
    // Counted in particles, not in indices or bytes.
    unsigned Capacity = 0;
};

// The geometry pool of all particle nodes. Billboard meshes differ only in vertex attributes, so a
// single index buffer serves them all.
struct SSharedGeometry {
    std::vector<SSharedRenderData> RenderDatas;
    std::vector<boost::intrusive_ptr<scene::CMeshBuffer>> BillboardMeshBuffers;
    boost::intrusive_ptr<video::IBuffer> BillboardIndiceBuffer;
    // Number of quads the billboard index buffer was last built for.
    unsigned BillboardParticleCapacity = 0;
    // Number of living nodes; the pool is cleared when it returns to 0.
    int Nodes = 0;
};

// A function-local static is built on first use, so the pool exists by the time the first node's
// constructor counts itself.
SSharedGeometry& shared()
{
    static SSharedGeometry geometry;
    return geometry;
}

// Two triangles sharing the diagonal from corner 0 to corner 2.
const std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Builds the four-vertex quad used as the billboard template. Returns null without a driver or
// when a buffer or the streams cannot be made, and getBillboardMeshBuffer() then stores nothing,
// so a later call can try again.
boost::intrusive_ptr<scene::CMeshBuffer> createBillboardMeshBuffer(video::IVideoDriver* driver, std::uint32_t flags)
{
    if (driver == nullptr)
        return nullptr;
    boost::intrusive_ptr<video::IBuffer> indices = driver->createBuffer(
        video::EBT_INDEX, video::EBU_NONE, sizeof(kQuadIndices), const_cast<std::uint16_t*>(kQuadIndices), false);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(flags);
    // The vertex buffer starts empty because its size depends on the stride, which is known only
    // once setupStreams() has laid out the attributes.
    boost::intrusive_ptr<video::IBuffer> vertices = driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, 0, nullptr, true);
    if (!indices || !streams || !vertices)
        return nullptr;
    const std::uint16_t stride = streams->setupStreams(vertices, flags);
    // The trailing () zeroes the array, so attributes not filled below, positions among them,
    // start at 0.
    vertices->reset(4u * stride, new unsigned char[4u * stride](), true);
    streams->setVertexCount(4);
    static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Each attribute is filled only if the requested flags gave the quad a stream for it.
    if (const video::SVertexStream* tex = streams->findStream(video::EVA_TEXCOORD0)) {
        video::SVertexStream::SMapBuffer<float> map(*tex, video::EBMA_WRITE);
        if (map.get() != nullptr)
            for (unsigned k = 0; k < 4; ++k) {
                (&map[k])[0] = uv[k][0];
                (&map[k])[1] = uv[k][1];
            }
    }
    if (const video::SVertexStream* normal = streams->findStream(video::EVA_NORMAL)) {
        video::SVertexStream::SMapBuffer<float> map(*normal, video::EBMA_WRITE);
        if (map.get() != nullptr)
            for (unsigned k = 0; k < 4; ++k) {
                (&map[k])[0] = 0.0f;
                (&map[k])[1] = 0.0f;
                (&map[k])[2] = 1.0f;
            }
    }
    // All four colour bytes are 255, which is opaque white.
    if (const video::SVertexStream* colour = streams->findStream(video::EVA_COLOR0)) {
        video::SVertexStream::SMapBuffer<std::uint8_t> map(*colour, video::EBMA_WRITE);
        if (map.get() != nullptr)
            for (unsigned k = 0; k < 4; ++k)
                std::fill_n(&map[k], 4, std::uint8_t{255});
    }
    return new scene::CMeshBuffer(
        streams, video::CPrimitiveStream(indices, 0, 6, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLES));
}

// Fills buffer (or a new one) with count copies of the mesh's indices, each moved past the
// previous copy's vertices.
boost::intrusive_ptr<video::IBuffer> createIndiceBuffer(video::IVideoDriver* driver, unsigned count,
                                                        const scene::CMeshBuffer& mesh,
                                                        boost::intrusive_ptr<video::IBuffer> buffer)
{
    // An existing buffer is refilled in place and returned, so systems that were given it earlier
    // share the larger contents.
    if (!buffer && driver != nullptr)
        buffer = driver->createBuffer(video::EBT_INDEX, video::EBU_NONE, 0, nullptr, true);
    if (!buffer)
        return nullptr;
    const video::CPrimitiveStream& primitives = mesh.getPrimitiveStream();
    const unsigned k = primitives.IndexCount;
    const unsigned v = mesh.getVertexStreams() ? mesh.getVertexStreams()->getVertexCount() : 0u;
    // With no indices or vertices to copy, the buffer is returned without being filled.
    if (k == 0 || v == 0 || !primitives.IndexBuffer)
        return buffer;
    // The cap keeps the largest index within 16 bits. For a quad it is 16384 copies, whose last
    // index is 16383 * 4 + 3 = 65535.
    count = std::min(count, IParticleSystemSceneNode::maxDrawableParticles(v));
    const std::size_t bytes = std::size_t{count} * k * sizeof(std::uint16_t);
    // For 100 quads this is 100 * 6 * 2 = 1200 bytes. A buffer that is already large enough keeps
    // its storage.
    if (buffer->getSize() < bytes)
        buffer->reset(static_cast<unsigned>(bytes), new unsigned char[bytes](), true);
    video::CPrimitiveStream::SMapBuffer<const std::uint16_t> source(primitives, video::EBRMA_READ);
    auto* out = static_cast<std::uint16_t*>(buffer->map(video::EBMA_WRITE));
    // Copy 2 of a quad is moved by 2 * 4 = 8, giving 8, 9, 10, 8, 10, 11.
    if (out != nullptr && source.get() != nullptr)
        for (unsigned i = 0; i < count; ++i)
            for (unsigned j = 0; j < k; ++j)
                out[std::size_t{i} * k + j] = static_cast<std::uint16_t>(i * v + source[j]);
    if (out != nullptr)
        buffer->unmap();
    return buffer;
}

} // namespace

// Every node counts itself here, and the destructor takes the count back; the pool's lifetime
// depends on the two staying paired.
IParticleSystemSceneNode::IParticleSystemSceneNode(std::vector<std::string> forceIds)
    : ISceneNode(-1), ForceIds(std::move(forceIds))
{
    ++shared().Nodes;
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

// The node drops its own references first, so that clearing the pool can release the last ones.
IParticleSystemSceneNode::~IParticleSystemSceneNode()
{
    Materials.clear();
    MeshBuffer.reset();
    if (--shared().Nodes == 0)
        deleteSharedBuffer();
}

// Replaces the first material, the one used for registering and drawing. Null is accepted, and
// drawSystem() then draws nothing.
void IParticleSystemSceneNode::setMaterial(const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (Materials.empty())
        Materials.push_back(material);
    else
        Materials[0] = material;
}

// Null is ignored, so it takes up no index.
void IParticleSystemSceneNode::addMaterial(const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (material)
        Materials.push_back(material);
}

boost::intrusive_ptr<video::CMaterial> IParticleSystemSceneNode::getMaterial(unsigned int index) const
{
    return index < Materials.size() ? Materials[index] : nullptr;
}

void IParticleSystemSceneNode::getCullingData(scene::ICullingDataConsumer& consumer) { consumer.consume(this, nullptr); }

// Gives the box the system maintains in its BBox parameter. Before that exists, the result is an
// inverted box, with its minimum above its maximum, which stands for empty.
const core::aabbox3df& IParticleSystemSceneNode::getTransformedBoundingBox() const
{
    constexpr float kMax = std::numeric_limits<float>::max();
    static const core::aabbox3df empty(kMax, kMax, kMax, -kMax, -kMax, -kMax);
    return BBoxParam != nullptr ? *BBoxParam : empty;
}

// Takes only the node's translation off the transformed box; rotation and scale stay in it. A box
// from 9 to 11 on x with the node at x = 10 becomes -1 to 1.
const core::aabbox3df& IParticleSystemSceneNode::getBoundingBox() const
{
    static core::aabbox3df box;
    box = getTransformedBoundingBox();
    const core::vector3df t(AbsoluteTransformation[12], AbsoluteTransformation[13], AbsoluteTransformation[14]);
    box.MinEdge -= t;
    box.MaxEdge -= t;
    return box;
}

// Queues the node in the transparent pass under its first material. A node with no manager, no
// live particles or no material is left out, which spares the draw its setup.
void IParticleSystemSceneNode::registerForDrawing(const void* context, bool requireVisible)
{
    scene::CSceneManager* manager = getSceneManager();
    if (manager == nullptr || getParticleCount() == 0 || Materials.empty())
        return;
    if (requireVisible && !scene::isEffectivelyVisible(getFlags()))
        return;
    manager->registerNode(this, context, Materials[0], nullptr, scene::ESNRP_TRANSPARENT, nullptr,
                          std::numeric_limits<int>::max());
}

boost::intrusive_ptr<scene::CMeshBuffer> IParticleSystemSceneNode::getBillboardMeshBuffer(video::IVideoDriver* driver,
                                                                                          std::uint32_t flags)
{
    SSharedGeometry& g = shared();
    // Bit 0 is set on the wanted mask before comparing, so flags 6 and 7 both find the mesh whose
    // mask is 7.
    for (const auto& mesh : g.BillboardMeshBuffers)
        if (mesh->getVertexStreams() && mesh->getVertexStreams()->getAttributeMask() == (flags | 1u))
            return mesh;
    boost::intrusive_ptr<scene::CMeshBuffer> mesh = createBillboardMeshBuffer(driver, flags);
    if (mesh)
        g.BillboardMeshBuffers.push_back(mesh);
    return mesh;
}

// Needs at least one billboard mesh in the pool to copy indices from, so getBillboardMeshBuffer()
// has to be called first. Until then the result is whatever buffer is held, possibly null.
boost::intrusive_ptr<video::IBuffer> IParticleSystemSceneNode::getBillboardIndiceBuffer(video::IVideoDriver* driver,
                                                                                       unsigned count)
{
    SSharedGeometry& g = shared();
    // Without this cap the recorded capacity could go past what 16-bit indices reach: a request
    // for 20000 quads becomes 16384.
    count = std::min(count, maxDrawableParticles(4));
    if (count > g.BillboardParticleCapacity && !g.BillboardMeshBuffers.empty()) {
        // Any mesh in the list would do as the source, because all quads have the same four
        // vertices and six indices.
        g.BillboardIndiceBuffer = createIndiceBuffer(driver, count, *g.BillboardMeshBuffers.front(), g.BillboardIndiceBuffer);
        g.BillboardParticleCapacity = count;
    }
    return g.BillboardIndiceBuffer;
}

// Finds or adds the pool entry for this mesh, matched by pointer, and enlarges its indices when
// more particles are asked for than before.
boost::intrusive_ptr<video::IBuffer>
IParticleSystemSceneNode::getIndiceBuffer(video::IVideoDriver* driver, unsigned count,
                                          const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh)
{
    if (!mesh)
        return nullptr;
    SSharedGeometry& g = shared();
    auto it = std::find_if(g.RenderDatas.begin(), g.RenderDatas.end(),
                           [&](const SSharedRenderData& d) { return d.Mesh == mesh; });
    if (it == g.RenderDatas.end()) {
        g.RenderDatas.push_back({mesh, nullptr, 0});
        // push_back() may move the vector's storage, so the iterator is taken again.
        it = std::prev(g.RenderDatas.end());
    }
    // A mesh without vertices gives a cap of 0, so no buffer is built for it.
    count = std::min(count, maxDrawableParticles(mesh->getVertexStreams() ? mesh->getVertexStreams()->getVertexCount() : 0u));
    if (count > it->Capacity) {
        it->Indices = createIndiceBuffer(driver, count, *mesh, it->Indices);
        it->Capacity = count;
    }
    return it->Indices;
}

// Drops the pool's references; a buffer still held elsewhere lives on. The capacity goes back to 0
// along with the buffer, otherwise the next node would ask for indices and find the count already
// covered.
void IParticleSystemSceneNode::deleteSharedBuffer()
{
    SSharedGeometry& g = shared();
    g.BillboardIndiceBuffer.reset();
    g.BillboardMeshBuffers.clear();
    g.RenderDatas.clear();
    g.BillboardParticleCapacity = 0;
}

std::size_t IParticleSystemSceneNode::getBillboardMeshBufferCount() { return shared().BillboardMeshBuffers.size(); }

// Tells whether a mesh can serve as a particle template: null means yes, otherwise the result is a
// phrase completing a message about the mesh. The checks build on each other, so that sizes and
// streams are known to be valid before the indices are read.
const char* IParticleSystemSceneNode::whyNotBakeable(const scene::CMeshBuffer& mesh)
{
    const boost::intrusive_ptr<video::CVertexStreams>& streams = mesh.getVertexStreams();
    const video::SVertexStream* position = streams ? streams->findStream(video::EVA_POSITION) : nullptr;
    const std::uint32_t vertices = streams ? streams->getVertexCount() : 0u;
    if (position == nullptr || !position->Buffer || vertices == 0)
        return "it has no vertex positions";
    // The limit is 0 from 65537 vertices up; a mesh of 65536 still allows one particle.
    if (maxDrawableParticles(vertices) == 0)
        return "it has more vertices than 16-bit indices reach";
    // The bake copies whole template vertices into the render layout: every active attribute,
    // interleaved in attribute order from the buffer's start.
    const std::uint32_t mask = streams->getActiveAttributeMask();
    // The expected layout is built on the mesh's own position buffer, so comparing buffer pointers
    // also rejects meshes that keep attributes in separate buffers.
    const boost::intrusive_ptr<video::CVertexStreams> expected = video::CVertexStreams::allocate(mask);
    const std::uint16_t stride = expected->setupStreams(position->Buffer, mask);
    for (const video::SVertexStream* e = expected->getStreamsBegin(); e != expected->getStreamsEnd(); ++e) {
        if (!e->Buffer)
            continue;
        const video::SVertexStream* t = streams->findStream(e->Attribute);
        if (t == nullptr || t->Buffer != position->Buffer || t->Offset != e->Offset || t->ValueType != e->ValueType ||
            t->ComponentCount != e->ComponentCount || t->Stride != e->Stride)
            return "its vertices are not laid out as the particle bakers write them";
    }
    const video::SVertexStream* p = expected->findStream(video::EVA_POSITION);
    if (p == nullptr || p->ValueType != video::EVAVT_FLOAT || p->ComponentCount < 3)
        return "its positions are not three floats";
    // The product is made in std::size_t, so a large vertex count does not wrap.
    if (position->Buffer->getSize() < std::size_t{stride} * vertices)
        return "its vertex buffer is shorter than its vertices";
    const video::CPrimitiveStream& primitives = mesh.getPrimitiveStream();
    if (primitives.PrimitiveType != video::EPT_TRIANGLES || primitives.IndexType != video::EIT_16BIT ||
        !primitives.IndexBuffer || primitives.IndexCount == 0)
        return "its indices are not 16-bit triangles";
    const std::size_t indexBytes = primitives.IndexBuffer->getSize();
    // The offset is compared first because the unsigned subtraction would wrap if it were past the
    // end. With 16 bytes and an offset of 4, (16 - 4) / 2 = 6 indices fit.
    if (primitives.Offset > indexBytes || (indexBytes - primitives.Offset) / 2 < primitives.IndexCount)
        return "its index buffer is shorter than its indices";
    video::CPrimitiveStream::SMapBuffer<const std::uint16_t> indices(primitives, video::EBRMA_READ);
    if (indices.get() == nullptr)
        return "its indices cannot be read";
    // Index values are compared with the vertex count one by one, as an index beyond it would
    // reach into the next particle's vertices once the copies are laid end to end.
    for (std::uint32_t j = 0; j < primitives.IndexCount; ++j)
        if (indices[j] >= vertices)
            return "an index names a vertex it does not have";
    return nullptr;
}

// How many copies of a mesh 16-bit indices can address: 65536 / 24 = 2730 for 24 vertices, using
// 65520 of them. Zero vertices give 0 instead of a division by zero.
unsigned IParticleSystemSceneNode::maxDrawableParticles(unsigned vertexCount)
{
    return vertexCount == 0 ? 0u : 65536u / vertexCount;
}

// How many particles the pooled indices for this mesh were built for. A mesh the pool does not
// know gives 0, and drawSystem() then draws nothing.
unsigned IParticleSystemSceneNode::indexCapacity(const scene::CMeshBuffer* mesh)
{
    const SSharedGeometry& g = shared();
    for (const auto& billboard : g.BillboardMeshBuffers)
        if (billboard.get() == mesh)
            return g.BillboardParticleCapacity;
    for (const SSharedRenderData& d : g.RenderDatas)
        if (d.Mesh.get() == mesh)
            return d.Capacity;
    return 0;
}

// Falls back to opaque white when there is no material, no diffuse parameter or no convertible
// value. The colour is set again after a failed read, so a partly written value cannot get
// through.
video::SColor IParticleSystemSceneNode::materialColour() const
{
    video::SColor colour(0xFFFFFFFFu);
    if (!Materials.empty() && Materials[0] && ColorParamId != 0xFFFF)
        if (!Materials[0]->getParameterCvt(ColorParamId, 0u, colour))
            colour = video::SColor(0xFFFFFFFFu);
    return colour;
}

// Both ids are cleared to 0xFFFF, which the other methods take as "no such parameter", so ids from
// an earlier material do not survive when the current one has no renderer.
void IParticleSystemSceneNode::findMaterialParameters()
{
    ColorParamId = TextureMatrixParamId = 0xFFFF;
    if (Materials.empty() || !Materials[0] || !Materials[0]->getMaterialRenderer())
        return;
    const video::CMaterialRenderer& renderer = *Materials[0]->getMaterialRenderer();
    ColorParamId = renderer.getParameterID(video::ESPT_DIFFUSE_COLOR, 0, false);
    TextureMatrixParamId = renderer.getParameterID(video::ESPT_TEXTURE_MATRIX, 0, false);
}

// Gives the active camera's view matrix, or identity when there is no scene manager or camera.
core::matrix4 IParticleSystemSceneNode::cameraView() const
{
    if (scene::CSceneManager* manager = getSceneManager())
        if (const auto& camera = manager->getActiveCamera())
            return camera->getViewMatrix();
    return core::IdentityMatrix;
}

// Gives the system its template mesh and an index buffer for count particles; a negative count is
// taken as 0. Driver, ParticleFlags and Billboard must be set beforehand, and for mesh particles
// MeshBuffer too.
template <class P>
void IParticleSystemSceneNode::setRenderData(IParticleSystem<P>& system, int count)
{
    const unsigned n = count > 0 ? static_cast<unsigned>(count) : 0u;
    if (Billboard) {
        boost::intrusive_ptr<scene::CMeshBuffer> quad = getBillboardMeshBuffer(Driver, ParticleFlags);
        // The quad is kept as the node's mesh because drawSystem() takes the vertices per particle
        // and the index capacity from MeshBuffer. Fetching it first also puts it in the pool,
        // where getBillboardIndiceBuffer() needs it.
        MeshBuffer = quad;
        writeParameter(system, "RenderMesh", static_cast<const scene::CMeshBuffer*>(quad.get()));
        writeParameter(system, "OutIndexBuffer", getBillboardIndiceBuffer(Driver, n));
    } else {
        writeParameter(system, "RenderMesh", MeshBuffer.get());
        writeParameter(system, "OutIndexBuffer", getIndiceBuffer(Driver, n, MeshBuffer));
    }
}

// Hands over the first material, possibly null, before init() runs, and looks up the parameter ids
// that animateSystem() and drawSystem() rely on.
template <class P>
void IParticleSystemSceneNode::startSystem(IParticleSystem<P>& system)
{
    findMaterialParameters();
    if (void* p = system.getParameter("RenderMaterial"))
        *static_cast<boost::intrusive_ptr<video::CMaterial>*>(p) = getMaterial(0);
    system.init();
}

// Looks up colour and texture transform animations by material name, and for colour also by the
// name of the renderer's diffuse parameter, which stays null if there is none. Without a track
// source the system's parameters are left untouched.
template <class P>
void IParticleSystemSceneNode::findMaterialTracks(IParticleSystem<P>& system, bool interpolateTexture)
{
    if (!TrackSource)
        return;
    for (const boost::intrusive_ptr<video::CMaterial>& material : Materials) {
        if (!material)
            continue;
        const char* diffuseName = nullptr;
        if (const video::CMaterialRenderer* renderer = material->getMaterialRenderer().get()) {
            const unsigned short id = renderer->getParameterID(video::ESPT_DIFFUSE_COLOR, 0, false);
            if (const video::SShaderParameterDef* def = renderer->getParameterDef(id))
                diffuseName = def->name.c_str();
        }
        const void* data = TrackSource->getAnimationData();
        if (data != nullptr)
            writeParameter(system, "AnimationDatabase", data);
        const char* name = material->getName();
        writeParameter(system, "DiffuseColorTrack", TrackSource->findColorTrack(name, diffuseName, true));
        const IParticleTrack* texture = TrackSource->findTextureTransformTrack(name, interpolateTexture);
        // Remembered for drawSystem(), which resets the material's texture matrix only when such a
        // track exists.
        HasTextureTransformTrack = texture != nullptr;
        writeParameter(system, "TextureTransformTrack", texture);
    }
}

// Connects the system to the force nodes named by ForceIds. An id names a holder node, and the
// forces are its direct children; ids that lead nowhere are skipped.
template <class P>
void IParticleSystemSceneNode::bindForces(IParticleSystem<P>& system, scene::ISceneNode* root)
{
    if (root == nullptr)
        return;
    for (const std::string& id : ForceIds) {
        // The lookup below skips the first character of the id, so an empty id would start past
        // its terminator. The id "#wind" looks for "wind".
        if (id.empty())
            continue;
        boost::intrusive_ptr<scene::ISceneNode> holder = root->getSceneNodeFromUID(id.c_str() + 1);
        if (!holder)
            continue;
        // The type code is compared first, so the dynamic_cast runs only for likely nodes. The
        // children are iterated as const, while bind() is called on a non-const force.
        for (const scene::ISceneNode& child : holder->getChildren())
            if (static_cast<std::uint32_t>(child.getType()) == CForceSceneNode::TypeCode)
                if (auto* force = dynamic_cast<CForceSceneNode*>(const_cast<scene::ISceneNode*>(&child)))
                    force->bind(system);
    }
}

// The node's animation and transform come first and happen even without a system. The colour is
// read again at each step, so changes to the material's diffuse reach the simulation.
template <class P>
void IParticleSystemSceneNode::animateSystem(IParticleSystem<P>* system, float timeMs, core::matrix4* viewParam)
{
    ISceneNode::onAnimate(timeMs);
    // Births of this step start where the node is now, not where it was last frame.
    updateAbsolutePosition(false);
    if (system == nullptr)
        return;
    if (viewParam != nullptr)
        *viewParam = cameraView();
    system->setWorldMatrixPtr(&AbsoluteTransformation);
    video::SColor colour = materialColour();
    // Milliseconds become seconds here: 2500 is passed on as 2.5.
    system->update(timeMs / 1000.0f, colour);
}

// Draws the live particles in one call: view and world transforms first, then a process buffer for
// the vertices, material state, the draw and the release. A missing driver, mesh or material ends
// it before any state is changed.
template <class P>
void IParticleSystemSceneNode::drawSystem(IParticleSystem<P>& system)
{
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager != nullptr ? manager->getVideoDriver() : nullptr;
    if (driver == nullptr || !MeshBuffer || Materials.empty() || !Materials[0])
        return;
    if (ViewMatrixParam != nullptr)
        *ViewMatrixParam = cameraView();
    // Particles in local space follow the emitter's translation once: the billboard baker
    // places billboards in world space itself, mesh particles are baked about their local
    // positions and moved here.
    core::matrix4 world;
    // Only the translation elements are copied, so the node's rotation and scale do not enter the
    // world transform here.
    if (!Billboard && system.LocalSpace && system.getWorldMatrixPtr() != nullptr) {
        const core::matrix4& m = *system.getWorldMatrixPtr();
        world[12] = m[12];
        world[13] = m[13];
        world[14] = m[14];
    }
    driver->setTransform(video::ETS_WORLD, world);

    const boost::intrusive_ptr<video::CVertexStreams> streams = system.getRenderVertexStreams();
    const unsigned vpp = MeshBuffer->getVertexStreams() ? MeshBuffer->getVertexStreams()->getVertexCount() : 0u;
    if (!streams || vpp == 0)
        return;
    // What the index buffer covers (16-bit indices) bounds what one draw can hold.
    const unsigned drawable = std::min(static_cast<unsigned>(system.getParticleCount()), indexCapacity(MeshBuffer.get()));
    // No live particles, or no indices built for this mesh, means there is nothing to draw.
    if (drawable == 0)
        return;
    // Requests room for vpp vertices per particle, so 100 quads need 400. A successful request
    // must be matched by the release at the end; a return added in between would have to release
    // the buffer as well.
    if (driver->getProcessBuffer(video::EPBT_SHARED, 0, vpp * drawable, ParticleFlags | 1u, streams, nullptr, false) !=
        video::EDAR_SUCCESS)
        return;
    streams->updateStates(false);
    PRenderData* data = system.getRenderData(0);
    const boost::intrusive_ptr<video::CMaterial>& material = Materials[0];
    // With a texture track, the material's own texture matrix is set to identity so that it does
    // not apply to this draw too.
    if (HasTextureTransformTrack && TextureMatrixParamId != 0xFFFF)
        material->setParameter(TextureMatrixParamId, 0u, core::IdentityMatrix);
    // With a colour track, the diffuse parameter is set to white, so the material does not tint
    // this draw.
    if (system.hasColorAnimationTrack() && ColorParamId != 0xFFFF)
        material->setParameterCvt(ColorParamId, 0u, video::SColor(0xFFFFFFFFu));
    driver->setMaterial(material, material->getTechnique());
    driver->draw(data->VertexStreams, data->PrimitiveStream);
    driver->releaseProcessBuffer(video::EPBT_SHARED, streams, 0, ParticleFlags | 1u, nullptr);
}

// The templates are defined in this source file, so the node classes can link only against the
// particle types instantiated here. Another particle type needs its own line for each of the six.
template void IParticleSystemSceneNode::setRenderData(IParticleSystem<SParticle>&, int);
template void IParticleSystemSceneNode::setRenderData(IParticleSystem<NimbusParticle>&, int);
template void IParticleSystemSceneNode::startSystem(IParticleSystem<SParticle>&);
template void IParticleSystemSceneNode::startSystem(IParticleSystem<NimbusParticle>&);
template void IParticleSystemSceneNode::findMaterialTracks(IParticleSystem<SParticle>&, bool);
template void IParticleSystemSceneNode::findMaterialTracks(IParticleSystem<NimbusParticle>&, bool);
template void IParticleSystemSceneNode::bindForces(IParticleSystem<SParticle>&, scene::ISceneNode*);
template void IParticleSystemSceneNode::bindForces(IParticleSystem<NimbusParticle>&, scene::ISceneNode*);
template void IParticleSystemSceneNode::animateSystem(IParticleSystem<SParticle>*, float, core::matrix4*);
template void IParticleSystemSceneNode::animateSystem(IParticleSystem<NimbusParticle>*, float, core::matrix4*);
template void IParticleSystemSceneNode::drawSystem(IParticleSystem<SParticle>&);
template void IParticleSystemSceneNode::drawSystem(IParticleSystem<NimbusParticle>&);

} // namespace lumora::ps
