/*
 * Builds, hashes, orders and stores materials, each of which is one memory block: the object, the
 * parameter values laid out by its renderer, then one 32-bit hash word per renderer technique. The
 * factories reserve that tail and the constructor relies on it being there. Dirty bits in the
 * state decide when a technique's word is worked out again. That word and the renderer's word are
 * mixed into a 64-bit sort key, which is kept until either changes. Ordering tries the kept keys
 * first, then fresh keys, and walks the bound parameters pass by pass when the keys tie.
 */
#include "lumora/video/material/CMaterial.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/IMaterialOwner.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumora::video {

namespace {

constexpr std::size_t HashCodeBytes = sizeof(std::uint32_t);
// What batching ignores when the shader has no baker: bone matrices and weight masks.
constexpr std::uint64_t DefaultParameterMask = (std::uint64_t{1} << ESPT_BONE_MATRICES) |
                                               (std::uint64_t{1} << ESPT_WEIGHT_MASK);
// The two shifts set bits 13 and 17, as 0x2000 + 0x20000 = 0x22000, so a change of the
// enumeration's order is caught at compile time.
static_assert(DefaultParameterMask == 0x22000u);

// A running hash that wraps at 32 bits and depends on byte order: bytes 1 then 2 give 1 * 13 + 2 =
// 15, while 2 then 1 give 27. Successive feeds act as one long input, so values must be fed in a
// fixed order.
struct SHash {
    std::uint32_t h = 0;
    void feed(const unsigned char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            h = h * 13u + bytes[i];
    }
    // The 16 elements and the identity flag; the object's padding holds no value.
    void feed(const core::CMatrix4<float>& m)
    {
        feed(reinterpret_cast<const unsigned char*>(m.pointer()), 16 * sizeof(float));
        const unsigned char flag = m.getDefinitelyIdentityMatrix() ? 1 : 0;
        feed(&flag, 1);
    }
};

// The test against 64 comes first because a shift by the mask's width or more is undefined; such
// types count as not masked. With mask 0x22000, type 13 is masked and type 14 is not.
bool masked(std::uint64_t mask, unsigned type)
{
    return type < 64 && ((mask >> type) & 1u) != 0;
}

std::size_t valueBytes(const SShaderParameterDef& def)
{
    return std::size_t{def.arraySize} * detail::elementSize(def.valueType);
}

// Matrix elements as bytes, then the identity flag: negative, zero or positive.
int compareMatrices(const core::CMatrix4<float>& a, const core::CMatrix4<float>& b)
{
    // The order follows the stored bytes, not the numeric size of the floats. It need only be the
    // same on each call for sorting to work.
    if (int d = std::memcmp(a.pointer(), b.pointer(), 16 * sizeof(float)))
        return d;
    const unsigned char fa = a.getDefinitelyIdentityMatrix() ? 1 : 0;
    const unsigned char fb = b.getDefinitelyIdentityMatrix() ? 1 : 0;
    return static_cast<int>(fa) - static_cast<int>(fb);
}

// Two matrices both flagged as identity are equal without a look at their elements. Otherwise the
// elements compare as floats, so 0.0 equals -0.0 and a NaN equals nothing, which differs from the
// byte order of compareMatrices.
bool matricesEqual(const core::CMatrix4<float>& a, const core::CMatrix4<float>& b)
{
    if (a.getDefinitelyIdentityMatrix() && b.getDefinitelyIdentityMatrix())
        return true;
    const float* x = a.pointer();
    const float* y = b.pointer();
    for (unsigned i = 0; i < 16; ++i)
        if (!(x[i] == y[i]))
            return false;
    return true;
}

// Entries of a pass's binding table; the tables of two passes compared side by side are read
// only as far as both reach.
unsigned bindingCount(const SRenderPass& pass)
{
    return pass.ParameterList != nullptr ? CMaterialRenderer::getBindableParameterCount(pass.Shader.get()) : 0u;
}

// A clear top bit marks an entry whose value is an id in the material's own block: 0x0005 is
// parameter 5, while 0x8005 is not the material's and is left out of hashing and comparison.
bool isMaterialEntry(std::uint16_t entry)
{
    return (entry & 0x8000u) == 0;
}

} // namespace

// Must agree with the constructor's placing of HashCodes. With a value block of 100 bytes and 3
// techniques, the size is the object plus 100 + 0 + 12, and the hash words begin 100 bytes into
// the tail.
std::size_t CMaterial::getBlockSize(const CMaterialRenderer& renderer)
{
    return sizeof(CMaterial) + renderer.getValueBlockSize() +
           static_cast<std::size_t>(getRenderStateBlockSize(nullptr)) +
           HashCodeBytes * renderer.getTechniqueCount();
}

// Materials store no render state of their own, so this part of the block is empty. Both the size
// and the hash word address include the term, so they stay in step if it grows.
int CMaterial::getRenderStateBlockSize(const boost::intrusive_ptr<CMaterialRenderer>&)
{
    return 0;
}

// The memory behind the object must already hold the rest of getBlockSize, since the body writes
// there at once. The renderer must not be null.
CMaterial::CMaterial(const boost::intrusive_ptr<CMaterialRenderer>& renderer, const char* name,
                     SStateWithoutRenderState state, const unsigned char* values,
                     const detail::renderpass::SRenderState* renderState)
    : Renderer(renderer)
    , State(state)
    , Name(name, true)
{
    HashCodes = getParameterBlock() + renderer->getValueBlockSize() + getRenderStateBlockSize(renderer);
    // Every bit is dirty for a new material, but a clone copies clean bits: the words are
    // never left undefined.
    std::memset(HashCodes, 0, HashCodeBytes * renderer->getTechniqueCount());
    // The value block is still raw memory, so dropOld is false: dropping would release references
    // read from bytes that were never set.
    init(values, renderState, false);
}

// The body runs before the members are destroyed, so Renderer is still there to describe the
// values whose references are dropped and to name the driver. A renderer without a driver means
// nobody is told.
CMaterial::~CMaterial()
{
    dropParameters();
    if (IVideoDriver* driver = Renderer->getDriver())
        driver->onMaterialDestroyed(this);
}

boost::intrusive_ptr<CMaterial> CMaterial::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const char* name, SStateWithoutRenderState state,
                                                    const unsigned char* values,
                                                    const detail::renderpass::SRenderState* renderState)
{
    if (!renderer)
        return nullptr;
    // Null values stand for the renderer's own block, so a new material starts with the renderer's
    // defaults.
    if (values == nullptr)
        values = renderer->getParameterBlock();
    // The class's operator new receives just the bytes beyond the object, hence the subtraction of
    // sizeof(CMaterial).
    const std::size_t extra = getBlockSize(*renderer) - sizeof(CMaterial);
    return boost::intrusive_ptr<CMaterial>(new (extra) CMaterial(renderer, name, state, values, renderState));
}

// Creates a material with a default state and the renderer's values; the last argument is not
// read.
boost::intrusive_ptr<CMaterial> CMaterial::allocate(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                    const char* name, unsigned char)
{
    return allocate(renderer, name, SStateWithoutRenderState(), nullptr, nullptr);
}

// Builds the same layout in the process buffer and hands back a bare pointer, so no reference is
// taken for the caller. Null comes back for a null renderer, a size too large or a failed
// allocation.
CMaterial* CMaterial::allocateProcessBufferHeap(const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                const char* name, SStateWithoutRenderState state,
                                                const unsigned char* values,
                                                const detail::renderpass::SRenderState* renderState)
{
    if (!renderer)
        return nullptr;
    const std::size_t size = getBlockSize(*renderer);
    // The allocator takes an int, so a size above 2147483647 would turn negative in the cast.
    if (size > 0x7FFFFFFFu)
        return nullptr;
    void* block = core::allocProcessBuffer(static_cast<int>(size));
    if (block == nullptr)
        return nullptr;
    if (values == nullptr)
        values = renderer->getParameterBlock();
    // The global placement form is named outright because the class has its own operator new,
    // which would allocate a block instead of using this one.
    return ::new (block) CMaterial(renderer, name, state, values, renderState);
}

// The copy takes over state and values and grabs its own references in init. A null name keeps the
// name of the source.
boost::intrusive_ptr<CMaterial> CMaterial::clone(const char* name) const
{
    boost::intrusive_ptr<CMaterial> copy =
        allocate(Renderer, name != nullptr ? name : Name.c_str(), State, getParameterBlock(), nullptr);
    // The state was copied with its clean bits, while the constructor set the words to 0. Without
    // this copy a clean bit would vouch for a word of 0.
    std::memcpy(copy->HashCodes, HashCodes, HashCodeBytes * Renderer->getTechniqueCount());
    return copy;
}

CMaterial* CMaterial::cloneHeap(const char* name) const
{
    CMaterial* copy = allocateProcessBufferHeap(Renderer, name != nullptr ? name : Name.c_str(), State,
                                                getParameterBlock(), nullptr);
    if (copy != nullptr)
        std::memcpy(copy->HashCodes, HashCodes, HashCodeBytes * Renderer->getTechniqueCount());
    return copy;
}

// Replaces the value block and takes references for what the new values hold. The source must not
// overlap the material's own block, as memcpy requires. The render state argument is ignored.
void CMaterial::init(const unsigned char* values, const detail::renderpass::SRenderState*, bool dropOld)
{
    if (getParameterCount() == 0)
        return;
    if (values == nullptr)
        values = Renderer->getParameterBlock();
    // Old references go before the copy overwrites the pointers they are found by, and new ones
    // are taken after it, from the block itself. Any other order would release or grab the wrong
    // objects.
    if (dropOld)
        dropParameters();
    std::memcpy(getParameterBlock(), values, getParameterBlockSize());
    grabParameters();
}

// Puts the material back to technique 0, slot 0 and the renderer's values, but keeps its name.
// Both dirty masks are set in full because no stored hash word matches the new values.
void CMaterial::reset(const detail::renderpass::SRenderState* renderState)
{
    State.Technique = 0;
    State.TechniqueMapSlot = 0;
    State.ParametersDirty = 0xFF;
    State.HashCodesDirty = 0xFF;
    init(Renderer->getParameterBlock(), renderState, true);
}

bool CMaterial::firstPassBlends() const
{
    if (!Renderer)
        return false;
    // The technique may come from a map row, so it is checked against the renderer's count, and an
    // empty technique is turned away before pass 0 is read.
    const unsigned char technique = getTechnique();
    if (technique >= Renderer->getTechniqueCount() || Renderer->getTechnique(technique).PassCount == 0)
        return false;
    return Renderer->getRenderPass(technique, 0).RenderState.getBlendEnable();
}

// Translates the material's technique through the driver's current map, and returns it unchanged
// wherever a piece of that map is absent. The byte found in the row is not checked against the
// renderer's techniques, so callers that index with it must do that.
unsigned char CMaterial::getTechnique() const
{
    const unsigned char technique = State.Technique;
    const IVideoDriver* driver = Renderer->getDriver();
    if (driver == nullptr)
        return technique;
    const unsigned char* const* map = driver->getCurrentTechniqueMap();
    const CMaterialRendererManager* owner = driver->getTechniqueMapManager();
    if (map == nullptr || owner == nullptr)
        return technique;
    const unsigned short id = Renderer->getID();
    // A renderer the manager does not hold takes part in no technique map.
    if (owner->getName(id) == nullptr)
        return technique;
    const auto offset = static_cast<std::int32_t>(owner->getProperties(id).TechniqueMapBase);
    if (offset < 0)
        return technique;
    // The slot and the technique byte are the users' to write: a slot past the loaded groups,
    // a group without a row, or a byte past the renderer's run leave the technique as it is.
    if (State.TechniqueMapSlot >= owner->getGroupCount() || technique >= Renderer->getTechniqueCount() ||
        static_cast<std::uint32_t>(offset) + technique >= owner->getTechniqueTotal())
        return technique;
    const unsigned char* row = map[State.TechniqueMapSlot];
    // The row is shared by many renderers, each with a run of entries starting at its base: base
    // 12 and technique 2 in slot 1 read map[1][14].
    return row != nullptr ? row[offset + technique] : technique;
}

void CMaterial::setRenderStateInternal(unsigned char, unsigned char, const detail::renderpass::SRenderState*)
{
}

// Without a root scene node there is nothing to leave. The pointer is not cleared here.
void CMaterial::removeFromRootSceneNode()
{
    if (RootSceneNode != nullptr)
        RootSceneNode->removeMaterial(this);
}

const SShaderParameterDef* CMaterial::getParameterDef(unsigned short id) const
{
    return Renderer->getParameterDef(id);
}

unsigned short CMaterial::getParameterCount() const
{
    return Renderer->getParameterCount();
}

std::uint32_t CMaterial::getParameterBlockSize() const
{
    return Renderer->getValueBlockSize();
}

// The words follow a value block of arbitrary size and may be unaligned, so they are copied out
// bytewise. The technique must be below the renderer's count.
std::uint32_t CMaterial::readHashCode(unsigned char technique) const
{
    std::uint32_t code;
    std::memcpy(&code, HashCodes + HashCodeBytes * technique, sizeof code);
    return code;
}

// Const because the words are a cache behind a pointer: getHashCodeInternal may refresh them on a
// material it must not otherwise change.
void CMaterial::writeHashCode(unsigned char technique, std::uint32_t code) const
{
    std::memcpy(HashCodes + HashCodeBytes * technique, &code, sizeof code);
}

// The shader of the first pass speaks for the whole technique. Without a pass, a shader or a baker
// the default mask applies. The technique must exist in the renderer.
std::uint64_t CMaterial::getParameterMask(unsigned char technique) const
{
    const CMaterialRenderer::STechniqueRecord& record = Renderer->getTechnique(technique);
    if (record.PassCount == 0 || !record.FirstPass[0].Shader)
        return DefaultParameterMask;
    const boost::intrusive_ptr<IBatchBaker> baker = record.FirstPass[0].Shader->getBatchBaker();
    return baker ? baker->getParameterMask() : DefaultParameterMask;
}

// Marks one technique's parameters as committed; technique 2 owns bit 0x04, so 0xFF becomes 0xFB.
// Techniques beyond the dirty bits or the renderer's count have nothing to clear.
void CMaterial::unsetParametersDirty(unsigned char technique)
{
    if (technique >= CMaterialRenderer::DirtyBitCount || technique >= Renderer->getTechniqueCount())
        return;
    const unsigned char bit = static_cast<unsigned char>(1u << technique);
    if ((State.ParametersDirty & bit) == 0)
        return;
    State.ParametersDirty = static_cast<unsigned char>(State.ParametersDirty & ~bit);
    if ((State.HashCodesDirty & bit) == 0)
        return;
    if (Renderer->getTechnique(getTechnique()).PassCount != 1)
        return;
    // The word must be brought up to date now, because updateHashCode takes a clear parameter bit
    // to mean that the stored word still fits. The hash bit stays set, so that later call merely
    // clears it. With several passes updateHashCode writes a fixed word anyway.
    updateParametersHashCode(technique, getParameterMask(technique));
}

// Hashes what the technique's first pass binds from the material, with texture references and
// other values kept in separate sums. Entries without a definition add nothing, and a technique
// without passes gives 0.
void CMaterial::updateParametersHashCode(unsigned char technique, std::uint64_t parameterMask) const
{
    SHash textures;
    SHash values;
    const CMaterialRenderer::STechniqueRecord& record = Renderer->getTechnique(technique);
    if (record.PassCount != 0) {
        const SRenderPass& pass = record.FirstPass[0];
        const unsigned count = bindingCount(pass);
        for (unsigned j = 0; j < count; ++j) {
            const std::uint16_t entry = pass.ParameterList[j];
            const SShaderParameterDef* def = isMaterialEntry(entry) ? getParameterDef(entry) : nullptr;
            if (def == nullptr)
                continue;
            const unsigned char* elements = getParameterBlock() + def->index;
            // Textures are tested before the mask, so a mask never hides them.
            if (isTextureLikeParameterType(def->type)) {
                textures.feed(elements, valueBytes(*def));
            } else if (masked(parameterMask, def->type)) {
                continue;
            } else if (def->valueType == ESPVT_FLOAT4X4) {
                // Matrices are fed element by element through the matrix overload, since hashing
                // their raw storage would take in padding.
                for (unsigned k = 0; k < def->arraySize; ++k)
                    values.feed(detail::readMatrix(elements + k * detail::elementSize(ESPVT_FLOAT4X4)));
            } else {
                values.feed(elements, valueBytes(*def));
            }
        }
    }
    // The low halves of the two sums share the word, textures on top: sums 0x9ABCDEF0 for textures
    // and 0x12345678 for values give 0xDEF05678.
    writeHashCode(technique, (values.h & 0xFFFFu) | ((textures.h & 0xFFFFu) << 16));
}

void CMaterial::updateHashCode(unsigned char technique, std::uint64_t parameterMask) const
{
    if (technique >= Renderer->getTechniqueCount())
        return;
    // The pass count comes from the mapped technique, the one that would draw, while the word is
    // filed under the technique asked for. A mapped technique outside the renderer counts as
    // having no passes.
    const unsigned char effective = getTechnique();
    const unsigned char passes =
        effective < Renderer->getTechniqueCount() ? Renderer->getTechnique(effective).PassCount : 0;
    // Without a bit a technique's parameters count as changed.
    const bool bitless = technique >= CMaterialRenderer::DirtyBitCount;
    const unsigned char bit = bitless ? 0 : static_cast<unsigned char>(1u << technique);
    // Several passes share one fixed word, so such materials tie on this part of the key and the
    // pass by pass comparison has to separate them.
    if (passes > 1)
        writeHashCode(technique, 0xFFFFFFFFu);
    else if (bitless || (State.ParametersDirty & bit) != 0)
        updateParametersHashCode(technique, parameterMask);
    // For a technique without a bit the mask is 0 and nothing is cleared, so its word is worked
    // out again at each request.
    State.HashCodesDirty &= static_cast<unsigned char>(~bit);
}

std::uint32_t CMaterial::getHashCodeInternal(unsigned char technique) const
{
    // Outside the renderer's techniques there is no word to read.
    if (technique >= Renderer->getTechniqueCount())
        return 0;
    if (technique >= CMaterialRenderer::DirtyBitCount || (State.HashCodesDirty & (1u << technique)) != 0)
        updateHashCode(technique, getParameterMask(technique));
    return readHashCode(technique);
}

// The technique that sorting goes by. With no map in force the stored byte is the answer, which
// spares the lookups of getTechnique.
unsigned char CMaterial::getSortTechnique() const
{
    const IVideoDriver* driver = Renderer->getDriver();
    if (driver == nullptr || driver->getCurrentTechniqueMap() == nullptr)
        return State.Technique;
    return getTechnique();
}

// Returns the kept key if it belongs to this technique, the hash bit is clear and the renderer's
// word has not moved; otherwise the key is rebuilt.
inline std::uint64_t CMaterial::getCachedSortKey(unsigned char technique) const
{
    const unsigned bit = 1u << (technique & 7u);
    if (technique == SortKeyTechnique && (State.HashCodesDirty & bit) == 0) {
        // The renderer recomputes its word when several passes or a changed render state ask.
        const CMaterialRenderer::STechniqueRecord& record = Renderer->getTechnique(technique);
        if (record.PassCount == 0 || (record.PassCount == 1 && record.FirstPass[0].HashDirty == 0)) {
            const std::uint64_t r = Renderer->getHashCodeWord(technique);
            // Spreads the renderer's word over the places it has in a key and compares just those
            // bits: 0xAAAABBBB becomes 0xAAAA0000BBBB0000. The material's own bits are covered by
            // the dirty bit.
            if (((r >> 16) << 48 | (r & 0xFFFFu) << 16) == (SortKey & 0xFFFF0000FFFF0000u))
                return SortKey;
        }
    }
    return refreshSortKey(technique);
}

// Out of line, so the check above folds into the comparison of a sort.
[[gnu::noinline]] std::uint64_t CMaterial::refreshSortKey(unsigned char technique) const
{
    const unsigned bit = 1u << (technique & 7u);
    // Has to run before the dirty bit is read below, because building the key refreshes the hash
    // word and clears that bit.
    SortKey = getSortKey(technique);
    const bool cached = technique < CMaterialRenderer::DirtyBitCount && technique < Renderer->getTechniqueCount() &&
                        (State.HashCodesDirty & bit) == 0;
    // A technique without a dirty bit cannot tell when its word goes stale, so its key is not
    // marked as kept and the next request builds it anew.
    SortKeyTechnique = cached ? technique : 0xFF;
    return SortKey;
}

std::uint64_t CMaterial::getHashCode() const
{
    return getCachedSortKey(getSortTechnique());
}

// Interleaves the two words so that the renderer's upper half weighs most, then the textures, then
// the renderer's lower half, then the other values. Renderer 0xAAAABBBB and material 0x11112222
// give 0xAAAA1111BBBB2222. A technique the renderer lacks gives 0.
std::uint64_t CMaterial::getSortKey(unsigned char technique) const
{
    if (technique >= Renderer->getTechniqueCount())
        return 0;
    const std::uint64_t p = getHashCodeInternal(technique);
    const std::uint64_t r = Renderer->getHashCode(technique);
    // The renderer's bits land in 63 to 48 and 31 to 16, which getCachedSortKey and operator<
    // count on in their masks.
    return ((r >> 16) << 48) | ((p >> 16) << 32) | ((r & 0xFFFFu) << 16) | (p & 0xFFFFu);
}

namespace {

// compare for two materials of one renderer drawing with one technique: the passes are the same,
// so shaders, render states and parameter layouts agree and only the values can differ. The
// first texture reference that differs decides, else the first other value. Out of line, as
// lessThanAnyKey is.
[[gnu::noinline]] bool lessInSamePasses(const CMaterial& x, const CMaterial& y, const SRenderPass* passes, unsigned passCount)
{
    for (unsigned i = 0; i < passCount; ++i) {
        const SRenderPass& pass = passes[i];
        const unsigned count = bindingCount(pass);
        // Holds the first difference among the other values until the pass is done, because a
        // texture bound later in the table still outranks it. Once it is set, further values are
        // skipped but textures are still read.
        int d = 0;
        for (unsigned j = 0; j < count; ++j) {
            const std::uint16_t entry = pass.ParameterList[j];
            if (!isMaterialEntry(entry))
                continue;
            const SShaderParameterDef* def = x.getParameterDef(entry);
            if (def == nullptr)
                continue;
            const unsigned char* va = x.getParameterBlock() + def->index;
            const unsigned char* vb = y.getParameterBlock() + def->index;
            const std::size_t size = detail::elementSize(def->valueType);
            if (isTextureLikeParameterType(def->type) && size == sizeof(void*)) {
                for (unsigned k = 0; k < def->arraySize; ++k) {
                    // References are ordered as integers, since comparing unrelated pointers with
                    // < has no specified result. The order holds while the objects stay where they
                    // are, not from one run to the next.
                    const auto pa = reinterpret_cast<std::uintptr_t>(detail::loadPointer<void>(va + k * size));
                    const auto pb = reinterpret_cast<std::uintptr_t>(detail::loadPointer<void>(vb + k * size));
                    if (pa != pb)
                        return pa < pb;
                }
            } else if (d == 0) {
                if (def->valueType == ESPVT_FLOAT4X4) {
                    for (unsigned k = 0; k < def->arraySize && d == 0; ++k)
                        d = compareMatrices(detail::readMatrix(va + k * size), detail::readMatrix(vb + k * size));
                } else {
                    d = std::memcmp(va, vb, valueBytes(*def));
                }
            }
        }
        // The result must match what compare gives for the same pair, because a sort can reach
        // either path. A change to the ranking belongs in both.
        if (d != 0)
            return d < 0;
    }
    return false;
}

} // namespace

// A strict order for sorting: a material is not less than itself or than one with equal bound
// values. The short path reads kept keys; any condition that fails leads to lessThanAnyKey.
bool CMaterial::operator<(const CMaterial& other) const
{
    // Two materials of one renderer drawing with one technique, both parameter words unchanged
    // since their keys were kept, the keys holding the same renderer word: whatever the renderer
    // hashes to now, it is the same in both fresh keys, so the kept keys order the pair as the
    // fresh ones would and the renderer's own state need not be read.
    constexpr std::uint64_t kRendererBits = 0xFFFF0000FFFF0000u;
    const CMaterialRenderer* renderer = Renderer.get();
    const unsigned char t = State.Technique;
    if (renderer == other.Renderer.get() && t == SortKeyTechnique && t == other.State.Technique &&
        t == other.SortKeyTechnique && ((State.HashCodesDirty | other.State.HashCodesDirty) & (1u << (t & 7u))) == 0 &&
        ((SortKey ^ other.SortKey) & kRendererBits) == 0) {
        const IVideoDriver* driver = renderer->getDriver();
        // With a technique map in force the stored technique may not be the one to sort by, so the
        // kept keys are not used directly.
        if (driver == nullptr || driver->getCurrentTechniqueMap() == nullptr) {
            if (SortKey != other.SortKey)
                return SortKey < other.SortKey;
            if (t < renderer->getTechniqueCount()) {
                // Equal keys mostly come from equal values: blocks alike byte for byte have no
                // bound value that differs.
                if (std::memcmp(getParameterBlock(), other.getParameterBlock(), renderer->getValueBlockSize()) == 0)
                    return false;
                const CMaterialRenderer::STechniqueRecord& record = renderer->getTechnique(t);
                return lessInSamePasses(*this, other, record.FirstPass, record.PassCount);
            }
        }
    }
    return lessThanAnyKey(other);
}

// Out of line, so the check above needs few registers and no stack frame.
[[gnu::noinline]] bool CMaterial::lessThanAnyKey(const CMaterial& other) const
{
    const unsigned char ta = getSortTechnique();
    const unsigned char tb = other.getSortTechnique();
    const std::uint64_t ka = getCachedSortKey(ta);
    const std::uint64_t kb = other.getCachedSortKey(tb);
    if (ka != kb)
        return ka < kb;
    // A technique outside its renderer counts as 0 passes, which keeps the record lookup within
    // range.
    const unsigned na = ta < Renderer->getTechniqueCount() ? Renderer->getTechnique(ta).PassCount : 0u;
    const unsigned nb =
        tb < other.Renderer->getTechniqueCount() ? other.Renderer->getTechnique(tb).PassCount : 0u;
    if (na != nb)
        return na < nb;
    return compare(ta, static_cast<unsigned char>(na), other, tb);
}

namespace {

// The first passes of two techniques and how many of them can be compared side by side; 0
// when a technique is not its renderer's.
unsigned comparablePasses(const CMaterialRenderer& x, unsigned char tx, const CMaterialRenderer& y, unsigned char ty,
                          unsigned passCount, const SRenderPass*& px, const SRenderPass*& py)
{
    if (tx >= x.getTechniqueCount() || ty >= y.getTechniqueCount())
        return 0;
    px = x.getTechnique(tx).FirstPass;
    py = y.getTechnique(ty).FirstPass;
    // Pass counts of 4 and 2 with a limit of 3 give 2, so neither array is read past its end.
    return std::min<unsigned>({passCount, x.getTechnique(tx).PassCount, y.getTechnique(ty).PassCount});
}

// Walks the material parameters two passes bind at the same table entries, calling
// f(definition, values of x, definition, values of y) until it answers false.
template <class F>
void forEachBoundPair(const CMaterial& x, const SRenderPass& a, const CMaterial& y, const SRenderPass& b, F&& f)
{
    // Tables of different length are walked to the end of the shorter one; what the longer one
    // binds beyond that is not compared.
    const unsigned count = std::min(bindingCount(a), bindingCount(b));
    for (unsigned j = 0; j < count; ++j) {
        const std::uint16_t ea = a.ParameterList[j];
        const std::uint16_t eb = b.ParameterList[j];
        if (!isMaterialEntry(ea) || !isMaterialEntry(eb))
            continue;
        // Each side looks up its own definition, since two renderers may place or type the
        // parameter at one table entry differently.
        const SShaderParameterDef* da = x.getParameterDef(ea);
        const SShaderParameterDef* db = y.getParameterDef(eb);
        if (da == nullptr || db == nullptr)
            continue;
        if (!f(*da, x.getParameterBlock() + da->index, *db, y.getParameterBlock() + db->index))
            return;
    }
}

} // namespace

// Ranks two materials pass by pass: shader id, texture references, first render state byte, then
// the first other difference. The first pass that differs decides, and false is also the answer
// when nothing differs.
bool CMaterial::compare(unsigned char technique, unsigned char passCount, const CMaterial& other,
                        unsigned char otherTechnique) const
{
    const SRenderPass* mine = nullptr;
    const SRenderPass* theirs = nullptr;
    const unsigned n =
        comparablePasses(*Renderer, technique, *other.Renderer, otherTechnique, passCount, mine, theirs);
    for (unsigned i = 0; i < n; ++i) {
        const SRenderPass& a = mine[i];
        const SRenderPass& b = theirs[i];
        // A pass without a shader gets 0xFFFF, so it sorts behind shaders with smaller ids.
        const unsigned ida = a.Shader ? a.Shader->getID() : 0xFFFFu;
        const unsigned idb = b.Shader ? b.Shader->getID() : 0xFFFFu;
        if (ida != idb)
            return ida < idb;

        // Texture references decide at once; the first other difference waits for the
        // render state.
        int d = 0;
        int textures = 0;
        forEachBoundPair(*this, a, other, b,
                         [&](const SShaderParameterDef& da, const unsigned char* va, const SShaderParameterDef& db,
                             const unsigned char* vb) {
                             // Unlike layouts cannot be read side by side; they still order consistently.
                             if (da.valueType != db.valueType || da.arraySize != db.arraySize) {
                                 if (d == 0)
                                     d = da.valueType != db.valueType ? (da.valueType < db.valueType ? -1 : 1)
                                                                      : (da.arraySize < db.arraySize ? -1 : 1);
                                 // Answering true keeps the walk going, because a texture pair at
                                 // a later entry may still decide the pass.
                                 return true;
                             }
                             const std::size_t size = detail::elementSize(da.valueType);
                             if (isTextureLikeParameterType(da.type) && size == sizeof(void*)) {
                                 for (unsigned k = 0; k < da.arraySize; ++k) {
                                     const auto pa =
                                         reinterpret_cast<std::uintptr_t>(detail::loadPointer<void>(va + k * size));
                                     const auto pb =
                                         reinterpret_cast<std::uintptr_t>(detail::loadPointer<void>(vb + k * size));
                                     if (pa != pb) {
                                         // The sign is stored outside the lambda, whose own answer
                                         // can merely stop the walk; it is turned into the result
                                         // right after.
                                         textures = pa < pb ? -1 : 1;
                                         return false;
                                     }
                                 }
                             } else if (d == 0) {
                                 if (da.valueType == ESPVT_FLOAT4X4) {
                                     for (unsigned k = 0; k < da.arraySize && d == 0; ++k)
                                         d = compareMatrices(detail::readMatrix(va + k * size),
                                                             detail::readMatrix(vb + k * size));
                                 } else {
                                     d = std::memcmp(va, vb, valueBytes(da));
                                 }
                             }
                             return true;
                         });
        if (textures != 0)
            return textures < 0;
        // The render state outranks plain values: with d at -1 but state bytes 3 and 2, the answer
        // is false. Just the first byte of the state takes part.
        const unsigned char sa = a.RenderState.bytes()[0];
        const unsigned char sb = b.RenderState.bytes()[0];
        if (sa != sb)
            return sa < sb;
        if (d != 0)
            return d < 0;
    }
    return false;
}

// Tests values for equality and nothing else: shaders and render states are not looked at. A
// technique outside its renderer gives false, while an empty range of comparable passes gives
// true.
bool CMaterial::areParametersEqual(unsigned char technique, unsigned char passCount, const CMaterial& other,
                                   unsigned char otherTechnique, std::uint64_t parameterMask) const
{
    if (technique >= Renderer->getTechniqueCount() || otherTechnique >= other.Renderer->getTechniqueCount())
        return false;
    const SRenderPass* mine = nullptr;
    const SRenderPass* theirs = nullptr;
    const unsigned n =
        comparablePasses(*Renderer, technique, *other.Renderer, otherTechnique, passCount, mine, theirs);
    bool equal = true;
    for (unsigned i = 0; i < n && equal; ++i) {
        forEachBoundPair(*this, mine[i], other, theirs[i],
                         [&](const SShaderParameterDef& da, const unsigned char* va, const SShaderParameterDef& db,
                             const unsigned char* vb) {
                             // Masked types are passed over before the layouts are compared, so
                             // they cannot make the materials unequal even if their sizes differ.
                             if (masked(parameterMask, da.type))
                                 return true;
                             if (da.valueType != db.valueType || da.arraySize != db.arraySize) {
                                 equal = false;
                             } else if (da.valueType == ESPVT_FLOAT4X4) {
                                 const std::size_t size = detail::elementSize(ESPVT_FLOAT4X4);
                                 // Matrices compare as floats and honour the identity flag,
                                 // whereas the branch below compares bytes and so tells 0.0 from
                                 // -0.0.
                                 for (unsigned k = 0; k < da.arraySize && equal; ++k)
                                     equal = matricesEqual(detail::readMatrix(va + k * size),
                                                           detail::readMatrix(vb + k * size));
                             } else {
                                 equal = std::memcmp(va, vb, valueBytes(da)) == 0;
                             }
                             // Doubles as the stop signal: the first difference ends the walk over
                             // this pass, and the loop condition then ends the outer one.
                             return equal;
                         });
    }
    return equal;
}

void CMaterial::serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions*) const
{
    attributes->addString("Name", Name.c_str(), true);
    attributes->addString("Material Renderer", Renderer->getName(), true);
    // The first loaded scene database that has the renderer's effect.
    IEffectSource* effects = CMaterialRendererManager::getEffectSource();
    const std::string effectFile = effects != nullptr ? effects->findEffectFile(Renderer->getName()) : std::string();
    attributes->addString("LSDB File", effectFile.c_str(), true);

    // The extra slot holds the null that ends the list, so the renderer's count must not exceed
    // MaxTechniqueCount. The names are borrowed from the renderer.
    const char* names[CMaterialRenderer::MaxTechniqueCount + 1] = {};
    const unsigned count = Renderer->getTechniqueCount();
    for (unsigned t = 0; t < count; ++t)
        names[t] = Renderer->getTechnique(static_cast<unsigned char>(t)).Name.c_str();
    names[count] = nullptr;
    // The material's own technique byte is stored, not the one a map would translate it to, so the
    // file does not depend on the map in force.
    attributes->addEnum("BaseTechnique", State.Technique, names, true);

    attributes->push("Parameters");
    IMaterialParameters::serializeAttributes(attributes);
    attributes->pop();
}

// Reads the technique by name, so it survives a reordering of the renderer's techniques, and then
// the parameter values. Renderer and material name are left as they are.
void CMaterial::deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions*)
{
    const char* text = attributes->getEnum("BaseTechnique");
    const unsigned char technique = Renderer->getTechniqueID(text);
    // A technique the renderer does not have would index past its techniques when the
    // material is drawn or hashed: the material keeps the one it has.
    if (technique < Renderer->getTechniqueCount())
        State.Technique = technique;
    else
        os::Printer::logf(ELL_WARNING, "material %s: no technique \"%s\" in renderer %s; technique kept",
                          Name.c_str() != nullptr ? Name.c_str() : "", text != nullptr ? text : "",
                          Renderer->getName() != nullptr ? Renderer->getName() : "");

    attributes->push("Parameters");
    IMaterialParameters::deserializeAttributes(attributes);
    attributes->pop();
    // The values read replace the committed and hashed ones.
    setDirty();
}

// Drops one reference and takes the material out of its root scene node once no more than one
// other holder is left, as the node's own reference would otherwise keep it alive.
void intrusive_ptr_release(CMaterial* material)
{
    // The count is read before this release, so 2 means the caller's reference and one more. The
    // caller's is still counted during the removal, and the cast below picks the other overload
    // instead of calling this one again.
    if (material->getReferenceCount() == 2)
        material->removeFromRootSceneNode();
    // The block header's release: one less, and at 0 the material goes with its block.
    intrusive_ptr_release(static_cast<const CMaterial*>(material));
}

} // namespace lumora::video
