/*
 * Deforms a source mesh by joints, using for each buffer a hardware or a software technique chosen
 * from its material. create() resolves the skin record and its source, init() sets up the
 * techniques, and updateTechnique() repeats that for a buffer whose material has changed. Drawing
 * goes through proxy buffers, while the source keeps the undeformed vertices. The source is
 * prepared and released before this mesh, because it may itself be a controller whose output is
 * read here. Flags in Cache mark what animation or a new scene has made stale.
 */
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/skin/SkinBoundingBox.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/detail/CSkinTechniqueFactory.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include <mutex>

namespace lumora::collada {

namespace {

constexpr std::uint32_t PositionAndNormal = (1u << video::EVA_POSITION) | (1u << video::EVA_NORMAL);

} // namespace

core::matrix4 ISkinnedMesh::getTransform(const core::matrix4& m) const
{
    // Vertices in skinned space have already been placed by their joints, so applying the node's
    // transformation would move them twice.
    return inSkinnedSpace() ? core::IdentityMatrix : m;
}

void ISkinnedMesh::setTransform(video::IVideoDriver* driver, const core::matrix4& transformation)
{
    if (driver)
        driver->setTransform(video::ETS_WORLD, getTransform(transformation));
}

void ISkinnedMesh::releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t buffer)
{
    // The release runs with skinning switched on, and the previous setting is restored at the end.
    // CSkinnedMesh gets here only with skinning already on.
    const bool was = SkinningEnabled;
    if (!was)
        setIsSkinningEnabled(true);
    boost::intrusive_ptr<scene::CMeshBuffer> mb = getMeshBuffer(buffer);
    if (driver && mb) {
        const std::uint32_t mask = PositionAndNormal & detail::shaderAttributeMask(getMaterial(buffer).get());
        driver->releaseProcessBuffer(video::EPBT_SHARED, mb->getVertexStreams(), mb->getPrimitiveStream().VertexStart,
                                     mask, nullptr);
    }
    setBufferPrepared(buffer, false);
    if (!was)
        setIsSkinningEnabled(false);
}

boost::intrusive_ptr<CSkinnedMesh> CSkinnedMesh::create(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                        const SController& controller, CRootSceneNode* root)
{
    const char* id = database.text(controller.Id);
    const SCollada* top = database.getRoot();
    if (!database.getResFile() || top == nullptr)
        return nullptr;
    // With controllers on demand the skin lies in a block of the file's tail, loaded by the
    // first mesh of the controller and freed with the last one.
    const res::SOnDemandPointer* onDemand = nullptr;
    const SSkin* record = nullptr;
    if (top->ControllersOnDemand != 0) {
        onDemand = database.get(controller.Data.as<res::SOnDemandPointer>());
        const void* data = onDemand ? database.acquire(*onDemand) : nullptr;
        if (data == nullptr) {
            os::Printer::logf(ELL_ERROR, "Skin \"%s\": its on-demand data cannot be read", id ? id : "");
            return nullptr;
        }
        record = database.get(res::Ref<SSkin>{database.getResFile()->getImage().refOf(data)});
    } else {
        record = database.get(controller.Data.as<SSkin>());
    }
    // Gives the block back on every way out until the mesh holds it.
    struct SBlockUse {
        const CColladaDatabase& Database;
        const res::SOnDemandPointer* Pointer;
        ~SBlockUse()
        {
            if (Pointer)
                Database.release(*Pointer);
        }
    } use{database, onDemand};
    if (record == nullptr) {
        os::Printer::logf(ELL_ERROR, "Skin \"%s\" lies outside its file", id ? id : "");
        return nullptr;
    }
    std::optional<SSkinData> skin = SSkinData::resolve(*database.getResFile(), *record);
    if (!skin)
        return nullptr;

    // The source: a geometry, or the output of another controller.
    const char* url = database.text(record->Source);
    boost::intrusive_ptr<IMesh> source;
    if (url && url[0] != '\0') {
        // The name starts after the url's first character. A controller is tried only if no
        // geometry is found, and this one is left out, as it cannot be built from itself.
        source = database.constructGeometry(driver, url + 1);
        if (!source) {
            const SController* other = database.getController(url + 1);
            if (other && other != &controller)
                source = database.constructController(driver, other, boost::intrusive_ptr<CRootSceneNode>(root));
        }
    }
    if (!source) {
        os::Printer::logf(ELL_ERROR, "Skin \"%s\": its source \"%s\" names no mesh", id ? id : "", url ? url : "");
        return nullptr;
    }
    boost::intrusive_ptr<CSkinnedMesh> mesh(new (memory::EMH_DEFAULT) CSkinnedMesh(database, std::move(*skin), source, id));
    // The block now belongs to the mesh, whose destructor releases it. Clearing Pointer keeps the
    // guard from releasing it a second time.
    mesh->OnDemand = use.Pointer;
    use.Pointer = nullptr;
    return mesh;
}

CSkinnedMesh::CSkinnedMesh(const CColladaDatabase& database, SSkinData skin, const boost::intrusive_ptr<IMesh>& source,
                           const char* id)
    : ISkinnedMesh(database, id), Skin(std::move(skin)), Source(source)
{
    // The source's box serves until the first recomputation. The techniques are built from the
    // members, as the parameter has been moved from, and both exist from the start so that a
    // buffer can switch between them.
    BoundingBox = Source->getBoundingBox();
    Buffers.resize(Source->getMeshBufferCount());
    Hardware = detail::CSkinTechniqueFactory::getInstance()->createHardwareMatrixSkinTechnique(Skin, Cache);
    Software = detail::CSkinTechniqueFactory::getInstance()->createSoftwareSkinTechnique(Skin, Cache);
}

CSkinnedMesh::~CSkinnedMesh()
{
    if (OnDemand != nullptr) {
        // Whatever references the proxies hold on the weights must be gone before the count is
        // read, or this mesh would look like another user of them.
        for (SSkinBuffer& entry : Buffers)
            entry.ProxyBuffer.reset();
        const CResFile& file = *Database.getResFile();
        {
            std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
            // Meshes of the same skin that stay keep drawing from the weights: they get a copy
            // before the block's data goes.
            if (video::IBuffer* weights = file.findSharedBuffer(Skin.Record)) {
                // With a count of 3 and data still inside the block, the weights are copied; with
                // a count of 2 they are only dropped from the file.
                if (weights->getReferenceCount() > 2 && !weights->ownsData()) {
                    os::Printer::log("Dyanmic Data is used somewhere else, clone the data", ELL_INFORMATION);
                    weights->copy();
                }
                file.dropSharedBuffer(Skin.Record);
            }
        }
        // The block goes after the copy, which still reads from it.
        Database.release(*OnDemand);
        OnDemand = nullptr;
    }
    Hardware.reset();
    Software.reset();
    Source.reset();
    Buffers.clear();
    releaseDatabase();
}

boost::intrusive_ptr<scene::CMeshBuffer> CSkinnedMesh::getMeshBuffer(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].ProxyBuffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CSkinnedMesh::getMaterial(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
CSkinnedMesh::getMaterialVertexAttributeMap(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].AttributeMap : nullptr;
}

void CSkinnedMesh::setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                               const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (index >= Buffers.size())
        return;
    SSkinBuffer& entry = Buffers[index];
    entry.Material = material;
    entry.AttributeMap = attributeMap;
    // Forgetting both numbers makes updateTechnique() choose and initialise again. Otherwise a new
    // material with the same technique number as the old one would keep the old setup.
    entry.ChosenTechnique = SSkinBuffer::None;
    entry.InitialisedTechnique = SSkinBuffer::None;
    Source->setMaterial(index, material, attributeMap);
}

const core::aabbox3d<float>& CSkinnedMesh::getBoundingBox() const
{
    if (Cache.Flags & SSkinCache::BoundingBoxStale) {
        if (Software)
            Software->preparePtrCache();
        // An empty result has its minimum above its maximum, and comparing the X edges is enough
        // to tell.
        const core::aabbox3d<float> box = computeSkinBoundingBox(Skin, Cache);
        // Without any joint in the scene the source's box is the best there is.
        BoundingBox = box.MinEdge.X <= box.MaxEdge.X ? box : Source->getBoundingBox();
        const_cast<SSkinCache&>(Cache).Flags &= ~SSkinCache::BoundingBoxStale;
    }
    return BoundingBox;
}

void CSkinnedMesh::onAnimate(float timeMs)
{
    Source->onAnimate(timeMs);
    Cache.Flags |= SSkinCache::AnimatedStale;
}

void CSkinnedMesh::attach(CRootSceneNode* root)
{
    // Both techniques are attached because either may be chosen later. The new scene can supply
    // other joints, so all flags are set and everything cached counts as stale.
    Hardware->attach(root);
    Software->attach(root);
    Cache.Flags = 0xFFFFFFFFu;
}

// Returns at once while the material's technique number is unchanged. Otherwise hardware is
// preferred, then software, and a buffer without a material or renderer gets software. If neither
// accepts the material, a buffer that had no technique stays without one; callers test for that,
// and the next call tries again.
void CSkinnedMesh::reverifySkinTechnique(SSkinBuffer& entry)
{
    video::CMaterial* material = entry.Material.get();
    const std::uint8_t t = material ? material->getTechnique() : 0;
    if (entry.Technique != nullptr && t == entry.ChosenTechnique)
        return;
    entry.ChosenTechnique = t;
    if (material == nullptr || !material->getMaterialRenderer()) {
        entry.Technique = Software.get();
        return;
    }
    const video::CMaterialRenderer::STechniqueRecord& record = material->getMaterialRenderer()->getTechnique(t);
    video::STechnique technique;
    technique.PassCount = record.PassCount;
    technique.Passes = record.FirstPass;
    if (Hardware->checkAvailability(technique, Skin.JointCount))
        entry.Technique = Hardware.get();
    else if (Software->checkAvailability(technique, Skin.JointCount))
        entry.Technique = Software.get();
}

void CSkinnedMesh::initBuffer(std::uint32_t index, video::IVideoDriver* driver)
{
    SSkinBuffer& entry = Buffers[index];
    boost::intrusive_ptr<scene::CMeshBuffer> source = Source->getMeshBuffer(index);
    if (!source || entry.Technique == nullptr)
        return;
    setBufferPrepared(index, entry.Technique->init(entry, source.get(), driver, Sharing));
    // Recorded whether or not init() succeeded, so updateTechnique() does not repeat the work
    // until the choice changes.
    entry.InitialisedTechnique = entry.ChosenTechnique;
}

void CSkinnedMesh::init(video::IVideoDriver* driver, bool shareBuffers)
{
    // The source comes first because initBuffer() needs its buffers. It is initialised unshared in
    // each case; the caller's wish is kept in Sharing, which later initialisations use too.
    Source->init(driver, false);
    Sharing = shareBuffers;
    const SMesh* mesh = Source->getSourceMesh();
    std::span<const SMeshBuffer> groups;
    if (mesh)
        groups = getDatabase().get(mesh->Groups, mesh->GroupCount);
    for (std::uint32_t i = 0; i < Buffers.size(); ++i) {
        // Set before initBuffer(), which passes the entry to the technique. Groups starting at
        // vertices 0 and 120 give 0 and 120; a buffer without a group record gets 0.
        Buffers[i].FirstVertex = i < groups.size() ? groups[i].MinVertex : 0;
        reverifySkinTechnique(Buffers[i]);
        initBuffer(i, driver);
    }
}

void CSkinnedMesh::updateTechnique(std::uint32_t index)
{
    if (index >= Buffers.size())
        return;
    SSkinBuffer& entry = Buffers[index];
    reverifySkinTechnique(entry);
    // After setMaterial() the initialised number is None; if technique 2 is then chosen, the
    // numbers differ and initBuffer() runs. The driver comes from the material's renderer, and
    // without one the buffer waits for a later call.
    if (entry.InitialisedTechnique != entry.ChosenTechnique) {
        video::CMaterial* material = entry.Material.get();
        video::IVideoDriver* driver =
            material && material->getMaterialRenderer() ? material->getMaterialRenderer()->getDriver() : nullptr;
        if (driver)
            initBuffer(index, driver);
    }
}

void CSkinnedMesh::skin(std::uint32_t index)
{
    updateTechnique(index);
    if (index < Buffers.size() && Buffers[index].Technique && Buffers[index].ProxyBuffer)
        Buffers[index].Technique->skin(index, Buffers[index], Source->getMeshBuffer(index).get());
}

bool CSkinnedMesh::needOutputBuffer()
{
    bool need = false;
    for (SSkinBuffer& entry : Buffers) {
        reverifySkinTechnique(entry);
        // A need already found only skips the question to the technique; reverifySkinTechnique()
        // still runs for each buffer, so no choice is left out of date.
        need = need || (entry.Technique && entry.Technique->needOutputBuffer());
    }
    return need;
}

video::E_DRIVER_ALLOCATION_RESULT CSkinnedMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                            video::IVideoDriver* driver,
                                                                            std::uint32_t index)
{
    const video::E_DRIVER_ALLOCATION_RESULT r = Source->onPrepareBufferForRendering(step, driver, index);
    SourceProcessBuffer = step == EPBS_RENDERING && (r & video::EDAR_SUCCESS) != 0;
    if (index >= Buffers.size())
        return video::EDAR_UNAVAILABLE;
    SSkinBuffer& entry = Buffers[index];
    if (!SkinningEnabled)
        return r;
    updateTechnique(index);
    if (entry.Technique == nullptr || !entry.ProxyBuffer)
        return video::EDAR_UNAVAILABLE;
    video::CMaterial* material = entry.Material.get();
    video::IVideoDriver* d =
        material && material->getMaterialRenderer() ? material->getMaterialRenderer()->getDriver() : driver;
    return entry.Technique->onPrepareBufferForRendering(step, index, d ? d : driver, entry,
                                                        Source->getMeshBuffer(index).get());
}

void CSkinnedMesh::releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t index)
{
    if (SourceProcessBuffer) {
        Source->releaseProcessBuffer(driver, index);
        SourceProcessBuffer = false;
    }
    // Mirrors the prepare call, which takes no storage for this mesh while skinning is off.
    if (SkinningEnabled)
        ISkinnedMesh::releaseProcessBuffer(driver, index);
}

void CSkinnedMesh::setIsSkinningEnabled(bool enabled)
{
    // Compares against the old setting, which is why the base class stores the new one last.
    // Joints may have moved while skinning was off.
    if (!SkinningEnabled && enabled)
        Cache.Flags |= SSkinCache::AnimatedStale;
    // Buffer 0 answers for the whole mesh: once it is prepared, the streams are left as they are.
    if (!isBufferPrepared(0)) {
        for (std::uint32_t i = 0; i < Buffers.size(); ++i) {
            SSkinBuffer& entry = Buffers[i];
            reverifySkinTechnique(entry);
            if (!entry.Technique || !entry.Technique->needOutputBuffer() || !entry.ProxyBuffer)
                continue;
            video::CVertexStreams& proxy = *entry.ProxyBuffer->getVertexStreams();
            boost::intrusive_ptr<scene::CMeshBuffer> source = Source->getMeshBuffer(i);
            if (!enabled) {
                // Draw the bind pose from the source's own positions and normals.
                if (source)
                    proxy.setStreams(*source->getVertexStreams(), PositionAndNormal, 0, false);
            } else {
                // Detaches the proxy from the source vertices used for the bind pose, so skinned
                // output is not written over them.
                for (video::E_VERTEX_ATTRIBUTE a : {video::EVA_POSITION, video::EVA_NORMAL})
                    if (video::SVertexStream* s = proxy.findStream(a)) {
                        s->Buffer = nullptr;
                        s->Offset = 0;
                        s->ValueType = video::EVAVT_FLOAT;
                        s->ComponentCount = 3;
                        s->Stride = 0;
                    }
            }
            proxy.updateStates(false);
        }
    }
    ISkinnedMesh::setIsSkinningEnabled(enabled);
}

core::matrix4 CSkinnedMesh::getTransform(const core::matrix4& m) const
{
    if (inSkinnedSpace())
        return core::IdentityMatrix;
    core::matrix4 bindShape;
    for (unsigned i = 0; i < 16; ++i)
        bindShape[i] = Skin.BindShapeMatrix[i];
    // An affine matrix has 0, 0, 0 and 1 in these places, so whatever the record holds there is
    // ignored.
    bindShape[3] = bindShape[7] = bindShape[11] = 0.0f;
    bindShape[15] = 1.0f;
    // The elements have been replaced, so a left-over identity mark would let users of the matrix
    // skip it.
    bindShape.setDefinitelyIdentityMatrix(false);
    if (m.getDefinitelyIdentityMatrix())
        return bindShape;
    core::matrix4 out;
    // Unskinned vertices still need the bind shape, so it is combined with the node's matrix; the
    // identity passed between them contributes nothing.
    detail::computeSkinningMatrix(&m, core::IdentityMatrix.pointer(), Skin.BindShapeMatrix, out);
    return out;
}

} // namespace lumora::collada
