/*
 * Packs a finished material description into one memory block and answers queries on it.
 * allocate() lays techniques, passes, parameter definitions, default values and binding lists
 * behind the object, and the destructor undoes this by hand. Each pass keeps two views of its
 * bindings: a raw list in shader order, where the high bit marks a global parameter, and pairs
 * grouped by kind. The raw list drives the lookups, the light count and the release of globals.
 * getHashCode() folds the first pass's shader and state into one number per technique.
 */
#include "lumora/video/material/CMaterialRenderer.h"

#include "lumora/io/IAttributes.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

namespace lumora::video {

namespace {

constexpr std::size_t AreaAlign = alignof(std::max_align_t);

// The mask works because an alignment is a power of two. With AreaAlign at 16, 17 gives (17 + 15)
// & ~15 = 32, while 0 and 16 stay as they are.
constexpr std::size_t alignUp(std::size_t n) { return (n + AreaAlign - 1) & ~(AreaAlign - 1); }

// Null stands for a renderer without a driver, the state in which the manager's destructor leaves
// its renderers. Callers then skip the work on globals.
CGlobalMaterialParameterManager* globalsOf(IVideoDriver* driver)
{
    return driver != nullptr ? driver->getGlobalMaterialParameterManager() : nullptr;
}

// NoBinding has the global bit set as well, so the bit alone would take an unbound slot for a
// global and grab or drop a reference for it.
bool isGlobalEntry(std::uint16_t entry)
{
    return (entry & CMaterialRenderer::GlobalBit) != 0 && entry != CMaterialRenderer::NoBinding;
}

} // namespace

// Automatic parameters come first in a stage's numbering and take no slot, so only the rest is
// counted: 5 parameters with 2 automatic ones give 3. The subtraction is clamped, because a total
// below the automatic count would wrap to a huge unsigned number.
unsigned short CMaterialRenderer::getBindableParameterCount(const IShader* shader, E_SHADER_STAGE stage)
{
    if (shader == nullptr)
        return 0;
    const unsigned count = shader->getParameterCount(stage);
    const unsigned automatic = shader->getAutomaticParameterCount(stage);
    return static_cast<unsigned short>(count > automatic ? count - automatic : 0u);
}

// Vertex plus fragment count, which is the length of a pass's ParameterList: the vertex entries
// come first, the fragment entries follow.
unsigned short CMaterialRenderer::getBindableParameterCount(const IShader* shader)
{
    return static_cast<unsigned short>(getBindableParameterCount(shader, ESS_VERTEX) +
                                       getBindableParameterCount(shader, ESS_FRAGMENT));
}

// Works in two rounds: the first adds up passes and binding entries to fix the size of the block,
// the second constructs everything in place. Both must walk the techniques in the same order and
// with the same limits, or the areas overrun. The bindings given are one flat array, consumed in
// technique, pass, stage and index order, so the caller has to fill it in that order. parameters
// must hold parameterCount valid pointers; the definitions are copied.
boost::intrusive_ptr<CMaterialRenderer>
CMaterialRenderer::allocate(IVideoDriver* driver, unsigned short id, const char* name,
                            const detail::material_renderer_manager::STechniqueList& techniques,
                            unsigned short parameterCount, const SShaderParameterDef* const* parameters,
                            std::uint32_t valueBlockSize, unsigned short bindingCount, const std::uint16_t* bindings)
{
    const unsigned techniqueCount = static_cast<unsigned>(std::min<std::size_t>(techniques.size(), MaxTechniqueCount));
    std::size_t passCount = 0;
    std::size_t entryCount = 0;
    {
        unsigned t = 0;
        for (const STechnique& technique : techniques) {
            // Techniques past MaxTechniqueCount are left out here and again in the fill loop
            // below.
            if (t++ == techniqueCount)
                break;
            passCount += technique.PassCount;
            for (unsigned p = 0; p < technique.PassCount; ++p)
                if (technique.Passes[p].ParameterList != nullptr)
                    entryCount += getBindableParameterCount(technique.Passes[p].Shader.get());
        }
    }
    // The bindings given cannot run short of what the passes take.
    if (bindings == nullptr)
        bindingCount = 0;
    // Fewer bindings than the passes ask for shrink the area. The fill loop then sets up no
    // binding data for a pass whose entries no longer fit.
    if (entryCount > bindingCount)
        entryCount = bindingCount;

    const char* const nameText = name != nullptr ? name : "";
    const std::size_t nameLength = std::strlen(nameText);

    // Areas in block order, each at a max_align_t boundary.
    const std::size_t techniquesAt = alignUp(sizeof(CMaterialRenderer));
    const std::size_t definitionsAt = alignUp(techniquesAt + techniqueCount * sizeof(STechniqueRecord));
    const std::size_t valuesAt = alignUp(definitionsAt + std::size_t{parameterCount} * sizeof(SShaderParameterDef));
    const std::size_t hashesAt = alignUp(valuesAt + valueBlockSize);
    const std::size_t passesAt = alignUp(hashesAt + techniqueCount * sizeof(std::uint32_t));
    const std::size_t bindingsAt = alignUp(passesAt + passCount * sizeof(SRenderPass));
    // Each entry is stored twice, as a raw 16-bit value and as a pair. The name comes last, since
    // text needs no alignment.
    const std::size_t nameAt = bindingsAt + entryCount * (sizeof(std::uint16_t) + sizeof(SShaderParameterBinding));
    const std::size_t total = nameAt + nameLength + 1;

    // The operator new used here takes the number of bytes wanted beyond the object itself, so
    // sizeof(CMaterialRenderer) is taken off the total.
    CMaterialRenderer* r = new (total - sizeof(CMaterialRenderer)) CMaterialRenderer();
    boost::intrusive_ptr<CMaterialRenderer> result(r);
    unsigned char* const base = reinterpret_cast<unsigned char*>(r);

    r->Driver = driver;
    r->ID = id;
    r->ParameterCount = parameterCount;
    r->TechniqueCount = static_cast<unsigned char>(techniqueCount);
    r->ValueBlockSize = valueBlockSize;
    r->PassCount = static_cast<unsigned>(passCount);
    r->Techniques = reinterpret_cast<STechniqueRecord*>(base + techniquesAt);
    r->ParameterDefs = reinterpret_cast<SShaderParameterDef*>(base + definitionsAt);
    r->Values = base + valuesAt;
    r->HashCodes = reinterpret_cast<std::uint32_t*>(base + hashesAt);
    r->Passes = reinterpret_cast<SRenderPass*>(base + passesAt);

    CGlobalMaterialParameterManager* const globals = globalsOf(driver);
    unsigned char* bindingArea = base + bindingsAt;
    std::size_t entriesLeft = entryCount;
    const std::uint16_t* nextEntry = bindings;
    SRenderPass* pass = r->Passes;

    unsigned t = 0;
    for (const STechnique& technique : techniques) {
        if (t == techniqueCount)
            break;
        STechniqueRecord* record = new (&r->Techniques[t]) STechniqueRecord();
        record->Name = technique.Name;
        record->PassCount = technique.PassCount;
        record->FirstPass = pass;
        r->HashCodes[t] = 0;

        for (unsigned p = 0; p < technique.PassCount; ++p, ++pass) {
            const SRenderPass& source = technique.Passes[p];
            SRenderPass* target = new (pass) SRenderPass();
            target->RenderState = source.RenderState;
            target->Shader = source.Shader;

            const IShader* shader = source.Shader.get();
            const std::size_t n = source.ParameterList != nullptr ? getBindableParameterCount(shader) : 0u;
            // n is zero for a pass without a list or without bindable parameters; such a pass gets
            // no binding data and the cursors stay where they are.
            if (n != 0 && n <= entriesLeft) {
                auto* list = reinterpret_cast<std::uint16_t*>(bindingArea);
                auto* pairs = reinterpret_cast<SShaderParameterBinding*>(bindingArea + n * sizeof(std::uint16_t));
                bindingArea += n * (sizeof(std::uint16_t) + sizeof(SShaderParameterBinding));
                std::memcpy(list, nextEntry, n * sizeof(std::uint16_t));
                nextEntry += n;
                entriesLeft -= n;

                // Pairs in program order first, then grouped stably: plain, texture and light, global.
                std::size_t k = 0;
                // k runs on across both stages, so pairs[k] and list[k] stay in step. The stage
                // goes into the top bit of ShaderParameter: vertex index 3 is stored as 3,
                // fragment index 3 as 0x8003.
                for (unsigned stage = 0; stage < 2; ++stage) {
                    const auto s = static_cast<E_SHADER_STAGE>(stage);
                    const unsigned automatic = shader->getAutomaticParameterCount(s);
                    const unsigned count = shader->getParameterCount(s);
                    for (unsigned index = automatic; index < count; ++index, ++k) {
                        pairs[k].ShaderParameter = static_cast<std::uint16_t>(index | (stage << 15));
                        pairs[k].Parameter = list[k];
                        // One reference per slot, not per parameter: the destructor walks the same
                        // list and drops as many.
                        if (globals != nullptr && isGlobalEntry(list[k]))
                            globals->grabInternal(static_cast<unsigned short>(list[k] & 0x7FFFu));
                    }
                }
                SShaderParameterBinding* const end = pairs + n;
                auto isGlobal = [](const SShaderParameterBinding& b) { return (b.Parameter & GlobalBit) != 0; };
                auto isPlain = [&](const SShaderParameterBinding& b) {
                    if (isGlobal(b))
                        return false;
                    // An entry beyond the definitions has no type to look up, so it counts as
                    // plain and parameters[] is not read for it.
                    return b.Parameter >= parameterCount || !isTextureOrLightParameterType(parameters[b.Parameter]->type);
                };
                SShaderParameterBinding* const plainEnd = std::stable_partition(pairs, end, isPlain);
                SShaderParameterBinding* const localEnd =
                    std::stable_partition(plainEnd, end, [&](const SShaderParameterBinding& b) { return !isGlobal(b); });
                // The group now tells that an entry is global, so the bit goes and the bare id
                // stays: 0x8005 becomes 5. An unbound slot carried the bit too and sits in this
                // group as 0x7FFF.
                for (SShaderParameterBinding* b = localEnd; b != end; ++b)
                    b->Parameter = static_cast<std::uint16_t>(b->Parameter & 0x7FFFu);
                target->ParameterList = list;
                target->Bindings = pairs;
                // Only two counts are stored. The number of global pairs is what remains of the n
                // entries after subtracting both.
                target->PlainBindingCount = static_cast<std::uint16_t>(plainEnd - pairs);
                target->TextureLightBindingCount = static_cast<std::uint16_t>(localEnd - plainEnd);
            }
            target->Applied = 1;
            // Makes getHashCode() compute the value on first use, as HashCodes holds only zero so
            // far.
            target->HashDirty = 1;
        }
        ++t;
    }

    for (unsigned i = 0; i < parameterCount; ++i)
        new (&r->ParameterDefs[i]) SShaderParameterDef(*parameters[i]);
    std::memset(r->Values, 0, valueBlockSize);
    char* nameCopy = reinterpret_cast<char*>(base + nameAt);
    std::memcpy(nameCopy, nameText, nameLength + 1);
    r->Name = nameCopy;
    return result;
}

// The areas are raw storage inside the block, so objects made with placement new have to be
// destroyed by hand. dropParameters() goes first, while the definitions are still alive. Global
// references are dropped by way of ParameterList, because the Bindings pairs have lost their
// global bit, and before the pass is destroyed, because the slot count comes from its shader.
CMaterialRenderer::~CMaterialRenderer()
{
    dropParameters();
    CGlobalMaterialParameterManager* const globals = globalsOf(Driver);
    for (unsigned t = 0; t < TechniqueCount; ++t) {
        STechniqueRecord& record = Techniques[t];
        for (unsigned p = 0; p < record.PassCount; ++p) {
            SRenderPass& pass = record.FirstPass[p];
            // Without a driver there is no manager to give the references back to, so they are
            // passed over.
            if (globals != nullptr && pass.ParameterList != nullptr) {
                const unsigned n = getBindableParameterCount(pass.Shader.get());
                for (unsigned i = 0; i < n; ++i)
                    if (isGlobalEntry(pass.ParameterList[i]))
                        globals->dropInternal(static_cast<unsigned short>(pass.ParameterList[i] & 0x7FFFu));
            }
            pass.~SRenderPass();
        }
        record.~STechniqueRecord();
    }
    for (unsigned i = 0; i < ParameterCount; ++i)
        ParameterDefs[i].~SShaderParameterDef();
}

// Compares names in technique order and returns the first match; 0xFF means a null key or no
// match.
unsigned char CMaterialRenderer::getTechniqueID(const char* name) const
{
    const core::SSharedString key(name, false);
    if (key.isNull())
        return 0xFF;
    for (unsigned t = 0; t < TechniqueCount; ++t)
        if (Techniques[t].Name == key)
            return static_cast<unsigned char>(t);
    return 0xFF;
}

// start lets a caller go on after an earlier hit by passing that id plus one. A start at or past
// ParameterCount gives 0xFFFF.
unsigned short CMaterialRenderer::getParameterID(const char* name, unsigned short start) const
{
    const core::SSharedString key(name, false);
    if (key.isNull())
        return 0xFFFF;
    for (unsigned id = start; id < ParameterCount; ++id)
        if (ParameterDefs[id].name == key)
            return static_cast<unsigned short>(id);
    return 0xFFFF;
}

namespace {

// With lenient set, two different types still match if both are texture-like; for other types the
// flag changes nothing.
bool typeMatches(unsigned definitionType, unsigned type, bool lenient)
{
    return definitionType == type ||
           (lenient && isTextureLikeParameterType(definitionType) && isTextureLikeParameterType(type));
}

} // namespace

// Searches the renderer's own definitions from start on. Globals are not seen here, only in the
// overloads that search a pass.
unsigned short CMaterialRenderer::getParameterID(E_SHADER_PARAMETER_TYPE type, unsigned short start, bool lenient) const
{
    for (unsigned id = start; id < ParameterCount; ++id)
        if (typeMatches(ParameterDefs[id].type, type, lenient))
            return static_cast<unsigned short>(id);
    return 0xFFFF;
}

// Turns a raw list entry into its definition. Entries without the high bit are the renderer's own;
// the others name a global by the low 15 bits, so 0x8005 asks for global 5. Among those, the
// result is null for an unbound slot, for a renderer without a driver and for a global whose name
// is null or empty.
const SShaderParameterDef* CMaterialRenderer::resolve(std::uint16_t entry) const
{
    if ((entry & GlobalBit) == 0)
        return getParameterDef(entry);
    CGlobalMaterialParameterManager* const globals = globalsOf(Driver);
    if (globals == nullptr || entry == NoBinding)
        return nullptr;
    const SShaderParameterDef* def = globals->getParameterDef(static_cast<unsigned short>(entry & 0x7FFFu));
    if (def == nullptr || def->name.isNull() || def->name.c_str()[0] == '\0')
        return nullptr;
    return def;
}

namespace {

// Walks the raw list of one pass from firstStage up to but not including endStage. The position
// must first step over the slots of earlier stages: with 3 vertex slots a fragment search starts
// at 3. The entry found is returned unchanged, so a global comes back with its high bit set.
template <class Test>
unsigned short searchPass(const CMaterialRenderer& renderer, unsigned char technique, unsigned char pass,
                          E_SHADER_STAGE firstStage, E_SHADER_STAGE endStage, Test&& test)
{
    const SRenderPass& p = renderer.getRenderPass(technique, pass);
    if (p.ParameterList == nullptr || endStage <= firstStage)
        return 0xFFFF;
    const IShader* shader = p.Shader.get();
    std::size_t at = 0;
    for (unsigned s = 0; s < static_cast<unsigned>(firstStage); ++s)
        at += CMaterialRenderer::getBindableParameterCount(shader, static_cast<E_SHADER_STAGE>(s));
    for (unsigned s = firstStage; s < static_cast<unsigned>(endStage) && s < 2; ++s) {
        const unsigned n = CMaterialRenderer::getBindableParameterCount(shader, static_cast<E_SHADER_STAGE>(s));
        for (unsigned i = 0; i < n; ++i, ++at)
            if (test(p.ParameterList[at]))
                return p.ParameterList[at];
    }
    return 0xFFFF;
}

} // namespace

// Tests the resolved definition of each slot, so globals can match as well; unbound slots resolve
// to null and are passed over.
unsigned short CMaterialRenderer::getParameterID(unsigned char technique, unsigned char pass, E_SHADER_STAGE firstStage,
                                                 E_SHADER_STAGE endStage, E_SHADER_PARAMETER_TYPE type,
                                                 bool lenient) const
{
    return searchPass(*this, technique, pass, firstStage, endStage, [&](std::uint16_t entry) {
        const SShaderParameterDef* def = resolve(entry);
        return def != nullptr && typeMatches(def->type, type, lenient);
    });
}

unsigned short CMaterialRenderer::getParameterID(unsigned char technique, unsigned char pass, E_SHADER_STAGE firstStage,
                                                 E_SHADER_STAGE endStage, const char* name) const
{
    const core::SSharedString key(name, false);
    if (key.isNull())
        return 0xFFFF;
    return searchPass(*this, technique, pass, firstStage, endStage, [&](std::uint16_t entry) {
        const SShaderParameterDef* def = resolve(entry);
        return def != nullptr && def->name == key;
    });
}

// Folds the state bytes into the low 16 bits and keeps the high 16. Bytes 1, 2, 3 give ((1 * 13) +
// 2) * 13 + 3 = 198; overflow wraps. It reads pass 0, so the technique needs at least one pass.
// Though const, it writes the hash and the dirty flag through pointers into the block.
void CMaterialRenderer::updateRenderStateHashCode(unsigned char technique) const
{
    SRenderPass& first = Techniques[technique].FirstPass[0];
    const unsigned char* bytes = first.RenderState.bytes();
    std::uint32_t h = 0;
    for (unsigned i = 0; i < sizeof(detail::renderpass::SRenderState); ++i)
        h = h * 13u + bytes[i];
    HashCodes[technique] = (HashCodes[technique] & 0xFFFF0000u) | (h & 0xFFFFu);
    first.HashDirty = 0;
}

// Puts the first pass's shader id above its state hash: shader 5 with state hash 198 gives
// 0x000500C6. Later passes do not enter the number. A single-pass technique is recomputed only
// while its pass is dirty, a multi-pass one on each call, and one without passes keeps its stored
// value.
std::uint32_t CMaterialRenderer::getHashCode(unsigned char technique) const
{
    const STechniqueRecord& record = Techniques[technique];
    if (record.PassCount == 0)
        return HashCodes[technique];
    const SRenderPass& first = record.FirstPass[0];
    if (record.PassCount > 1 || first.HashDirty != 0) {
        const std::uint32_t shaderId = first.Shader ? first.Shader->getID() : 0xFFFFu;
        // The shader half is written first, since updateRenderStateHashCode() keeps the high bits
        // it finds.
        HashCodes[technique] = shaderId << 16;
        updateRenderStateHashCode(technique);
    }
    return HashCodes[technique];
}

void CMaterialRenderer::setRenderState(unsigned char technique, unsigned char pass,
                                       const detail::renderpass::SRenderState& state)
{
    SRenderPass& p = getRenderPass(technique, pass);
    // An equal state ends here, so the pass's own setter does not run when nothing changes.
    if (p.RenderState == state)
        return;
    p.setRenderState(state);
}

// Counts different lights, not slots: the set holds a light once even when several slots or both
// stages use it. Only the renderer's own lights count, as global and unbound entries carry the
// high bit and lie past ParameterCount.
unsigned short CMaterialRenderer::getBindedLightCount(unsigned char technique, unsigned char pass) const
{
    const SRenderPass& p = getRenderPass(technique, pass);
    if (p.ParameterList == nullptr)
        return 0;
    std::set<std::uint16_t> lights;
    const unsigned n = getBindableParameterCount(p.Shader.get());
    for (unsigned i = 0; i < n; ++i) {
        const std::uint16_t entry = p.ParameterList[i];
        if (entry < ParameterCount && ParameterDefs[entry].type == ESPT_LIGHT)
            lights.insert(entry);
    }
    return static_cast<unsigned short>(lights.size());
}

namespace {

// Visits every pass inside its group: "Techniques", then the technique's name, then "Pass <n>".
template <class Visit>
void forEachPassGroup(const CMaterialRenderer::STechniqueRecord* techniques, unsigned count,
                      io::IAttributes& attributes, Visit&& visit)
{
    // Each push() has its pop() at the same level. Reading and writing share this walk, so that
    // their group paths agree.
    attributes.push("Techniques");
    for (unsigned t = 0; t < count; ++t) {
        const CMaterialRenderer::STechniqueRecord& record = techniques[t];
        attributes.push(record.Name.c_str() != nullptr ? record.Name.c_str() : "");
        for (unsigned p = 0; p < record.PassCount; ++p) {
            // "Pass ", ten digits and the terminator take 16 bytes, so a 32-bit pass number fits.
            char group[24];
            std::snprintf(group, sizeof group, "Pass %u", p);
            attributes.push(group);
            visit(record.FirstPass[p]);
            attributes.pop();
        }
        attributes.pop();
    }
    attributes.pop();
}

} // namespace

// The name is written only here; deserializeAttributes() enters the groups and does not ask for
// it.
void CMaterialRenderer::serializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options) const
{
    if (attributes == nullptr)
        return;
    attributes->addString("Name", Name, true);
    attributes->push("Parameter Defaults");
    IMaterialParameters::serializeAttributes(attributes);
    attributes->pop();
    forEachPassGroup(Techniques, TechniqueCount, *attributes,
                     [&](SRenderPass& pass) { pass.serializeAttributes(attributes, options); });
}

// Fills an existing renderer: the walk follows the techniques and passes that allocate() built, so
// groups for others in the data are not visited.
void CMaterialRenderer::deserializeAttributes(io::IAttributes* attributes, io::SAttributeReadWriteOptions* options)
{
    if (attributes == nullptr)
        return;
    // The writer puts the defaults into their own group, so the reader enters it too.
    attributes->push("Parameter Defaults");
    IMaterialParameters::deserializeAttributes(attributes);
    attributes->pop();
    forEachPassGroup(Techniques, TechniqueCount, *attributes,
                     [&](SRenderPass& pass) { pass.deserializeAttributes(attributes, options); });
}

} // namespace lumora::video
