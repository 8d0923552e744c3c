/*
 * Assembles one skinned mesh from interchangeable modules, one per category, and lets
 * software-skinned modules with equivalent materials be drawn as one buffer. Selecting a module
 * fills a category; updateBuffer groups the modules' buffers, and fillCombined lays out the merged
 * ones and copies their indices and unskinned attributes. Before drawing,
 * onPrepareBufferForRendering asks the driver for memory for the skinned attributes, and skin
 * makes the modules write there. The order of Entries, pairs of category and buffer index, fixes
 * where a module's vertices lie, so filling and skinning must walk it alike.
 */
#include "lumora/collada/mesh/CModularSkinnedMesh.h"

#include "collada/mesh/MeshBinding.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/mesh/ModularIndices.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/IDatabaseHost.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/batch/ISegmentedMesh.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <limits>
#include <optional>

namespace lumora::collada {

namespace {

// Every attribute but positions, normals, tangents and binormals: what skinning leaves alone.
constexpr std::uint32_t UnskinnedMask = 0xF00DFFFEu;
// Positions, normals, tangents 0-3 and binormals 0-3: what skinning writes.
constexpr std::uint32_t SkinnedMask = 0xFF20001u;
// Weights and indices are input to skinning. A combined buffer receives the finished result, so
// fillCombined leaves them out of its layout.
constexpr std::uint32_t SkinStreams = (1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES);
// The streams skin() points at the output while a module runs. Position must stay first: skin()
// takes element 0 as the sign that there is an output at all and reads the stride from it.
constexpr video::E_VERTEX_ATTRIBUTE Redirected[4] = {video::EVA_POSITION, video::EVA_NORMAL, video::EVA_TANGENT0,
                                                      video::EVA_BINORMAL0};

// Decides whether a category is written to its own segment or into the combined buffer.
// fillCombined and skin() both ask this, which keeps their vertex offsets in step.
bool hasDriverBinding(const boost::intrusive_ptr<scene::CMeshBuffer>& buffer)
{
    return buffer && buffer->getDriverBinding() != nullptr;
}

// The driver of the material's renderer goes before the mesh's own, which serves when the
// material, its renderer or that renderer's driver is missing.
video::IVideoDriver* rendererDriver(const video::CMaterial* material, video::IVideoDriver* fallback)
{
    if (material && material->getMaterialRenderer() && material->getMaterialRenderer()->getDriver())
        return material->getMaterialRenderer()->getDriver();
    return fallback;
}

// A buffer without streams counts as 0 vertices, so it takes no room in a combined buffer.
std::uint32_t vertexCountOf(const scene::CMeshBuffer& buffer)
{
    const video::CVertexStreams* streams = buffer.getVertexStreams().get();
    return streams && streams->getStreamCount() > 0 ? streams->getVertexCount() : 0u;
}

// A new owned allocation of size bytes (none for 0).
void resetOwned(video::IBuffer& buffer, std::uint32_t size)
{
    // The empty parentheses zero the new bytes, so whatever no module fills reads as zero and not
    // as leftover memory.
    buffer.reset(size, size ? new unsigned char[size]() : nullptr, true);
}

} // namespace

// Tells whether two materials can share one draw. Cheap tests come first: identity, then hash
// codes, then shader and render state pass by pass, and last the parameters. Different objects are
// unequal when either lacks a renderer or has a technique index out of range.
bool areMaterialsEquivalent(const video::CMaterial& a, const video::CMaterial& b)
{
    if (&a == &b)
        return true;
    const video::CMaterialRenderer* ra = a.getMaterialRenderer().get();
    const video::CMaterialRenderer* rb = b.getMaterialRenderer().get();
    if (ra == nullptr || rb == nullptr)
        return false;
    const unsigned char ta = a.getTechnique();
    const unsigned char tb = b.getTechnique();
    if (ta >= ra->getTechniqueCount() || tb >= rb->getTechniqueCount())
        return false;
    const auto& techniqueA = ra->getTechnique(ta);
    const auto& techniqueB = rb->getTechnique(tb);
    // The hash codes are compared next, so stale ones must be refreshed first. With a single pass
    // its dirty flag decides; with several the hash is recomputed without looking at the flags.
    for (const auto& [renderer, t, technique] : {std::tuple{ra, ta, &techniqueA}, std::tuple{rb, tb, &techniqueB}})
        if (technique->PassCount > 1 || (technique->PassCount == 1 && technique->FirstPass[0].HashDirty))
            renderer->updateRenderStateHashCode(t);
    // Different hashes settle the matter, but equal ones may be a collision, hence the exact
    // comparison further down.
    if (ra->getHashCode(ta) != rb->getHashCode(tb))
        return false;
    if (a.getHashCodeInternal(ta) != b.getHashCodeInternal(tb))
        return false;
    if (techniqueA.PassCount != techniqueB.PassCount)
        return false;
    for (unsigned p = 0; p < techniqueA.PassCount; ++p) {
        const video::SRenderPass& pa = techniqueA.FirstPass[p];
        const video::SRenderPass& pb = techniqueB.FirstPass[p];
        if (pa.Shader != pb.Shader || pa.RenderState != pb.RenderState)
            return false;
    }
    return a.areParametersEqual(ta, techniqueA.PassCount, b, tb, 0);
}

// The stored Policy is the reverse of the argument: 0 becomes 1, exact sizing, and other values
// become 0, grow only. The default modules are selected without updates, so the buffers are built
// once at the end.
CModularSkinnedMesh::CModularSkinnedMesh(const CColladaDatabase& database, const SInstanceModularSkin* record,
                                         CRootSceneNode* root, int policy, bool sharing, video::IVideoDriver* driver)
    : ISkinnedMesh(database), Record(record), Root(root), Driver(driver), Policy(policy == 0 ? 1u : 0u),
      BoundingBox(Huge, Huge, Huge, -Huge, -Huge, -Huge)
{
    // Without a driver argument the device of the resource manager supplies one. Driver may still
    // stay null; fillCombined then depends on the material's renderer.
    if (Driver == nullptr && CResFileManager::Inst && CResFileManager::Inst->getDevice())
        Driver = CResFileManager::Inst->getDevice()->getVideoDriver();
    std::uint32_t extra = 0;
    if (Record != nullptr) {
        const auto count = static_cast<std::int32_t>(Record->Words[0]);
        Table = database.get(res::Ref<SModularCategory>{Record->Words[1]}, count);
        if (count > 0 && Table.empty())
            os::Printer::log("Modular skin: its category table lies outside the file", ELL_ERROR);
        // Categories added past the table get no default module (there is none to read).
        const auto added = static_cast<std::int32_t>(Record->Words[2]);
        // A count of zero or less adds nothing, and a large one is capped: 300 gives 256 extra
        // categories.
        if (added > 0)
            extra = static_cast<std::uint32_t>(std::min<std::int32_t>(added, 256));
    }
    // Categories can thus be longer than Table. Added categories have no name and no module list,
    // so methods that read the catalogue check against Table, while those that deal with the
    // selection check against Categories.
    const auto n = static_cast<std::uint32_t>(Table.size()) + extra;
    setModuleCount(n, false);
    for (std::uint32_t c = 0; c < Table.size(); ++c)
        setCategoryModule(static_cast<int>(c), getModuleId(database.text(Table[c].DefaultModule)), false);
    updateBuffer(sharing);
}

CModularSkinnedMesh::~CModularSkinnedMesh()
{
    // Buffers and modules are let go before the database they were built from.
    Buffers.clear();
    Categories.clear();
    releaseDatabase();
}

// ---- catalogue ----

const char* CModularSkinnedMesh::getCategoryName(int c) const
{
    if (c < 0 || static_cast<std::size_t>(c) >= Table.size())
        return nullptr;
    return Database.text(Table[c].Name);
}

int CModularSkinnedMesh::getCategoryModuleCount(int c) const
{
    if (c < 0 || static_cast<std::size_t>(c) >= Table.size())
        return 0;
    // The size of the span is returned, so a module list outside the file counts as 0 whatever
    // ModuleCount says.
    return static_cast<int>(Database.get(Table[c].Modules, Table[c].ModuleCount).size());
}

const char* CModularSkinnedMesh::getModuleName(int c, int m) const
{
    if (c < 0 || static_cast<std::size_t>(c) >= Table.size() || m < 0)
        return nullptr;
    const auto modules = Database.get(Table[c].Modules, Table[c].ModuleCount);
    if (static_cast<std::size_t>(m) >= modules.size())
        return nullptr;
    // A module has no name of its own; the Url of its controller instance serves as one.
    const SInstanceController* instance = Database.get(modules[m].Instance);
    return instance ? Database.text(instance->Url) : nullptr;
}

int CModularSkinnedMesh::getCurrentModuleId(int c) const
{
    // -1 stands for an empty category and for an index out of range alike.
    return c >= 0 && static_cast<std::size_t>(c) < Categories.size() ? Categories[c].CurrentModule : -1;
}

const char* CModularSkinnedMesh::getCurrentModuleName(int c) const
{
    const int m = getCurrentModuleId(c);
    return m < 0 ? nullptr : getModuleName(c, m);
}

int CModularSkinnedMesh::getCategoryId(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (std::size_t c = 0; c < Table.size(); ++c) {
        const char* own = Database.text(Table[c].Name);
        if (own && std::strcmp(own, name) == 0)
            return static_cast<int>(c);
    }
    return -1;
}

int CModularSkinnedMesh::getModuleId(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (std::size_t c = 0; c < Table.size(); ++c) {
        const int count = getCategoryModuleCount(static_cast<int>(c));
        for (int m = 0; m < count; ++m) {
            const char* own = getModuleName(static_cast<int>(c), m);
            if (own && std::strcmp(own, name) == 0)
                return m;
        }
    }
    return -1;
}

// ---- selection ----

boost::intrusive_ptr<ISkinnedMesh> CModularSkinnedMesh::buildModule(int c, int m) const
{
    // The check against Table also turns away the added categories, which have no module list to
    // build from.
    if (c < 0 || static_cast<std::size_t>(c) >= Table.size() || m < 0)
        return nullptr;
    const auto modules = Database.get(Table[c].Modules, Table[c].ModuleCount);
    if (static_cast<std::size_t>(m) >= modules.size())
        return nullptr;
    const SInstanceController* instance = Database.get(modules[m].Instance);
    if (instance == nullptr)
        return nullptr;
    // Each call constructs a new controller, so building is not a lookup: callers keep the result
    // if they need it again.
    boost::intrusive_ptr<IMesh> mesh =
        Database.constructController(Driver, instance, boost::intrusive_ptr<CRootSceneNode>(Root));
    // Only skins make modules.
    return boost::intrusive_ptr<ISkinnedMesh>(dynamic_cast<ISkinnedMesh*>(mesh.get()));
}

// Finds the reserved segment for the category's present module, judged by the module's first
// material alone. Without a module, a material or a match, BoundBuffer stays null and the module
// goes into the combined buffer.
void CModularSkinnedMesh::bindFromMaterial(SCategory& category) const
{
    category.BoundBuffer.reset();
    if (!category.Module)
        return;
    boost::intrusive_ptr<video::CMaterial> first = category.Module->getMaterial(0);
    if (!first)
        return;
    auto found = category.Bindings.find(first.get());
    if (found != category.Bindings.end()) {
        category.BoundBuffer = found->second;
        return;
    }
    // A segment was reserved for a set of alike materials, keyed by the first of them: a module
    // drawn with another of the set uses it too.
    for (const boost::intrusive_ptr<video::CMaterial>& bound : category.BoundMaterials) {
        if (areMaterialsEquivalent(*bound, *first)) {
            // The lookup cannot miss, since setCategoryMaterialBinding enters a material in the
            // map and in the list together.
            category.BoundBuffer = category.Bindings[bound.get()];
            return;
        }
    }
}

void CModularSkinnedMesh::setCategoryModule(int c, int m, bool update)
{
    if (c < 0 || static_cast<std::size_t>(c) >= Categories.size())
        return;
    SCategory& category = Categories[c];
    // Choosing the current module again costs nothing: no build and no buffer update.
    if (category.CurrentModule == m)
        return;
    // The old selection is cleared before the new module is built, so a failed build leaves the
    // category empty and does not keep the former module. With m = -1 this clearing is the whole
    // job.
    if (category.Module || category.CurrentModule != -1) {
        category.Module.reset();
        category.CurrentModule = -1;
        category.BoundBuffer.reset();
    }
    if (m != -1) {
        boost::intrusive_ptr<ISkinnedMesh> module = buildModule(c, m);
        if (module) {
            category.Module = module;
            category.CurrentModule = m;
            bindFromMaterial(category);
        }
    }
    Flags |= EF_BOX_STALE;
    // The argument is the sharing flag. While buffer 0 has not been prepared it is true and the
    // update requests no driver memory; afterwards it is false, and fillCombined gets memory for
    // the skinned streams at once.
    if (update)
        updateBuffer(!isBufferPrepared(0));
}

void CModularSkinnedMesh::setCategoryModule(const char* category, const char* module, bool update)
{
    // An unknown category name becomes -1 and the call is ignored; an unknown module name also
    // becomes -1, but that empties the category.
    setCategoryModule(getCategoryId(category), getModuleId(module), update);
}

// Only shrinking calls for new buffers, since added categories are empty and draw nothing. Entries
// index Categories without a range check, so a caller that shrinks with update false must run
// updateBuffer before the buffers are used again.
void CModularSkinnedMesh::setModuleCount(std::uint32_t n, bool update)
{
    const bool removed = n < Categories.size();
    Categories.resize(n);
    Flags |= EF_BOX_STALE;
    if (update && removed)
        updateBuffer(!isBufferPrepared(0));
}

// Takes a finished mesh and not a catalogue index, so it can also fill the added categories, which
// buildModule cannot.
void CModularSkinnedMesh::setModule(std::uint32_t c, const boost::intrusive_ptr<ISkinnedMesh>& mesh)
{
    if (c >= Categories.size() || Categories[c].Module == mesh)
        return;
    Categories[c].Module = mesh;
    Flags |= EF_BOX_STALE;
    updateBuffer(!isBufferPrepared(0));
}

// An n of 0 means the present number of categories, not none; meshes must then hold that many
// elements. A null meshes changes the count alone and leaves the remaining modules in place.
void CModularSkinnedMesh::setModules(const boost::intrusive_ptr<ISkinnedMesh>* meshes, std::uint32_t n)
{
    if (n == 0)
        n = static_cast<std::uint32_t>(Categories.size());
    setModuleCount(n, false);
    for (std::uint32_t c = 0; c < n && meshes != nullptr; ++c)
        Categories[c].Module = meshes[c];
    Flags |= EF_BOX_STALE;
    updateBuffer(!isBufferPrepared(0));
}

// ---- bindings ----

void CModularSkinnedMesh::setCategoryMaterialBinding(int c, const boost::intrusive_ptr<video::CMaterial>& material,
                                                     const boost::intrusive_ptr<scene::CMeshBuffer>& buffer)
{
    if (c < 0 || static_cast<std::size_t>(c) >= Categories.size() || !material)
        return;
    SCategory& category = Categories[c];
    // Binding a material again replaces its buffer. The category's BoundBuffer does not change
    // here; it follows at the next module selection or forceUpdateBuffer.
    category.Bindings[material.get()] = buffer;
    // The map is keyed by raw pointer. This list holds the counted reference that keeps the
    // material alive, so its address cannot pass to another material. Its order also decides which
    // equivalent material bindFromMaterial finds first.
    if (std::find(category.BoundMaterials.begin(), category.BoundMaterials.end(), material) ==
        category.BoundMaterials.end())
        category.BoundMaterials.push_back(material);
}

boost::intrusive_ptr<scene::CMeshBuffer>
CModularSkinnedMesh::getCategoryMaterialBinding(int c, const boost::intrusive_ptr<video::CMaterial>& material) const
{
    if (c < 0 || static_cast<std::size_t>(c) >= Categories.size())
        return nullptr;
    auto found = Categories[c].Bindings.find(material.get());
    return found == Categories[c].Bindings.end() ? nullptr : found->second;
}

void CModularSkinnedMesh::copyCategoryMaterialBindings(const CModularSkinnedMesh& other)
{
    // Categories that only one of the two meshes has are left out.
    const std::size_t count = std::min(Categories.size(), other.Categories.size());
    for (std::size_t c = 0; c < count; ++c)
        for (const boost::intrusive_ptr<video::CMaterial>& material : other.Categories[c].BoundMaterials)
            setCategoryMaterialBinding(static_cast<int>(c), material, other.Categories[c].Bindings.at(material.get()));
    forceUpdateBuffer();
}

// Looks up the bound buffers now but leaves the rebuild to the next onPrepareBufferForRendering,
// so several calls in a row cost one rebuild.
void CModularSkinnedMesh::forceUpdateBuffer()
{
    Flags |= EF_REBUILD;
    // A category without a module has no material to look up: it keeps no bound buffer.
    for (SCategory& category : Categories)
        bindFromMaterial(category);
}

// ---- buffers ----

void CModularSkinnedMesh::updateBuffer(bool sharing)
{
    // The storage of the previous combined buffers is reused in order, so the sizing policy
    // decides whether a smaller selection reallocates.
    std::vector<SStorage> storage;
    // Taken before Buffers is cleared, as the references held here are what keeps the old storage
    // alive.
    for (SModularBuffer& x : Buffers)
        if (x.Combined && x.VertexBuffer && x.MeshBuffer)
            storage.push_back({x.VertexBuffer, x.MeshBuffer->getPrimitiveStream().IndexBuffer});
    Buffers.clear();
    for (std::uint32_t c = 0; c < Categories.size(); ++c) {
        ISkinnedMesh* module = Categories[c].Module.get();
        if (module == nullptr)
            continue;
        // Modules that need an output buffer are skinned in software and may be merged. The others
        // keep their own mesh buffers and get one element of Buffers for each.
        const bool software = module->needOutputBuffer();
        for (std::uint32_t b = 0; b < module->getMeshBufferCount(); ++b) {
            boost::intrusive_ptr<video::CMaterial> material = module->getMaterial(b);
            if (software) {
                bool joined = false;
                for (SModularBuffer& x : Buffers) {
                    // A buffer without a material is not merged with anything. Example: category 0
                    // has buffers with materials A and B, category 1 has one with a material
                    // equivalent to A. The result is two combined buffers, the first with entries
                    // (0,0) and (1,0), the second with (0,1).
                    if (x.Combined && x.Material && material && areMaterialsEquivalent(*x.Material, *material)) {
                        x.Entries.emplace_back(c, b);
                        joined = true;
                        break;
                    }
                }
                if (joined)
                    continue;
            }
            SModularBuffer x;
            x.Material = material;
            x.Entries.emplace_back(c, b);
            x.Combined = software;
            Buffers.push_back(std::move(x));
        }
    }
    Flags &= ~std::uint32_t(EF_COMBINED);
    std::size_t next = 0;
    // The n-th combined buffer takes the n-th old storage. Surplus storage is released on return,
    // and a buffer without any gets an empty SStorage, for which fillCombined creates new buffers.
    for (SModularBuffer& x : Buffers)
        if (x.Combined)
            fillCombined(x, sharing, next < storage.size() ? storage[next++] : SStorage{});
}

// Builds one combined buffer in steps that depend on each other: the attribute layout, the totals,
// the streams over the storage, the sizing, and last the copying of indices and unskinned
// attributes. The skinned attributes are left to skin().
void CModularSkinnedMesh::fillCombined(SModularBuffer& x, bool sharing, const SStorage& reused)
{
    Flags |= EF_COMBINED;
    video::IVideoDriver* d = rendererDriver(x.Material.get(), Driver);
    // Without a driver x.MeshBuffer stays null, which onPrepareBufferForRendering and skin() both
    // check for.
    if (d == nullptr)
        return;

    // The combined layout carries what the shader reads of what the modules have.
    std::uint32_t moduleMask = 0;
    std::uint8_t texCoords = 0;
    for (const auto& [c, b] : x.Entries) {
        const ISkinnedMesh* module = Categories[c].Module.get();
        boost::intrusive_ptr<scene::CMeshBuffer> B = module ? module->getMeshBuffer(b) : nullptr;
        if (B && B->getVertexStreams()) {
            moduleMask |= B->getVertexStreams()->getAttributeMask();
            texCoords = std::max(texCoords, B->getVertexStreams()->getTexCoordCount());
        }
    }
    // Example: a shader reads position, normal and colour, and the modules have position, normal,
    // weights and skin indices. Position and normal remain. Position is forced in even if the
    // shader does not report it, because skin() needs its stream.
    const std::uint32_t mask =
        ((detail::shaderAttributeMask(x.Material.get()) & moduleMask) | (1u << video::EVA_POSITION)) & ~SkinStreams;
    // Only the layout is fixed here. The vertex count follows once the totals are known, and the
    // buffers once the streams are set up.
    boost::intrusive_ptr<video::CVertexStreams> S =
        video::CVertexStreams::allocate(0, mask, texCoords, 0, nullptr, nullptr);
    x.VertexBuffer = reused.Vertices ? reused.Vertices
                                     : d->createBuffer(video::EBT_VERTEX, video::EBU_NONE, 0, nullptr, true);

    // Totals of what goes into the combined buffer itself; bound categories go to their segment.
    Flags &= ~std::uint32_t(EF_BOUND_BATCHED | EF_WRITTEN_COMBINED);
    std::vector<video::CPrimitiveStream> parts;
    // Kept in 64 bits so that the sum cannot wrap before it is tested against the 32-bit limit
    // below.
    std::uint64_t vertexTotal = 0;
    for (const auto& [c, b] : x.Entries) {
        const SCategory& category = Categories[c];
        ISkinnedMesh* module = category.Module.get();
        if (module == nullptr || !module->needOutputBuffer()) {
            if (hasDriverBinding(category.BoundBuffer))
                Flags |= EF_BOUND_BATCHED;
        } else if (!hasDriverBinding(category.BoundBuffer)) {
            boost::intrusive_ptr<scene::CMeshBuffer> B = module->getMeshBuffer(b);
            if (B) {
                // A copy, so widening its range leaves the module's own primitives alone. It must
                // span the whole vertex buffer because the copying below takes all of the module's
                // vertices, used by the primitives or not.
                video::CPrimitiveStream whole = B->getPrimitiveStream();
                whole.VertexStart = 0;
                whole.VertexEnd = vertexCountOf(*B);
                vertexTotal += whole.VertexEnd;
                parts.push_back(whole);
            }
            Flags |= EF_WRITTEN_COMBINED;
        } else {
            Flags |= EF_BOUND_BATCHED;
        }
    }
    // The addresses are taken once parts is complete, since push_back may move the elements.
    std::vector<const video::CPrimitiveStream*> partPointers;
    for (const video::CPrimitiveStream& p : parts)
        partPointers.push_back(&p);
    // Joins the index lists and shifts each by the vertices before it: with modules of 100 and 50
    // vertices, index 3 of the second becomes 103.
    std::optional<SCombinedIndices> indices = combineModuleIndices(partPointers);
    if (!indices || vertexTotal > 0xFFFFFFFFu) {
        // Nothing of this buffer is drawn rather than triangles over the wrong vertices.
        indices = SCombinedIndices{};
        vertexTotal = 0;
        parts.clear();
    }
    const auto vertices = static_cast<std::uint32_t>(vertexTotal);
    S->setVertexCount(vertices);

    boost::intrusive_ptr<video::IBuffer> indexBuffer =
        reused.Indices ? reused.Indices : d->createBuffer(video::EBT_INDEX, video::EBU_NONE, 0, nullptr, true);
    video::CPrimitiveStream primitives(indexBuffer, 0, indices->IndexCount, 0, vertices, indices->IndexType,
                                       video::EPT_TRIANGLES);
    x.MeshBuffer = new scene::CMeshBuffer(S, primitives);
    x.MeshBuffer->setLastFlag(1);
    // The map ties the renderer to this layout, so it is made anew with S and stays null without a
    // renderer.
    if (x.Material && x.Material->getMaterialRenderer())
        x.AttributeMap = video::CMaterialVertexAttributeMap::allocate(x.Material->getMaterialRenderer(), S);

    // Unskinned attributes lie in the mesh's own vertex buffer, and stride is the size of one
    // vertex there. The skinned ones are set up without a buffer, because their memory comes from
    // the driver's process buffer.
    const std::uint16_t stride = S->setupStreams(x.VertexBuffer, UnskinnedMask, false, false);
    S->setupStreams(boost::intrusive_ptr<video::IBuffer>(), SkinnedMask, true, true);
    // Requests the skinned streams' memory for the whole vertex range now and not at the first
    // preparation. An empty buffer has nothing to request.
    if (!sharing && vertices > 0) {
        ensureOwnedBinding(*x.MeshBuffer, d);
        d->getProcessBuffer(video::EPBT_BINDING, 0, vertices, S->getAttributeMask() & SkinnedMask, S,
                            x.MeshBuffer->getDriverBindingSlot(), true);
    }

    // Sizing: exact, or grow only.
    const std::uint64_t vertexBytes64 = std::uint64_t(vertices) * stride;
    const auto vertexBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(vertexBytes64, 0x7FFFFFFFu));
    const auto indexBytes = static_cast<std::uint32_t>(indices->Bytes.size());
    video::IBuffer& vb = *x.VertexBuffer;
    // Example: the storage has 4000 bytes. If 3000 are needed, Policy 1 reallocates and Policy 0
    // keeps the larger block; if 5000 are needed, both reallocate. Storage without data is
    // replaced as soon as anything is needed.
    if ((vb.getData() == nullptr && vertexBytes != 0) ||
        (vb.getSize() != vertexBytes && (Policy == 1 || vb.getSize() < vertexBytes)))
        resetOwned(vb, vertexBytes);
    video::IBuffer& ib = *indexBuffer;
    // The same sizing rule, put as a condition for keeping. Storage without data passes only if no
    // indices are needed, and under Policy 1 only if its size is 0 as well.
    const bool keepIndices = ib.getData() != nullptr
                                 ? indexBytes <= ib.getSize() && (indexBytes == ib.getSize() || Policy == 0)
                                 : indexBytes == 0 && (ib.getSize() == 0 || Policy == 0);
    if (!keepIndices)
        resetOwned(ib, indexBytes);
    // After clamping, the storage is smaller than the vertices, so the copies below would run past
    // its end.
    if (vertexBytes64 != vertexBytes)
        return;

    // Fill: unskinned attributes once, indices moved past the modules before them.
    if (indexBytes != 0) {
        if (void* out = ib.map(video::EBMA_WRITE)) {
            std::memcpy(out, indices->Bytes.data(), indexBytes);
            ib.unmap();
        }
    }
    // Counted in vertices here, whereas the variable of the same name in skin() counts bytes.
    std::uint32_t vertexOffset = 0;
    for (const auto& [c, b] : x.Entries) {
        const SCategory& category = Categories[c];
        ISkinnedMesh* module = category.Module.get();
        if (module == nullptr)
            continue;
        boost::intrusive_ptr<scene::CMeshBuffer> B = module->getMeshBuffer(b);
        if (!B)
            continue;
        // An unbound module's vertices go behind those of the unbound modules before it. The order
        // and counts must match the totals above, or the shifted indices would point into another
        // module.
        if (!hasDriverBinding(category.BoundBuffer)) {
            if (!module->needOutputBuffer())
                continue;
            const std::uint32_t count = vertexCountOf(*B);
            S->copyStreams(*B->getVertexStreams(), 0, count, vertexOffset, UnskinnedMask);
            vertexOffset += count;
            continue;
        }
        video::CDriverBinding* binding = category.BoundBuffer->getDriverBinding();
        // A bound category has its unskinned attributes written to the reserved segment and takes
        // no room in the combined buffer, so vertexOffset stays as it is.
        if (scene::ISegmentedMesh* segments = binding->getSegmentedMesh()) {
            boost::intrusive_ptr<video::CMaterial> material = module->getMaterial(b);
            const video::CVertexAttributeMap* map = nullptr;
            boost::intrusive_ptr<video::CMaterialVertexAttributeMap> maps = module->getMaterialVertexAttributeMap(b);
            // The map belongs to the material's current technique; it stays null if the module has
            // no maps or no material.
            if (maps && material)
                map = maps->get(material->getTechnique(), 0);
            segments->updateSegmentContent(binding->getSegmentId(), *B, UnskinnedMask, true, material, map, d);
        }
    }
}

// Collects, per distinct material, the largest vertex and index counts found in any module of the
// category, and merges them into list. Passing the same list for several categories gives the
// maximum over them, not the sum.
void CModularSkinnedMesh::findBiggestModules(int c, std::vector<SBiggest>& list)
{
    const int count = getCategoryModuleCount(c);
    if (count <= 0 || static_cast<std::size_t>(c) >= Categories.size())
        return;
    // Every module of the category is built once for its sizes (each build attaches a skin to
    // the root); the selected one is measured as it is.
    if (ModuleSizes.size() < Categories.size())
        ModuleSizes.resize(Categories.size());
    // An empty optional means not measured yet, which differs from a measured category without
    // sizes. Once filled it is not refreshed, so later calls build no modules.
    std::optional<std::vector<SBiggest>>& sizes = ModuleSizes[c];
    if (!sizes) {
        sizes.emplace();
        for (int m = 0; m < count; ++m) {
            const SCategory& category = Categories[c];
            boost::intrusive_ptr<ISkinnedMesh> module =
                m == category.CurrentModule && category.Module ? category.Module : buildModule(c, m);
            if (!module)
                continue;
            for (std::uint32_t b = 0; b < module->getMeshBufferCount(); ++b) {
                boost::intrusive_ptr<scene::CMeshBuffer> B = module->getMeshBuffer(b);
                // A missing mesh buffer counts as 0 and 0, but its material still enters the list.
                sizes->emplace_back(module->getMaterial(b),
                                    std::make_pair(B ? vertexCountOf(*B) : 0u, B ? B->getPrimitiveStream().IndexCount : 0u));
            }
        }
    }
    for (const auto& [material, counts] : *sizes) {
        auto found = list.end();
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Two null materials match by the pointer comparison; the deeper one needs both to
            // exist.
            if (it->first == material || (it->first && material && areMaterialsEquivalent(*it->first, *material))) {
                found = it;
                break;
            }
        }
        if (found != list.end()) {
            // The two maxima are independent: modules with 100 vertices and 300 indices and with
            // 80 and 360 give 100 and 360, a size that neither has but that holds both.
            found->second.first = std::max(found->second.first, counts.first);
            found->second.second = std::max(found->second.second, counts.second);
        } else {
            list.emplace_back(material, counts);
        }
    }
}

boost::intrusive_ptr<scene::CMeshBuffer> CModularSkinnedMesh::getMeshBuffer(std::uint32_t index) const
{
    if (index >= Buffers.size())
        return nullptr;
    const SModularBuffer& x = Buffers[index];
    if (x.Combined)
        return x.MeshBuffer;
    // A buffer that is not combined has exactly one entry, made together with it in updateBuffer,
    // so front() is valid. Its mesh buffer is the module's own.
    const auto& [c, b] = x.Entries.front();
    const ISkinnedMesh* module = Categories[c].Module.get();
    return module ? module->getMeshBuffer(b) : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CModularSkinnedMesh::getMaterial(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].Material : nullptr;
}

// Combined buffers get their map in fillCombined; the others have none until setMaterial supplies
// it.
boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
CModularSkinnedMesh::getMaterialVertexAttributeMap(std::uint32_t index) const
{
    return index < Buffers.size() ? Buffers[index].AttributeMap : nullptr;
}

// The change lasts until the next updateBuffer, which makes Buffers anew with the materials of the
// modules. It does not regroup the buffers either.
void CModularSkinnedMesh::setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                                      const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (index >= Buffers.size())
        return;
    Buffers[index].Material = material;
    Buffers[index].AttributeMap = attributeMap;
}

// Recomputes the box when it is asked for and marked stale, so even this const call may write to
// the mesh.
const core::aabbox3d<float>& CModularSkinnedMesh::getBoundingBox() const
{
    if ((Flags & EF_BOX_STALE) != 0) {
        bool first = true;
        for (const SCategory& category : Categories) {
            if (!category.Module)
                continue;
            const core::aabbox3d<float>& box = category.Module->getBoundingBox();
            // The first module's box replaces the old one, since adding to it would keep space
            // that is no longer occupied. With no modules at all the previous box stays.
            if (first)
                BoundingBox = box;
            else
                BoundingBox.addInternalBox(box);
            first = false;
        }
        Flags &= ~std::uint32_t(EF_BOX_STALE);
    }
    return BoundingBox;
}

void CModularSkinnedMesh::onAnimate(float timeMs)
{
    for (SCategory& category : Categories)
        if (category.Module)
            category.Module->onAnimate(timeMs);
    // The modules may have moved, so their boxes are joined again at the next getBoundingBox.
    Flags |= EF_BOX_STALE;
}

void CModularSkinnedMesh::attach(CRootSceneNode* root)
{
    for (SCategory& category : Categories)
        if (category.Module)
            category.Module->attach(root);
}

void CModularSkinnedMesh::updateTechnique(std::uint32_t index)
{
    if (index >= Buffers.size())
        return;
    // A combined buffer draws parts of several modules, so each of them is told, with its own
    // buffer index and not with the index of the combined buffer.
    for (const auto& [c, b] : Buffers[index].Entries)
        if (Categories[c].Module)
            Categories[c].Module->updateTechnique(b);
}

void CModularSkinnedMesh::setIsSkinningEnabled(bool enabled)
{
    // Before buffer 0 has been prepared the call changes nothing. Switching skinning off that
    // early would make onPrepareBufferForRendering return before it ever requests memory for the
    // skinned attributes.
    if (!isBufferPrepared(0))
        return;
    for (SCategory& category : Categories)
        if (category.Module)
            category.Module->setIsSkinningEnabled(enabled);
    ISkinnedMesh::setIsSkinningEnabled(enabled);
}

video::E_DRIVER_ALLOCATION_RESULT CModularSkinnedMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                                   video::IVideoDriver* driver,
                                                                                   std::uint32_t index)
{
    // A postponed rebuild must come before the index is checked, because it can change the number
    // of buffers.
    if ((Flags & EF_REBUILD) != 0) {
        updateBuffer(!isBufferPrepared(0));
        Flags &= ~std::uint32_t(EF_REBUILD);
    }
    if (!SkinningEnabled || index >= Buffers.size())
        return video::EDAR_UNAVAILABLE;
    SModularBuffer& x = Buffers[index];
    // The module's own mesh buffer is drawn here, so the driver is asked for no memory and the
    // result is unavailable even though skinning was done.
    if (!x.Combined) {
        if (step == EPBS_RENDERING)
            skin(index, EPBS_RENDERING, driver, false);
        return video::EDAR_UNAVAILABLE;
    }
    if (!x.MeshBuffer || driver == nullptr)
        return video::EDAR_UNAVAILABLE;
    // Registration asks for memory that stays with the buffer's binding; the other steps ask for
    // shared memory.
    const video::E_PROCESS_BUFFER_TYPE kind = step == EPBS_REGISTRATION ? video::EPBT_BINDING : video::EPBT_SHARED;
    // Requests for the binding's own buffer make the binding: the combined buffer owns it.
    if (kind == video::EPBT_BINDING)
        ensureOwnedBinding(*x.MeshBuffer, driver);
    const video::CPrimitiveStream& primitives = x.MeshBuffer->getPrimitiveStream();
    // Only skinned attributes that the shader reads are requested. On success the combined
    // buffer's skinned streams have memory behind them, which skin() relies on.
    video::E_DRIVER_ALLOCATION_RESULT r = driver->getProcessBuffer(
        kind, primitives.VertexStart, primitives.VertexEnd, SkinnedMask & detail::shaderAttributeMask(x.Material.get()),
        x.MeshBuffer->getVertexStreams(), x.MeshBuffer->getDriverBindingSlot(), false);
    if ((r & video::EDAR_SUCCESS) != 0) {
        setBufferPrepared(index, true);
        skin(index, step, driver, false);
    } else if ((Flags & EF_BOUND_BATCHED) != 0) {
        skin(index, step, driver, true);
        // If no module writes into the combined buffer, the failed request did not matter, and the
        // result says that the source can be used.
        if ((Flags & EF_WRITTEN_COMBINED) == 0)
            r = video::EDAR_SOURCE;
    }
    return r;
}

// Runs the modules behind one buffer. For a combined buffer it points the skinned streams of a
// module at the output, lets the module skin, and puts the streams back. With boundOnly set,
// unbound modules that need an output are passed over.
void CModularSkinnedMesh::skin(std::uint32_t index, E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver,
                               bool boundOnly)
{
    if (index >= Buffers.size())
        return;
    SModularBuffer& x = Buffers[index];
    if (!x.Combined) {
        for (const auto& [c, b] : x.Entries)
            if (Categories[c].Module)
                Categories[c].Module->skin(b);
        return;
    }
    if (!x.MeshBuffer)
        return;
    video::CVertexStreams& combined = *x.MeshBuffer->getVertexStreams();
    const video::SVertexStream* destination[4] = {};
    for (int k = 0; k < 4; ++k) {
        const video::SVertexStream* s = combined.getStream(Redirected[k]);
        // Null marks an attribute that the combined layout lacks; it is then not redirected.
        destination[k] = s != combined.getStreamsEnd() ? s : nullptr;
    }
    // A byte offset into the combined output, advanced by the unbound modules in the order in
    // which fillCombined placed their vertices.
    std::uint32_t vertexOffset = 0;
    for (const auto& [c, b] : x.Entries) {
        SCategory& category = Categories[c];
        ISkinnedMesh* module = category.Module.get();
        if (module == nullptr)
            continue;
        module->updateTechnique(b);
        if (!module->needOutputBuffer()) {
            module->skin(b);
            continue;
        }
        const video::SVertexStream* target[4] = {destination[0], destination[1], destination[2], destination[3]};
        const bool bound = hasDriverBinding(category.BoundBuffer);
        if (bound) {
            // A segment is filled in the earlier steps, not while rendering. Leaving early here
            // does not upset vertexOffset, since bound modules take no room in the combined
            // buffer.
            if (!SkinningEnabled || step == EPBS_RENDERING || driver == nullptr)
                continue;
            scene::CMeshBuffer& segment = *category.BoundBuffer;
            ensureOwnedBinding(segment, driver);
            const video::CPrimitiveStream& p = segment.getPrimitiveStream();
            const video::E_DRIVER_ALLOCATION_RESULT r = driver->getProcessBuffer(
                video::EPBT_BINDING, p.VertexStart, p.VertexEnd,
                SkinnedMask & detail::shaderAttributeMask(module->getMaterial(b).get()), segment.getVertexStreams(),
                segment.getDriverBindingSlot(), false);
            if ((r & video::EDAR_SUCCESS) == 0)
                continue;
            // The segment's own streams replace the combined ones as the output, so an attribute
            // missing there is not redirected even if the combined layout has it.
            video::CVertexStreams& own = *segment.getVertexStreams();
            for (int k = 0; k < 4; ++k) {
                const video::SVertexStream* s = own.getStream(Redirected[k]);
                target[k] = s != own.getStreamsEnd() ? s : nullptr;
            }
        } else if (boundOnly) {
            continue;
        }
        boost::intrusive_ptr<scene::CMeshBuffer> proxy = module->getMeshBuffer(b);
        // Without a position stream there is nowhere to write and no stride to advance by.
        if (!proxy || target[0] == nullptr)
            continue;
        video::CVertexStreams& streams = *proxy->getVertexStreams();
        video::SVertexStreamData saved[4];
        bool redirected[4] = {};
        // The module's streams take over the place and format of the output. Example for unbound
        // modules: with a stride of 32 and 100 vertices in the first, the second starts at byte
        // 3200.
        for (int k = 0; k < 4; ++k) {
            video::SVertexStream* s = streams.getStream(Redirected[k]);
            if (s == streams.getStreamsEnd() || target[k] == nullptr)
                continue;
            saved[k] = s->getStreamData();
            redirected[k] = true;
            s->Buffer = target[k]->Buffer;
            s->ValueType = target[k]->ValueType;
            s->ComponentCount = target[k]->ComponentCount;
            s->Stride = target[k]->Stride;
            s->Offset = target[k]->Offset + vertexOffset;
        }
        module->skin(b);
        // The position stride moves the offset for all four attributes, so the skinned streams
        // must share one stride.
        if (!bound)
            vertexOffset += vertexCountOf(*proxy) * target[0]->Stride;
        // The module's streams must describe its own buffer again, as later calls read their
        // layout from there. Only redirected streams are restored, since saved holds nothing for
        // the others.
        for (int k = 0; k < 4; ++k) {
            if (!redirected[k])
                continue;
            video::SVertexStream* s = streams.getStream(Redirected[k]);
            s->Buffer = saved[k].Buffer;
            s->Offset = saved[k].Offset;
            s->ValueType = saved[k].ValueType;
            s->ComponentCount = saved[k].ComponentCount;
            s->Stride = saved[k].Stride;
        }
    }
}

} // namespace lumora::collada
