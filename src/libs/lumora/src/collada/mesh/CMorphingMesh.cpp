/*
 * Blends a base mesh with weighted target meshes, vertex by vertex. create() resolves the records
 * and refuses a base or target whose buffers do not fit, init() gives each buffer streams of its
 * own, and onPrepareBufferForRendering() gets storage from the driver and fills it through
 * morph(). Slot 0 of Targets is the base, and the same slot numbers index the blend sources and
 * the remembered weights. init() has to run before drawing, and releaseProcessBuffer() has to
 * follow drawing so that scratch storage goes back.
 */
#include "lumora/collada/mesh/CMorphingMesh.h"

#include "collada/mesh/MeshBinding.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/mesh/MorphBlend.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/detail/ISkinTechnique.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <memory>

namespace lumora::collada {

namespace {

constexpr std::uint32_t PositionBit = 1u << video::EVA_POSITION;
constexpr std::uint32_t NormalBit = 1u << video::EVA_NORMAL;

// Morphs may stand on controllers that stand on morphs; a file can make that a loop.
constexpr int MaxBaseDepth = 8;
// Counts nested create() calls per thread, so parallel loads do not use up each other's depth. The
// eighth nested call sees 7 and proceeds; the ninth sees 8 and is refused.
thread_local int BaseDepth = 0;

// Lowers the count on each way out of create(). A copy would lower it twice for one raise.
struct SDepthScope {
    SDepthScope() { ++BaseDepth; }
    ~SDepthScope() { --BaseDepth; }
    SDepthScope(const SDepthScope&) = delete;
    SDepthScope& operator=(const SDepthScope&) = delete;
};

std::uint32_t strideOf(const video::SVertexStream& s)
{
    return s.Stride != 0 ? s.Stride : s.getElementSize();
}

// Whether the stream holds three floats for every vertex below `end` inside its buffer.
bool coversThreeFloats(const video::SVertexStream* s, std::uint32_t end)
{
    if (s == nullptr || !s->Buffer || s->ValueType != video::EVAVT_FLOAT || s->ComponentCount != 3 || end == 0)
        return false;
    // The last vertex needs only its own 12 bytes, not a whole stride: offset 0, end 4 and stride
    // 16 need 3 * 16 + 12 = 60. The 64-bit sum keeps large values from wrapping, and refusing an
    // end of 0 keeps end - 1 from wrapping.
    return std::uint64_t{s->Offset} + std::uint64_t{end - 1u} * strideOf(*s) + 12u <= s->Buffer->getSize();
}

// Takes the storage away but leaves the format coversThreeFloats() asks for, three packed floats.
// The null buffer makes that check fail until storage is assigned.
void emptyStream(video::SVertexStream& s)
{
    s.Buffer = nullptr;
    s.Offset = 0;
    s.ValueType = video::EVAVT_FLOAT;
    s.ComponentCount = 3;
    s.Stride = 0;
}

// The buffer whose vertices a mesh's buffer `index` starts from: controller meshes make their
// own buffers only at init, so their sources stand in for them before.
boost::intrusive_ptr<scene::CMeshBuffer> sourceBuffer(const IMesh& mesh, std::uint32_t index, int depth = 0)
{
    // Descends through morph bases and skin sources to a mesh that is neither. At the depth limit
    // the mesh is asked directly; an uninitialised controller then gives null, which create()
    // reports as an error.
    if (depth < MaxBaseDepth) {
        if (const auto* morph = dynamic_cast<const CMorphingMesh*>(&mesh))
            return sourceBuffer(*morph->getTarget(0).Mesh, index, depth + 1);
        if (const auto* skin = dynamic_cast<const CSkinnedMesh*>(&mesh))
            return skin->getSource() ? sourceBuffer(*skin->getSource(), index, depth + 1) : nullptr;
    }
    return mesh.getMeshBuffer(index);
}

} // namespace

// Checks up front what the blend relies on, so morph() need not compare vertex counts again. Each
// failure is logged and returns null, and the intrusive pointer frees a partly filled mesh.
boost::intrusive_ptr<CMorphingMesh> CMorphingMesh::create(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                          const SController& controller, CRootSceneNode* root)
{
    const char* id = database.text(controller.Id);
    id = id ? id : "";
    const SMorph* morph = controller.Kind == ECK_MORPH ? database.get(controller.Data.as<SMorph>()) : nullptr;
    if (morph == nullptr) {
        os::Printer::logf(ELL_ERROR, "Morph \"%s\": its record lies outside its file", id);
        return nullptr;
    }
    // The negative test comes first, as the cast would turn -1 into a huge count. Afterwards there
    // is exactly one weight for each target, which the target loop indexes without another check.
    if (morph->TargetCount < 0 || database.get(morph->DefaultWeights, morph->TargetCount).size() !=
                                      static_cast<std::size_t>(morph->TargetCount)) {
        os::Printer::logf(ELL_ERROR, "Morph \"%s\": its target count %d does not match its weights", id,
                          morph->TargetCount);
        return nullptr;
    }
    if (BaseDepth >= MaxBaseDepth) {
        os::Printer::logf(ELL_ERROR, "Morph \"%s\": its base controllers nest too deep or loop", id);
        return nullptr;
    }
    SDepthScope depth;

    boost::intrusive_ptr<CMorphingMesh> mesh(new (memory::EMH_DEFAULT) CMorphingMesh(database, id, *morph, root));
    // The base: a geometry, else the output of another controller.
    const char* url = database.text(morph->BaseUrl);
    boost::intrusive_ptr<IMesh> base;
    if (url != nullptr && url[0] != '\0') {
        // The lookup skips the first character, so "#body" asks for "body". A geometry of that
        // name wins over a controller, and this controller is passed over as its own base.
        base = database.constructGeometry(driver, url + 1);
        if (!base) {
            const SController* other = database.getController(url + 1);
            if (other != nullptr && other != &controller)
                base = database.constructController(driver, other, boost::intrusive_ptr<CRootSceneNode>(root));
        }
    }
    if (!base) {
        os::Printer::logf(ELL_ERROR, "Morph \"%s\": its base \"%s\" names no mesh", id, url ? url : "");
        return nullptr;
    }
    // A base controller has no buffers of its own before init(), so the vertices it starts from
    // are checked instead. Positions must reach VertexEnd, where the range blended by morph()
    // stops.
    const std::uint32_t buffers = base->getMeshBufferCount();
    for (std::uint32_t j = 0; j < buffers; ++j) {
        const boost::intrusive_ptr<scene::CMeshBuffer> b = sourceBuffer(*base, j);
        if (!b || !coversThreeFloats(b->getVertexStreams()->findStream(video::EVA_POSITION),
                                     b->getPrimitiveStream().VertexEnd)) {
            os::Printer::logf(ELL_ERROR, "Morph \"%s\": buffer %u of its base has no float positions", id, j);
            return nullptr;
        }
    }
    mesh->Targets.reserve(static_cast<std::size_t>(morph->TargetCount) + 1u);
    mesh->Targets.push_back({base, 1.0f});

    // Weight i goes to slot i + 1: weights 0.25 and 0.5 give slots of 1, 0.25 and 0.5. The leading
    // 1 is only a starting value, which morph() replaces.
    const auto weights = database.get(morph->DefaultWeights, morph->TargetCount);
    for (std::int32_t i = 0; i < morph->TargetCount; ++i) {
        const SGeometry* geometry = database.getMorphTarget(morph, i);
        boost::intrusive_ptr<IMesh> target = geometry ? database.constructGeometry(driver, geometry) : nullptr;
        if (!target) {
            os::Printer::logf(ELL_ERROR, "Morph \"%s\": target %d names no mesh", id, i);
            return nullptr;
        }
        // Vertices are paired by index, so counts must agree buffer by buffer and the target's
        // positions must reach the base's VertexEnd. The base's buffer needs no null test here,
        // because the loop above has already refused a null.
        bool matches = target->getMeshBufferCount() == buffers;
        for (std::uint32_t j = 0; matches && j < buffers; ++j) {
            const boost::intrusive_ptr<scene::CMeshBuffer> b = sourceBuffer(*base, j);
            const boost::intrusive_ptr<scene::CMeshBuffer> t = target->getMeshBuffer(j);
            matches = t && t->getVertexStreams()->getVertexCount() == b->getVertexStreams()->getVertexCount() &&
                      coversThreeFloats(t->getVertexStreams()->findStream(video::EVA_POSITION),
                                        b->getPrimitiveStream().VertexEnd);
        }
        if (!matches) {
            os::Printer::logf(ELL_ERROR, "Morph \"%s\": target %d does not match its base in buffers or vertices", id,
                              i);
            return nullptr;
        }
        mesh->Targets.push_back({target, weights[static_cast<std::size_t>(i)]});
    }
    mesh->Buffers.resize(buffers);
    return mesh;
}

// Keeps a pointer to the record, not a copy, so the record must outlive the mesh. Method 0 selects
// the normalised blend. The alive token tells the destructor whether the root still exists.
CMorphingMesh::CMorphingMesh(const CColladaDatabase& database, const char* id, const SMorph& morph,
                             CRootSceneNode* root)
    : IMesh(database, id), Morph(&morph), Normalised(morph.Method == 0)
{
    if (root != nullptr)
        Root = root->getAliveToken();
}

CMorphingMesh::~CMorphingMesh()
{
    if (const std::shared_ptr<CRootSceneNode*> root = Root.lock())
        (*root)->removeMorphingMesh(this);
    Buffers.clear();
    Targets.clear();
}

std::uint32_t CMorphingMesh::getMeshBufferCount() const
{
    return static_cast<std::uint32_t>(Buffers.size());
}

boost::intrusive_ptr<scene::CMeshBuffer> CMorphingMesh::getMeshBuffer(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].MeshBuffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CMorphingMesh::getMaterial(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
CMorphingMesh::getMaterialVertexAttributeMap(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].AttributeMap : nullptr;
}

void CMorphingMesh::setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (index >= Buffers.size())
        return;
    // The base gets the material too, since a skinned base picks its technique from it.
    Targets[0].Mesh->setMaterial(index, material, attributeMap);
    Buffers[index].Material = material;
    Buffers[index].AttributeMap = attributeMap;
}

const core::aabbox3d<float>& CMorphingMesh::getBoundingBox() const
{
    return Targets[0].Mesh->getBoundingBox();
}

const SMesh* CMorphingMesh::getSourceMesh() const
{
    return Targets[0].Mesh->getSourceMesh();
}

// Keeps an attribute only if it is blended, present and read by the shader: positions and normals
// under a shader that reads positions alone give PositionBit. The index must be in range.
std::uint32_t CMorphingMesh::blendMask(std::uint32_t index) const
{
    const SBuffer& entry = Buffers[index];
    const std::uint32_t present = entry.MeshBuffer ? entry.MeshBuffer->getVertexStreams()->getAttributeMask() : 0u;
    return (PositionBit | NormalBit) & present & detail::shaderAttributeMask(entry.Material.get());
}

void CMorphingMesh::init(video::IVideoDriver* driver, bool shareBuffers)
{
    IMesh& base = *Targets[0].Mesh;
    // The base goes first: a controller makes its buffers in init(), and the loop below takes its
    // streams from them.
    base.init(driver, shareBuffers);
    for (std::uint32_t i = 0; i < Buffers.size(); ++i) {
        SBuffer& entry = Buffers[i];
        const boost::intrusive_ptr<scene::CMeshBuffer> source = base.getMeshBuffer(i);
        if (!source)
            continue;
        const video::CVertexStreams& streams = *source->getVertexStreams();
        if (!entry.MeshBuffer) {
            boost::intrusive_ptr<video::CVertexStreams> own = video::CVertexStreams::allocate(
                0, streams.getAttributeMask(), streams.getTexCoordCount(), 0, nullptr, nullptr);
            entry.MeshBuffer = new (memory::EMH_DEFAULT) scene::CMeshBuffer(own, source->getPrimitiveStream());
            entry.MeshBuffer->setLastFlag(1);
        }
        video::CVertexStreams& own = *entry.MeshBuffer->getVertexStreams();
        const unsigned records = std::min(own.getRecordCount(), streams.getRecordCount());
        for (unsigned r = 0; r < records; ++r)
            own.getRecords()[r] = streams.getRecords()[r];
        own.setVertexCount(streams.getVertexCount());
        own.setStreams(streams, ~(PositionBit | NormalBit), 0, false);
        // The blend is written through these two streams. If they still named the base's buffers,
        // it would overwrite the vertices it reads from.
        for (video::E_VERTEX_ATTRIBUTE a : {video::EVA_POSITION, video::EVA_NORMAL})
            if (video::SVertexStream* s = own.findStream(a)) {
                emptyStream(*s);
                own.updateStates(false);
            }
        entry.Dirty = true;
        if (shareBuffers || driver == nullptr) {
            setBufferPrepared(i, false);
            continue;
        }
        const video::CPrimitiveStream& primitives = entry.MeshBuffer->getPrimitiveStream();
        ensureOwnedBinding(*entry.MeshBuffer, driver);
        // This request covers each blended attribute the buffer has, whatever the material reads,
        // unlike the requests made through blendMask().
        const video::E_DRIVER_ALLOCATION_RESULT r =
            driver->getProcessBuffer(video::EPBT_BINDING, primitives.VertexStart, primitives.VertexEnd,
                                     (PositionBit | NormalBit) & own.getAttributeMask(),
                                     entry.MeshBuffer->getVertexStreams(), entry.MeshBuffer->getDriverBindingSlot(),
                                     true);
        setBufferPrepared(i, (r & video::EDAR_SUCCESS) != 0);
    }
}

bool CMorphingMesh::weightsChanged(const SBuffer& entry) const
{
    if (entry.Dirty || entry.BlendedWeights.size() != Targets.size())
        return true;
    // Starts at 1 because morph() itself sets the base's weight. The comparison is exact, so even
    // the smallest move counts as a change.
    for (std::size_t k = 1; k < Targets.size(); ++k)
        if (Targets[k].Weight != entry.BlendedWeights[k])
            return true;
    return false;
}

video::E_DRIVER_ALLOCATION_RESULT CMorphingMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                             video::IVideoDriver* driver,
                                                                             std::uint32_t index)
{
    // The base is prepared first because morph() reads its output, and a skinned base may bring
    // that up to date only in this call.
    const video::E_DRIVER_ALLOCATION_RESULT baseCode =
        Targets[0].Mesh->onPrepareBufferForRendering(step, driver, index);
    // Remembers that the base took storage for drawing. One flag serves the whole mesh, so a
    // drawing step has to be released before another buffer is prepared.
    BaseProcessBuffer = step == EPBS_RENDERING && (baseCode & video::EDAR_SUCCESS) != 0;
    if (index >= Buffers.size() || !Buffers[index].MeshBuffer || driver == nullptr)
        return video::EDAR_UNAVAILABLE;
    SBuffer& entry = Buffers[index];
    // A buffer whose vertices live in a batch is pointed at its place there every time: the
    // buffer it was prepared with went away when it joined the batch.
    const video::CDriverBinding* binding = entry.MeshBuffer->getDriverBinding();
    const bool batched = binding != nullptr && binding->getSource() != nullptr;
    if (step == EPBS_REGISTRATION && isBufferPrepared(index) && !batched) {
        // A kept buffer: blended again only when its weights moved.
        if (weightsChanged(entry))
            morph(index);
        return baseCode;
    }
    // Registration asks for a kept buffer only (none: the buffer is blended when drawn);
    // drawing takes scratch storage that the node gives back afterwards.
    const video::E_PROCESS_BUFFER_TYPE kind = step == EPBS_REGISTRATION ? video::EPBT_BINDING : video::EPBT_SHARED;
    if (kind == video::EPBT_BINDING)
        ensureOwnedBinding(*entry.MeshBuffer, driver);
    const video::CPrimitiveStream& primitives = entry.MeshBuffer->getPrimitiveStream();
    const video::E_DRIVER_ALLOCATION_RESULT code =
        driver->getProcessBuffer(kind, primitives.VertexStart, primitives.VertexEnd, blendMask(index),
                                 entry.MeshBuffer->getVertexStreams(), entry.MeshBuffer->getDriverBindingSlot(), false);
    if ((code & video::EDAR_SUCCESS) != 0) {
        if (step == EPBS_RENDERING)
            setBufferPrepared(index, true);
        // Once set, the mark survives a later request for a kept buffer, so the scratch loan is
        // still returned.
        entry.Scratch = entry.Scratch || kind == video::EPBT_SHARED;
        // The new storage holds no blend yet. Should morph() return early, the mark stays and
        // weightsChanged() asks for the blend again.
        entry.Dirty = true;
        morph(index);
    }
    return code;
}

void CMorphingMesh::releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t index)
{
    if (BaseProcessBuffer) {
        Targets[0].Mesh->releaseProcessBuffer(driver, index);
        BaseProcessBuffer = false;
    }
    if (index >= Buffers.size())
        return;
    // Kept storage stays with its binding; only scratch storage goes back to the pool.
    SBuffer& entry = Buffers[index];
    if (driver != nullptr && entry.Scratch && entry.MeshBuffer) {
        driver->releaseProcessBuffer(video::EPBT_SHARED, entry.MeshBuffer->getVertexStreams(),
                                     entry.MeshBuffer->getPrimitiveStream().VertexStart, blendMask(index), nullptr);
        entry.Scratch = false;
        // With the mark cleared, the next registration asks the driver again instead of relying on
        // storage that was given back.
        setBufferPrepared(index, false);
    }
}

// Blends one buffer with the current weights into the storage its streams name, then records those
// weights. It returns without blending, and leaves Dirty alone, when a buffer, the vertex range or
// the position storage is missing.
void CMorphingMesh::morph(std::uint32_t index)
{
    if (index >= Buffers.size() || !Buffers[index].MeshBuffer)
        return;
    SBuffer& entry = Buffers[index];
    const boost::intrusive_ptr<scene::CMeshBuffer> base = Targets[0].Mesh->getMeshBuffer(index);
    if (!base)
        return;
    // Output and inputs share the base's vertex range. With VertexStart 100 and VertexEnd 140,
    // each pointer skips 100 strides and 40 vertices are blended.
    const std::uint32_t first = base->getPrimitiveStream().VertexStart;
    const std::uint32_t end = base->getPrimitiveStream().VertexEnd;
    if (end <= first)
        return;
    video::CVertexStreams& out = *entry.MeshBuffer->getVertexStreams();
    const video::SVertexStream* outPosition = out.findStream(video::EVA_POSITION);
    const video::SVertexStream* outNormal = out.findStream(video::EVA_NORMAL);
    if (!coversThreeFloats(outPosition, end))
        return;
    using In = video::SVertexStream::SMapBuffer<const std::uint8_t>;
    using Out = video::SVertexStream::SMapBuffer<std::uint8_t>;
    Out positionMap, normalMap;
    SMorphOutput target;
    target.Positions = positionMap.map(*outPosition, video::EBMA_WRITE);
    target.PositionStride = strideOf(*outPosition);
    if (target.Positions == nullptr)
        return;
    target.Positions += std::size_t(first) * target.PositionStride;
    if (coversThreeFloats(outNormal, end)) {
        target.Normals = normalMap.map(*outNormal, video::EBMA_WRITE);
        target.NormalStride = strideOf(*outNormal);
        if (target.Normals != nullptr)
            target.Normals += std::size_t(first) * target.NormalStride;
    }

    const std::size_t n = Targets.size();
    // Two maps per mesh, 2k for positions and 2k + 1 for normals, so slot 3 uses 6 and 7. The
    // array keeps them mapped while sources points into their data.
    std::unique_ptr<In[]> maps(new In[2 * n]);
    std::vector<SMorphSource> sources(n);
    for (std::size_t k = 0; k < n; ++k) {
        sources[k].Weight = Targets[k].Weight;
        const boost::intrusive_ptr<scene::CMeshBuffer> buffer = Targets[k].Mesh->getMeshBuffer(index);
        if (!buffer)
            continue;
        const video::CVertexStreams& in = *buffer->getVertexStreams();
        const video::SVertexStream* position = in.findStream(video::EVA_POSITION);
        const video::SVertexStream* normal = in.findStream(video::EVA_NORMAL);
        if (coversThreeFloats(position, end))
            if (const std::uint8_t* p = maps[2 * k].map(*position, video::EBRMA_READ)) {
                sources[k].PositionStride = strideOf(*position);
                sources[k].Positions = p + std::size_t(first) * sources[k].PositionStride;
            }
        if (target.Normals != nullptr && coversThreeFloats(normal, end))
            if (const std::uint8_t* p = maps[2 * k + 1].map(*normal, video::EBRMA_READ)) {
                sources[k].NormalStride = strideOf(*normal);
                sources[k].Normals = p + std::size_t(first) * sources[k].NormalStride;
            }
    }
    morphVertices(sources, Normalised, end - first, target);
    const video::CDriverBinding* binding = entry.MeshBuffer->getDriverBinding();
    // Only a batched buffer has Placement applied, and it is applied to the finished blend, so the
    // inputs stay as they are.
    if (binding != nullptr && binding->getSource() != nullptr)
        placeMorphOutput(Placement, end - first, target);
    // Read back after the blend and before BlendedWeights is filled, so both hold the same weight
    // for the base.
    Targets[0].Weight = sources[0].Weight;
    positionMap.unmap();
    normalMap.unmap();
    outPosition->Buffer->setDataDirty();
    if (target.Normals != nullptr)
        outNormal->Buffer->setDataDirty();

    // Brings the list to the size weightsChanged() expects; before the first blend the differing
    // size alone forces one.
    entry.BlendedWeights.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        entry.BlendedWeights[k] = Targets[k].Weight;
    entry.Dirty = false;
}

} // namespace lumora::collada
