/*
 * Builds material renderers step by step and registers them by name. A caller opens a renderer,
 * opens a technique, adds passes, closes the technique, binds shader parameters to material or
 * global ones and ends the renderer; a construction state held per thread carries the data between
 * the calls. endMaterialRenderer() then fills in types left open, numbers the used parameters,
 * turns the slots into a flat binding table and hands the result to CMaterialRenderer::allocate().
 * Where a shader or technique cannot be had, a pink wireframe is tried in its place. A registered
 * renderer can also own one shared material instance.
 */
#include "lumora/video/material/CMaterialRendererManager.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/thread/ThisThread.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/video/gles2/CGLSLShaderManager.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/shader/CNullShaderManager.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/shader/ShaderParameterNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace lumora::video {

// One renderer parameter under construction.
struct CMaterialRendererManager::SParameterRecord {
    // Has to stay the first member: bindParameter() gets from a definition pointer back to the
    // record by a cast.
    SShaderParameterDef Definition;
    // Links the records in the order they were added; that order, not the name order of the map,
    // decides the final ids.
    SParameterRecord* Next = nullptr;
    // Set when endMaterialRenderer() numbers the parameters; a record without bindings keeps
    // 0xFFFF.
    std::uint32_t Id = 0xFFFF;
    // Number of slots that hold this record now. At zero the parameter is left out of the finished
    // renderer.
    std::uint32_t BindCount = 0;
    // The flags from here on record what the caller left open. endMaterialRenderer() takes such a
    // value from the first shader parameter bound and warns when a later one differs.
    bool TypeDeduced = false;
    bool ValueTypeDeduced = false;
    bool ArraySizeDeduced = false;
};

namespace {

// What feeds one bindable program parameter while the renderer is under construction.
struct SSlot {
    // When nonzero, the slot names a global by GlobalId and Parameter is null.
    std::uint8_t Global = 0;
    void* Parameter = nullptr; // SParameterRecord when Global is 0; null: unbound
    std::uint16_t GlobalId = 0;
};

// Texture unit of a pass: technique index, pass index, unit.
struct SPassIdentifier {
    unsigned char Technique;
    unsigned char Pass;
    unsigned char Unit;
    // Orders by technique, then pass, then unit. As a std::map key it has to compare all three
    // fields; leaving one out would merge textures of different passes or units.
    bool operator<(const SPassIdentifier& o) const
    {
        if (Technique != o.Technique)
            return Technique < o.Technique;
        if (Pass != o.Pass)
            return Pass < o.Pass;
        return Unit < o.Unit;
    }
};

const char* typeName(unsigned type)
{
    return core::getString(static_cast<E_SHADER_PARAMETER_TYPE>(type));
}

const char* valueTypeName(unsigned valueType)
{
    return core::getString(static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(valueType));
}

// Null strings become empty ones, because the results go into %s arguments and std::string,
// neither of which may be given a null pointer.
const char* text(const core::SSharedString& s) { return s.c_str() != nullptr ? s.c_str() : ""; }

bool bothTextureLike(unsigned a, unsigned b) { return isTextureLikeParameterType(a) && isTextureLikeParameterType(b); }

// Valid only while the renderer is under construction: endMaterialRenderer() points ParameterList
// at the real table, and from then on the cast would read table entries as slots.
SSlot* slotsOf(const SRenderPass& pass) { return reinterpret_cast<SSlot*>(pass.ParameterList); }

// Position of a program parameter's slot in its pass's slot array; -1 for a parameter that has
// none (an automatic one, or one outside the stage).
long slotIndex(const IShader* shader, E_SHADER_STAGE stage, unsigned shaderParameterId)
{
    if (shader == nullptr || stage >= ESS_COUNT)
        return -1;
    const unsigned automatic = shader->getAutomaticParameterCount(stage);
    if (shaderParameterId < automatic || shaderParameterId >= shader->getParameterCount(stage))
        return -1;
    // Slots of both stages share one array, vertex first. Example: 5 vertex parameters with 2
    // automatic ones take slots 0 to 2; fragment parameter 2 in a stage with 1 automatic one lands
    // at 3 + (2 - 1) = 4.
    long at = 0;
    for (unsigned s = 0; s < static_cast<unsigned>(stage); ++s)
        at += CMaterialRenderer::getBindableParameterCount(shader, static_cast<E_SHADER_STAGE>(s));
    return at + static_cast<long>(shaderParameterId - automatic);
}

constexpr const char PinkBadShaderName[] = "Pink Bad Shader";
// endMaterialRenderer() looks the parameter up again by this name to give it its colour.
constexpr const char PinkParameterName[] = "invalid pink stuff";

// Set while the pink renderer replacing an invalid one is built, so that it is not replaced again.
thread_local bool BuildingPinkReplacement = false;

} // namespace

// Owns what a renderer under construction needs. STemporaryID values are plain pointers to the
// records and techniques in here, so they end when clearCreationState() deletes it. std::map and
// std::list keep element addresses fixed on insertion, which the links between records and the
// pass cursor rely on.
struct CMaterialRendererManager::SCreationState {
    // A pink binding waits here until its technique is closed, since bindParameter() needs the
    // finished technique.
    struct SPinkBind {
        SParameterRecord* Parameter = nullptr;
        unsigned char Pass = 0;
        unsigned short ShaderParameter = 0;
    };

    std::string RendererName;
    // Non-null while a technique is open; the checks use it as the flag for that.
    core::SSharedString CurrentTechniqueName;
    detail::material_renderer_manager::STechniqueList Techniques;
    // Passes of the open technique. The next technique reuses the nodes, so only the first
    // OpenPassCount of them count.
    std::list<SRenderPass> PassPool;
    // The pass filled last; it has a meaning only while OpenPassCount is above zero.
    std::list<SRenderPass>::iterator PassCursor = PassPool.end();
    // Owns the pass arrays of the closed techniques; STechnique::Passes points into them.
    std::list<std::unique_ptr<SRenderPass[]>> PassArrays;
    // Owns the slots that passes reach through ParameterList, so nothing is lost when that field
    // is pointed at the binding table.
    std::list<std::unique_ptr<SSlot[]>> SlotArrays;
    unsigned char OpenPassCount = 0;
    unsigned char TechniqueCount = 0;
    std::vector<SPinkBind> PinkBinds;
    // Number of valid entries in PinkBinds; the vector itself does not shrink.
    std::size_t PinkBindCursor = 0;
    std::map<std::string, SParameterRecord> Parameters;
    SParameterRecord* FirstParameter = nullptr;
    SParameterRecord* LastParameter = nullptr;
    // Sum of slots over the passes added, including those of a technique dropped while open, so
    // the table sized from it can be longer than needed.
    std::uint32_t BindingSlotTotal = 0;

    // Sees closed techniques only, since the open one is not in the list yet.
    bool hasTechniqueName(const char* name) const
    {
        const core::SSharedString key(name, false);
        if (key.isNull())
            return false;
        for (const STechnique& t : Techniques)
            if (t.Name == key)
                return true;
        return false;
    }
};

// ---- collection record ----

void detail::materialrenderermanager::SProperties::onRemove(void* collection, unsigned short)
{
    // A BuiltInType of EMT_COUNT or above marks a record that is not a built-in one. The cast goes
    // through Collection, as going straight from void to the manager would skip any base-class
    // offset.
    if (BuiltInType < EMT_COUNT)
        static_cast<CMaterialRendererManager*>(static_cast<Collection*>(collection))->BuiltInRenderers[BuiltInType] =
            0xFFFF;
}

// ---- life ----

CMaterialRendererManager::CMaterialRendererManager(IVideoDriver* driver) : Driver(driver)
{
    // 0xFFFF is the id for "no renderer" throughout this class.
    for (unsigned short& id : BuiltInRenderers)
        id = 0xFFFF;
}

// Renderers can outlive the manager through references held elsewhere. Clearing their driver makes
// the CMaterialRenderer destructor skip the global parameter manager, which may be gone by then.
CMaterialRendererManager::~CMaterialRendererManager()
{
    if (state() != nullptr)
        clearCreationState();
    for (auto it = idBegin(); it != idEnd(); ++it)
        if (CMaterialRenderer* r = get(*it).get())
            r->setDriver(nullptr);
}

// The state hangs on the calling thread, not on the manager object, so a construction has to be
// finished on the thread that began it.
CMaterialRendererManager::SCreationState* CMaterialRendererManager::state() const
{
    return static_cast<SCreationState*>(thread::this_thread::CreationState);
}

// Ends the construction and with it the STemporaryID values handed out for it. Deleting a null
// state does nothing.
void CMaterialRendererManager::clearCreationState()
{
    delete state();
    thread::this_thread::CreationState = nullptr;
}

// ---- opening ----

bool CMaterialRendererManager::beginMaterialRenderer(const char* name, bool exact)
{
    // A false result is not always a failure. When the exact name is taken, the id found is kept
    // in ExistingRenderer and the next endMaterialRenderer() returns it, so a caller can skip the
    // building and still end normally. The old value is cleared first so that it cannot carry over
    // into this construction.
    thread::this_thread::ExistingRenderer = 0xFFFF;
    if (state() != nullptr) {
        os::Printer::log("Trying to create a newly material renderer while already creating one", ELL_ERROR);
        return false;
    }
    std::string finalName;
    if (exact) {
        const unsigned short existing = name != nullptr ? getId(name) : 0xFFFF;
        if (existing != 0xFFFF) {
            thread::this_thread::ExistingRenderer = existing;
            os::Printer::log("Material renderer name exists already", name, ELL_INFORMATION);
            return false;
        }
        if (name == nullptr) {
            os::Printer::log("Could not generate a unique material name", ELL_ERROR);
            return false;
        }
        finalName = name;
    } else {
        core::SScopedProcessBufferExcess excess;
        // Without exact the name is only a base, and the callback reports a candidate as taken
        // when it is registered already. A null name starts from a fixed base.
        char* unique = core::detail::createUniqueName(name != nullptr ? name : "MaterialRenderer", MaxNameLength,
                                                      [this](const char* n) { return getId(n) != 0xFFFF; });
        if (unique == nullptr) {
            os::Printer::log("Could not generate a unique material name", ELL_ERROR);
            return false;
        }
        // Copied before the release, because unique points into a process buffer.
        finalName = unique;
        core::releaseProcessBuffer(unique);
    }
    SCreationState* s = new SCreationState();
    s->RendererName = std::move(finalName);
    s->PassCursor = s->PassPool.end();
    thread::this_thread::CreationState = s;
    return true;
}

// Opens a technique by setting CurrentTechniqueName; until endTechnique() resets it, a second one
// is refused. An empty name is refused too, while a null one gets a generated name even with exact
// set. No technique record exists yet, only the name.
bool CMaterialRendererManager::beginTechnique(const char* name, bool exact)
{
    SCreationState* s = state();
    if (s == nullptr) {
        os::Printer::log("Trying to create a technique with no renderer in construction", ELL_ERROR);
        return false;
    }
    if (!s->CurrentTechniqueName.isNull()) {
        os::Printer::log("Trying to create a technique while already creating one", ELL_ERROR);
        return false;
    }
    if (s->TechniqueCount >= CMaterialRenderer::MaxTechniqueCount) {
        os::Printer::logf(static_cast<E_LOG_LEVEL>(5),
                          "creating material renderer %s: can not add technique %s, maximum number of techniques "
                          "reached (%d)",
                          s->RendererName.c_str(), name != nullptr ? name : "(null)", s->TechniqueCount);
        return false;
    }
    if (name != nullptr && name[0] == '\0') {
        os::Printer::log("Empty technique name", ELL_ERROR);
        return false;
    }
    if (!exact || name == nullptr) {
        core::SScopedProcessBufferExcess excess;
        // Names have to differ only within the renderer under construction, so the callback asks
        // the state and not the registry.
        char* unique = core::detail::createUniqueName(name != nullptr ? name : "Technique", MaxNameLength,
                                                      [s](const char* n) { return s->hasTechniqueName(n); });
        if (unique == nullptr) {
            os::Printer::log("Could not generate a unique technique name within material renderer under construction",
                             ELL_ERROR);
            return false;
        }
        s->CurrentTechniqueName = core::SSharedString(unique);
        core::releaseProcessBuffer(unique);
        return true;
    }
    if (s->hasTechniqueName(name)) {
        os::Printer::log("Technique name exists already in material renderer under construction", ELL_ERROR);
        return false;
    }
    s->CurrentTechniqueName = core::SSharedString(name);
    return true;
}

// Logs the message only when the test fails; with a null message the test is silent.
bool CMaterialRendererManager::isCreatingTechnique(const char* message) const
{
    const SCreationState* s = state();
    if (s != nullptr && !s->CurrentTechniqueName.isNull())
        return true;
    if (message != nullptr)
        os::Printer::log(message, ELL_ERROR);
    return false;
}

// ---- passes ----

bool CMaterialRendererManager::addRenderPass(const boost::intrusive_ptr<const IShader>& shader,
                                             const detail::renderpass::SRenderState& passState)
{
    // After a missing shader the result is false even though a pink pass may have been added in
    // its place. It tells whether the wanted pass was made, not whether the technique grew.
    if (!isCreatingTechnique("Adding a renderpass outside of technique definition"))
        return false;
    SCreationState* s = state();
    if (!shader) {
        os::Printer::logf(ELL_ERROR, "Could not find shader, using pink wireframe...");
        // This calls addRenderPass() again, but only with a shader it has checked for null, so the
        // recursion stops after one step.
        createPinkWireFrameRenderPass();
        return false;
    }
    const unsigned short n = CMaterialRenderer::getBindableParameterCount(shader.get());
    SSlot* slots = nullptr;
    if (n != 0) {
        // The new slots start unbound: Global is 0 and Parameter is null.
        s->SlotArrays.emplace_back(new SSlot[n]());
        slots = s->SlotArrays.back().get();
        s->BindingSlotTotal += n;
    }

    // The first pass starts at the head of the pool, later ones follow the cursor. After a
    // technique with 3 passes, the next one with 2 reuses the first two nodes and allocates none.
    auto node = s->OpenPassCount == 0 ? s->PassPool.begin() : std::next(s->PassCursor);
    if (node == s->PassPool.end())
        node = s->PassPool.emplace(s->PassPool.end());
    SRenderPass& pass = *node;
    // Wipes what an earlier technique left in a reused node.
    pass = SRenderPass();
    pass.RenderState = passState;
    pass.Shader = shader;
    // The slots travel behind the parameter-list field until the binding table replaces them.
    pass.ParameterList = reinterpret_cast<std::uint16_t*>(slots);
    s->PassCursor = node;
    ++s->OpenPassCount;
    return true;
}

// A missing driver or shader manager leaves the pointer null and so ends in the pink fallback.
bool CMaterialRendererManager::addRenderPass(unsigned short shaderId, const detail::renderpass::SRenderState& passState)
{
    IShaderManager* shaders = Driver != nullptr ? Driver->getShaderManager() : nullptr;
    boost::intrusive_ptr<const IShader> shader;
    if (shaders != nullptr)
        shader = shaders->get(shaderId);
    return addRenderPass(shader, passState);
}

// Like the overload by id, but a null name also leads to the fallback, without a lookup.
bool CMaterialRendererManager::addRenderPass(const char* shaderName, const detail::renderpass::SRenderState& passState)
{
    IShaderManager* shaders = Driver != nullptr ? Driver->getShaderManager() : nullptr;
    boost::intrusive_ptr<const IShader> shader;
    if (shaders != nullptr && shaderName != nullptr)
        shader = shaders->get(shaders->getId(shaderName));
    return addRenderPass(shader, passState);
}

// ---- parameters ----

CMaterialRendererManager::STemporaryID
CMaterialRendererManager::addParameterInternal(const core::SSharedString& name, E_SHADER_PARAMETER_TYPE type,
                                               E_SHADER_PARAMETER_VALUE_TYPE valueType, std::uint32_t arraySize,
                                               bool failIfExists)
{
    // The type rules are checked before the map is touched, so a refused parameter leaves no entry
    // behind. ESPT_NONE, ESPVT_NONE and an array size of 0xFFFFFFFF mean that the value is to be
    // taken from the shader later.
    SCreationState* s = state();
    if (s == nullptr)
        return {};
    // Sampler value types go with texture-like types and with no others; the test is left out
    // while the value type is open.
    if (valueType != ESPVT_NONE && isTextureLikeParameterType(type) != isSamplerValueType(valueType)) {
        os::Printer::log("texture parameter type and value type mismatch", ELL_ERROR);
        return {};
    }
    if (isLightSubtypeParameterType(type)) {
        os::Printer::log("Light parameter subtypes not allowed in materials, only in shaders.", ELL_ERROR);
        return {};
    }
    if (type != ESPT_NONE && isAutomaticParameterType(type)) {
        os::Printer::log("Can not add automatic parameters to materials.", ELL_ERROR);
        return {};
    }
    if (isTextureDerivedParameterType(type)) {
        os::Printer::log("Can not add automatically bound parameters to materials.", ELL_ERROR);
        return {};
    }
    const std::string key = text(name);
    auto [it, added] = s->Parameters.try_emplace(key);
    SParameterRecord& record = it->second;
    if (!added) {
        if (failIfExists) {
            os::Printer::log(("Duplicate parameter name : " + key).c_str(), ELL_ERROR);
            return {};
        }
        // The existing record is returned as it is: the type, value type and array size of this
        // call are not compared with it.
        return {&record};
    }
    // The cast turns 0xFFFFFFFF into 0xFFFF, the marker for an open array size in a definition.
    // subID stays 0xFF until a binding supplies one.
    record.Definition = SShaderParameterDef(name, type, valueType, static_cast<unsigned short>(arraySize),
                                            0xFFFFFFFFu, 0xFF);
    record.TypeDeduced = type == ESPT_NONE;
    record.ValueTypeDeduced = valueType == ESPVT_NONE;
    record.ArraySizeDeduced = arraySize == 0xFFFFFFFFu;
    if (s->LastParameter != nullptr)
        s->LastParameter->Next = &record;
    else
        s->FirstParameter = &record;
    s->LastParameter = &record;
    return {&record};
}

CMaterialRendererManager::STemporaryID CMaterialRendererManager::getParameterIDInternal(const core::SSharedString& name) const
{
    SCreationState* s = state();
    if (s == nullptr)
        return {};
    auto it = s->Parameters.find(text(name));
    return it != s->Parameters.end() ? STemporaryID{&it->second} : STemporaryID{};
}

// The id has to come from the construction under way; ids of an earlier one point to deleted
// records.
const SShaderParameterDef* CMaterialRendererManager::getParameterDef(STemporaryID id) const
{
    if (state() == nullptr || !id)
        return nullptr;
    return &static_cast<SParameterRecord*>(id.Pointer)->Definition;
}

// Gives an id only after endTechnique() has put the technique into the list.
CMaterialRendererManager::STemporaryID CMaterialRendererManager::getTechniqueID(const char* name) const
{
    SCreationState* s = state();
    const core::SSharedString key(name, false);
    if (s == nullptr || key.isNull())
        return {};
    for (STechnique& t : s->Techniques)
        if (t.Name == key)
            return {&t};
    return {};
}

const STechnique* CMaterialRendererManager::getTechnique(STemporaryID id) const
{
    if (state() == nullptr || !id)
        return nullptr;
    return static_cast<const STechnique*>(id.Pointer);
}

// ---- binding ----

bool CMaterialRendererManager::bindParameter(const SShaderParameterDef* d, unsigned short globalId,
                                             E_SHADER_PARAMETER_TYPE subtype, const STechnique& technique,
                                             SRenderPass& pass, unsigned short shaderParameterId, E_SHADER_STAGE stage)
{
    // Checks that definition, subtype and shader parameter agree before the slot is written, so a
    // refusal leaves the slot alone. With globalId 0xFFFF the parameter belongs to this renderer,
    // and d must lie inside an SParameterRecord. With another globalId the slot refers to that
    // global, and d serves only for the checks and messages.
    SCreationState* s = state();
    if (s == nullptr || d == nullptr || !pass.Shader)
        return false;
    const char* const r = s->RendererName.c_str();
    const char* const t = text(technique.Name);
    const char* const dName = text(d->name);
    // The program is shared: retyping one of its parameters is seen by all its users.
    IShader* program = const_cast<IShader*>(pass.Shader.get());

    if (stage >= ESS_COUNT || shaderParameterId >= program->getParameterCount(stage)) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": invalid shader parameter id (%u)", r, t, dName,
                          static_cast<unsigned>(shaderParameterId));
        return false;
    }
    SShaderParameterDef& sp = program->getParameterDefs(stage)[shaderParameterId];
    const char* const sName = text(sp.name);

    // Texture-like shader parameters take texture-like definitions. A definition whose type is
    // still open passes and is settled in endMaterialRenderer().
    if (isTextureLikeParameterType(sp.type) && !isTextureLikeParameterType(d->type) && d->type != ESPT_NONE) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": texture parameter type mismatch with shader "
                                     "parameter \"%s\"",
                          r, t, dName, sName);
        return false;
    }
    // subtype says as what the parameter is bound. It must be the definition's own type, with two
    // exceptions: a light may be bound as one of the light subtypes, and texture-like types stand
    // for each other.
    const bool lightSubtype = d->type == ESPT_LIGHT && isLightSubtypeParameterType(subtype);
    if (!lightSubtype && subtype != d->type && !bothTextureLike(subtype, d->type)) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": type '%s' is not a subtype of '%s'", r, t, dName,
                          typeName(subtype), typeName(d->type));
        return false;
    }
    // A definition without a type has nothing to judge by, so the shader's type is tested in its
    // place.
    if ((subtype != ESPT_NONE && isNotBindableParameterType(subtype)) ||
        (d->type == ESPT_NONE && isNotBindableParameterType(sp.type))) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": shader parameter \"%s\" is not bindable (type "
                                     "is '%s')",
                          r, t, dName, sName, typeName(sp.type));
        return false;
    }
    // A differing type is accepted only when the shader's type is no more than a guess from its
    // name. Example: a non-sampler parameter whose name suggests nothing is guessed as
    // ESPT_CONSTANT; if the program has it as ESPT_CONSTANT, binding it as ESPT_DIFFUSE_COLOR
    // retypes it. If guess and type disagree, the binding is refused.
    if (subtype != ESPT_NONE && subtype != sp.type && !bothTextureLike(subtype, sp.type)) {
        // The name's type as the program linker assigns it: no match gives Texture for samplers and
        // Constant otherwise.
        unsigned guessed = guessShaderParameterType(sName, false);
        if (guessed == ESPT_NONE)
            guessed = isSamplerValueType(sp.valueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
        if (guessed != sp.type && !bothTextureLike(guessed, sp.type)) {
            os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": subtype '%s' mismatches shader parameter "
                                         "\"%s\"'s type ('%s')",
                              r, t, dName, typeName(subtype), sName, typeName(sp.type));
            return false;
        }
        // The program's type only came from the parameter's name.
        sp.type = subtype;
    }
    // Convertions holds one bit mask per shader value type, and bit number d->valueType tells
    // whether the definition's type can feed it. The test against 32 bounds the shift. An open
    // value type fits, and light parameters take ESPVT_LIGHT without asking the table.
    const bool valueTypeFits =
        d->valueType == ESPVT_NONE ||
        (sp.type >= ESPT_LIGHT && sp.type <= ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE && d->valueType == ESPVT_LIGHT) ||
        (sp.valueType < ESPVT_COUNT && d->valueType < 32 &&
         ((detail::SShaderParameterTypeInspection::Convertions[sp.valueType] >> d->valueType) & 1u) != 0);
    if (!valueTypeFits) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": value type '%s' mismatches shader parameter "
                                     "\"%s\"'s value type ('%s')",
                          r, t, dName, valueTypeName(d->valueType), sName, valueTypeName(sp.valueType));
        return false;
    }
    // 0xFFFF is an open array size and fits any shader parameter; a fixed size must be equal.
    if (d->arraySize != 0xFFFF && d->arraySize != sp.arraySize) {
        os::Printer::logf(ELL_ERROR, "%s/%s: binding parameter \"%s\": array size %u mismatches shader parameter "
                                     "\"%s\"'s array size (%u)",
                          r, t, dName, static_cast<unsigned>(d->arraySize), sName, static_cast<unsigned>(sp.arraySize));
        return false;
    }

    const long at = slotIndex(program, stage, shaderParameterId);
    SSlot* slots = slotsOf(pass);
    if (at < 0 || slots == nullptr)
        return false; // an automatic parameter has no slot
    SSlot& slot = slots[at];
    // The slot's old parameter loses one binding. At zero its subID is cleared, and it counts as
    // unused unless something binds it again. Binding the same record to the slot once more takes
    // one off here and adds it back below.
    if (slot.Global == 0 && slot.Parameter != nullptr) {
        auto* previous = static_cast<SParameterRecord*>(slot.Parameter);
        if (previous->BindCount > 0 && --previous->BindCount == 0)
            previous->Definition.subID = 0xFF;
    }
    // Only the id of a global is stored; its definition stays with the global manager.
    if (globalId != 0xFFFF) {
        slot.Global = 1;
        slot.Parameter = nullptr;
        slot.GlobalId = globalId;
    } else {
        // d is the definition at the start of a parameter record.
        static_assert(std::is_standard_layout_v<SParameterRecord>, "a record and its definition share an address");
        auto* record = reinterpret_cast<SParameterRecord*>(const_cast<SShaderParameterDef*>(d));
        slot.Global = 0;
        slot.Parameter = record;
        slot.GlobalId = 0;
        ++record->BindCount;
        // With several bindings the last one decides the subID.
        record->Definition.subID = sp.subID;
    }
    return true;
}

bool CMaterialRendererManager::bindParameter(STemporaryID parameter, E_SHADER_PARAMETER_TYPE subtype,
                                             STemporaryID technique, unsigned char pass,
                                             unsigned short shaderParameterId, E_SHADER_STAGE stage)
{
    // Passing 0xFFFF as global id below selects the path for the renderer's own parameters.
    if (state() == nullptr || !parameter || !technique)
        return false;
    STechnique& t = *static_cast<STechnique*>(technique.Pointer);
    if (pass >= t.PassCount) {
        os::Printer::log("invalid pass", ELL_ERROR);
        return false;
    }
    return bindParameter(&static_cast<SParameterRecord*>(parameter.Pointer)->Definition, 0xFFFF, subtype, t,
                         t.Passes[pass], shaderParameterId, stage);
}

namespace {

// A global with a null or empty name counts as missing, the same rule as in
// CMaterialRenderer::resolve().
const SShaderParameterDef* globalDefinition(IVideoDriver* driver, unsigned short id)
{
    CGlobalMaterialParameterManager* globals = driver != nullptr ? driver->getGlobalMaterialParameterManager() : nullptr;
    const SShaderParameterDef* def = globals != nullptr ? globals->getParameterDef(id) : nullptr;
    if (def == nullptr || def->name.isNull() || def->name.c_str()[0] == '\0')
        return nullptr;
    return def;
}

unsigned short globalId(IVideoDriver* driver, const char* name)
{
    CGlobalMaterialParameterManager* globals = driver != nullptr ? driver->getGlobalMaterialParameterManager() : nullptr;
    return globals != nullptr ? globals->getId(name) : 0xFFFF;
}

} // namespace

// Failed preconditions get a message here, before the common bindParameter() does the type checks;
// that one would refuse a pass without a shader silently.
bool CMaterialRendererManager::bindGlobalParameter(unsigned short id, E_SHADER_PARAMETER_TYPE subtype,
                                                   STemporaryID technique, unsigned char pass,
                                                   unsigned short shaderParameterId, E_SHADER_STAGE stage)
{
    if (state() == nullptr)
        return false;
    const SShaderParameterDef* def = globalDefinition(Driver, id);
    if (def == nullptr) {
        os::Printer::log("invalid global parameter", ELL_ERROR);
        return false;
    }
    if (!technique) {
        os::Printer::log("invalid technique", ELL_ERROR);
        return false;
    }
    STechnique& t = *static_cast<STechnique*>(technique.Pointer);
    if (pass >= t.PassCount) {
        os::Printer::log("invalid pass", ELL_ERROR);
        return false;
    }
    if (!t.Passes[pass].Shader) {
        os::Printer::log("no shader in render pass", ELL_ERROR);
        return false;
    }
    return bindParameter(def, id, subtype, t, t.Passes[pass], shaderParameterId, stage);
}

bool CMaterialRendererManager::bindGlobalParameter(unsigned short id, STemporaryID technique, unsigned char pass,
                                                   unsigned short shaderParameterId, E_SHADER_STAGE stage)
{
    // Works out the subtype, then calls the overload above. A global that is not a light is bound
    // as its own type. A light has to be bound as the part that the shader parameter asks for, so
    // its subtype is read from the program.
    const SShaderParameterDef* def = globalDefinition(Driver, id);
    if (def == nullptr) {
        os::Printer::log("invalid global parameter", ELL_ERROR);
        return false;
    }
    if (def->type != ESPT_LIGHT)
        return bindGlobalParameter(id, static_cast<E_SHADER_PARAMETER_TYPE>(def->type), technique, pass,
                                   shaderParameterId, stage);
    if (!technique) {
        os::Printer::log("invalid technique", ELL_ERROR);
        return false;
    }
    const STechnique& t = *static_cast<const STechnique*>(technique.Pointer);
    const IShader* program = pass < t.PassCount ? t.Passes[pass].Shader.get() : nullptr;
    if (program == nullptr || stage >= ESS_COUNT || shaderParameterId >= program->getParameterCount(stage)) {
        os::Printer::log("invalib global bind parameters", ELL_ERROR);
        return false;
    }
    const auto subtype = static_cast<E_SHADER_PARAMETER_TYPE>(program->getParameterDefs(stage)[shaderParameterId].type);
    return bindGlobalParameter(id, subtype, technique, pass, shaderParameterId, stage);
}

unsigned short CMaterialRendererManager::autoAddAndBindParameter(const STechnique& technique, SRenderPass& pass,
                                                                 unsigned short shaderParameterId, E_SHADER_STAGE stage,
                                                                 unsigned short lightsSoFar,
                                                                 unsigned short materialLightCount)
{
    // Picks a source for one shader parameter by its type and binds it. Lights become material
    // lights while lightsSoFar is below materialLightCount, and dynamic lights of the driver after
    // that. Fog, ambient and framebuffer types use driver globals; types below ESPT_LIGHT become
    // material parameters named after the shader parameter. The return value is the new light
    // count, which the caller feeds into the next call.
    const IShader* program = pass.Shader.get();
    if (program == nullptr || stage >= ESS_COUNT || shaderParameterId >= program->getParameterCount(stage))
        return lightsSoFar;
    const SShaderParameterDef& sp = program->getParameterDefs(stage)[shaderParameterId];
    const unsigned type = sp.type;
    unsigned short result = lightsSoFar;
    const SShaderParameterDef* def = nullptr;
    unsigned short global = 0xFFFF;
    E_SHADER_PARAMETER_TYPE subtype = ESPT_NONE;

    // A global of the driver's own sets: its definition gives the subtype.
    auto driverGlobal = [&](unsigned short id) {
        global = id;
        def = id != 0xFFFF ? globalDefinition(Driver, id) : nullptr;
        if (def != nullptr)
            subtype = static_cast<E_SHADER_PARAMETER_TYPE>(def->type);
    };

    if (type >= ESPT_LIGHT && type <= ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE) {
        if (lightsSoFar < materialLightCount) {
            // The light is named by what getLightParameterName() makes of the shader's name, with
            // that name itself as the fallback. The count grows only when no record has the name
            // yet.
            core::SSharedString name = getLightParameterName(text(sp.name));
            if (name.isNull() || text(name)[0] == '\0')
                name = sp.name;
            STemporaryID p = getParameterIDInternal(name);
            if (!p) {
                p = addParameterInternal(name, ESPT_LIGHT, ESPVT_LIGHT, 0xFFFFFFFFu, false);
                result = static_cast<unsigned short>(lightsSoFar + 1);
            }
            if (p) {
                def = &static_cast<SParameterRecord*>(p.Pointer)->Definition;
                subtype = static_cast<E_SHADER_PARAMETER_TYPE>(sp.type);
            }
        } else {
            unsigned light = static_cast<unsigned char>(sp.subID - program->getLowestLightIndex());
            if (light < materialLightCount) {
                os::Printer::log(text(sp.name),
                                 "binding dynamic light with ID value less than IDs of lights in material instance",
                                 ELL_WARNING);
                light = 0;
            } else {
                // Material lights come first in the shader's numbering, so they are taken off.
                // With subID 3, lowest index 1 and one material light, 3 - 1 = 2, and 2 - 1 = 1
                // names DynamicLight1. A number at or past the capacity is cut to the last light.
                light -= materialLightCount;
                const unsigned count = Driver != nullptr ? Driver->getDynamicLightCapacity() : 0u;
                if (light >= count) {
                    os::Printer::log(text(sp.name), "light ID exceeds max dynamic light count", ELL_WARNING);
                    light = count > 0 ? count - 1 : 0;
                }
            }
            char name[48];
            std::snprintf(name, sizeof name, "%s%u", "DynamicLight", light);
            global = globalId(Driver, name);
            def = global != 0xFFFF ? globalDefinition(Driver, global) : nullptr;
            subtype = static_cast<E_SHADER_PARAMETER_TYPE>(sp.type);
        }
    } else if (type >= ESPT_FOG_COLOR && type <= ESPT_FOG_START_END) {
        // Four fog sets of three consecutive globals each.
        const unsigned short first = Driver != nullptr ? Driver->getFirstFogParameterId() : 0xFFFF;
        // Example with first at 10: fog set 2 and the type right after ESPT_FOG_COLOR give 10 + 2
        // * 3 + 1 = 17. The sum relies on the globals being in the same order as the fog types.
        if (first != 0xFFFF && sp.subID < 4)
            driverGlobal(static_cast<unsigned short>(first + sp.subID * 3u + (type - ESPT_FOG_COLOR)));
    } else if (type == ESPT_SCENE_AMBIENT_LIGHT) {
        driverGlobal(Driver != nullptr ? Driver->getAmbientParameterId() : 0xFFFF);
    } else if (type == ESPT_FRAMEBUFFER_COLOR || type == ESPT_FRAMEBUFFER_DEPTH) {
        // Framebuffer sets of two consecutive globals each.
        const unsigned short first = Driver != nullptr ? Driver->getFirstFramebufferParameterId() : 0xFFFF;
        // With first at 30, set 1 and ESPT_FRAMEBUFFER_DEPTH give 30 + 1 * 2 + 1 = 33, which needs
        // depth to follow colour directly in the enumeration.
        if (first != 0xFFFF && sp.subID < Driver->getFramebufferParameterSetCount())
            driverGlobal(static_cast<unsigned short>(first + sp.subID * 2u + (type - ESPT_FRAMEBUFFER_COLOR)));
    } else if (type < ESPT_LIGHT) {
        // Type, value type and array size are left open, so endMaterialRenderer() takes them from
        // the shader. A record of the same name from another pass or technique is reused, and one
        // value then feeds both.
        const STemporaryID p = addParameterInternal(sp.name, ESPT_NONE, ESPVT_NONE, 0xFFFFFFFFu, false);
        if (p) {
            def = &static_cast<SParameterRecord*>(p.Pointer)->Definition;
            subtype = static_cast<E_SHADER_PARAMETER_TYPE>(def->type);
        }
    }
    // Clip planes and the types past them are never bound automatically.
    if (def != nullptr)
        bindParameter(def, global, subtype, technique, pass, shaderParameterId, stage);
    return result;
}

// ---- closing ----

CMaterialRendererManager::STemporaryID CMaterialRendererManager::endTechnique(bool autoBind,
                                                                           unsigned short materialLightCount)
{
    // Turns the open passes into a technique, then does the bindings, which need the final pass
    // array. The id is null when no technique is open or when it has no pass.
    if (!isCreatingTechnique("Ending a technique when none is begun"))
        return {};
    SCreationState* s = state();
    if (s->CurrentTechniqueName.isNull()) {
        os::Printer::log("Ending an inexisting technique definition", ELL_ERROR);
        return {};
    }
    // A technique without passes is dropped without a message, and its name can be used again.
    if (s->OpenPassCount == 0) {
        s->CurrentTechniqueName.reset();
        s->PinkBindCursor = 0;
        return {};
    }
    // The copies keep pointing at the same slots through ParameterList, so the pool nodes are free
    // for the next technique.
    s->PassArrays.emplace_back(new SRenderPass[s->OpenPassCount]);
    SRenderPass* passes = s->PassArrays.back().get();
    auto node = s->PassPool.begin();
    for (unsigned i = 0; i < s->OpenPassCount; ++i, ++node)
        passes[i] = *node;
    STechnique technique;
    technique.Name = s->CurrentTechniqueName;
    technique.PassCount = s->OpenPassCount;
    technique.Passes = passes;
    s->Techniques.push_back(technique);
    STechnique& made = s->Techniques.back();
    ++s->TechniqueCount;
    s->PassCursor = s->PassPool.end();
    s->OpenPassCount = 0;
    s->CurrentTechniqueName.reset();

    if (autoBind) {
        // Carried on across passes and stages: materialLightCount is a budget for the technique as
        // a whole.
        unsigned short lights = 0;
        for (unsigned p = 0; p < made.PassCount; ++p) {
            SRenderPass& pass = made.Passes[p];
            const IShader* program = pass.Shader.get();
            for (unsigned st = 0; program != nullptr && st < ESS_COUNT; ++st) {
                const auto stage = static_cast<E_SHADER_STAGE>(st);
                for (unsigned i = 0; i < program->getParameterCount(stage); ++i)
                    if (!isNotBindableParameterType(program->getParameterDefs(stage)[i].type))
                        lights = autoAddAndBindParameter(made, pass, static_cast<unsigned short>(i), stage, lights,
                                                         materialLightCount);
            }
        }
    }
    // Pink bindings come after the automatic ones and so replace them in the same slot. Pass is an
    // index into the array just made.
    for (std::size_t i = 0; i < s->PinkBindCursor; ++i) {
        const SCreationState::SPinkBind& b = s->PinkBinds[i];
        if (b.Parameter == nullptr)
            continue;
        bindParameter(&b.Parameter->Definition, 0xFFFF, static_cast<E_SHADER_PARAMETER_TYPE>(b.Parameter->Definition.type),
                      made, made.Passes[b.Pass], b.ShaderParameter, ESS_VERTEX);
    }
    s->PinkBindCursor = 0;
    return {&made};
}

unsigned short CMaterialRendererManager::endMaterialRenderer()
{
    // An exact name that beginMaterialRenderer() found taken: the registered renderer is the
    // result. It is looked up again, because it could have been removed since.
    const unsigned short existing = thread::this_thread::ExistingRenderer;
    if (existing != 0xFFFF && get(existing)) {
        thread::this_thread::ExistingRenderer = 0xFFFF;
        return existing;
    }
    thread::this_thread::ExistingRenderer = 0xFFFF;
    SCreationState* s = state();
    if (s == nullptr)
        return 0xFFFF;
    core::SScopedProcessBufferExcess excess;
    // A copy, because r is still needed for the replacement after clearCreationState() has deleted
    // the state.
    const std::string rendererName = s->RendererName;
    const char* const r = rendererName.c_str();

    // A technique still open is left out.
    if (!s->CurrentTechniqueName.isNull()) {
        s->CurrentTechniqueName.reset();
        s->OpenPassCount = 0;
        s->PinkBindCursor = 0;
    }
    if (s->Techniques.empty()) {
        os::Printer::logf(ELL_ERROR, "finalizing renderer %s: empty technique list", r);
        // Even this can leave the list empty, when the driver can make no pink shader; the test on
        // getTechniqueCount() further down deals with that.
        createPinkWireFrameTechnique("**invalid**");
    }

    // Deduction.
    for (STechnique& technique : s->Techniques) {
        // Walks the slots in the order slotIndex() defines, with the position running on over both
        // stages. The first shader parameter to reach an open definition sets its type, value type
        // and array size; a later one that differs causes a warning and changes nothing.
        for (unsigned p = 0; p < technique.PassCount; ++p) {
            SRenderPass& pass = technique.Passes[p];
            const IShader* program = pass.Shader.get();
            SSlot* slots = slotsOf(pass);
            if (program == nullptr || slots == nullptr)
                continue;
            unsigned short lights = 0;
            long at = 0;
            for (unsigned st = 0; st < ESS_COUNT; ++st) {
                const auto stage = static_cast<E_SHADER_STAGE>(st);
                for (unsigned i = program->getAutomaticParameterCount(stage); i < program->getParameterCount(stage);
                     ++i, ++at) {
                    const SShaderParameterDef& sp = program->getParameterDefs(stage)[i];
                    SSlot& slot = slots[at];
                    // Texture-derived parameters get their entry when the table is finished, and a
                    // global brings a full definition of its own.
                    if (isTextureDerivedParameterType(sp.type) || slot.Global != 0)
                        continue;
                    if (slot.Parameter == nullptr) {
                        if (!(sp.type >= ESPT_LIGHT && sp.type <= ESPT_CLIP_PLANE))
                            os::Printer::logf(ELL_WARNING,
                                              "finalizing renderer %s: unbound parameter \"%s\" for shader \"%s\" in "
                                              "technique \"%s\"",
                                              r, text(sp.name), program->getName().c_str(), text(technique.Name));
                        // A material light count of 0 means that no light is added to the renderer
                        // this late: light parameters still unbound go to the driver's dynamic
                        // lights.
                        lights = autoAddAndBindParameter(technique, pass, static_cast<unsigned short>(i), stage, lights, 0);
                        // slot refers into the array that the call has just written, so it shows
                        // the new binding. Without a record there is nothing to deduce.
                        if (slot.Global != 0 || slot.Parameter == nullptr)
                            continue;
                    }
                    auto* record = static_cast<SParameterRecord*>(slot.Parameter);
                    SShaderParameterDef& d = record->Definition;
                    if (record->TypeDeduced) {
                        if (d.type == ESPT_NONE)
                            d.type = sp.type;
                        else if (d.type != sp.type && !bothTextureLike(d.type, sp.type))
                            os::Printer::logf(ELL_WARNING,
                                              "finalizing renderer %s: type deduction ambiguous for parameter \"%s\" "
                                              "(was assigned '%s', now want '%s')",
                                              r, text(d.name), typeName(d.type), typeName(sp.type));
                    }
                    if (d.type == ESPT_LIGHT)
                        ++lights;
                    if (record->ValueTypeDeduced) {
                        // A light takes ESPVT_LIGHT whatever part of it the shader reads, so the
                        // value types of its parts do not count as ambiguous.
                        if (d.type == ESPT_LIGHT)
                            d.valueType = ESPVT_LIGHT;
                        else if (d.valueType == ESPVT_NONE)
                            d.valueType = sp.valueType;
                        else if (d.valueType != sp.valueType)
                            os::Printer::logf(ELL_WARNING,
                                              "finalizing renderer %s: value type deduction ambiguous for parameter "
                                              "\"%s\" (was assigned '%s', now want '%s')",
                                              r, text(d.name), valueTypeName(d.valueType), valueTypeName(sp.valueType));
                    }
                    if (record->ArraySizeDeduced) {
                        if (d.arraySize == 0xFFFF)
                            d.arraySize = sp.arraySize;
                        else if (d.arraySize != sp.arraySize)
                            os::Printer::logf(ELL_WARNING,
                                              "finalizing renderer %s: parameter %s array size deduction ambiguous "
                                              "(was assigned %u, now want %u)",
                                              r, text(d.name), static_cast<unsigned>(d.arraySize),
                                              static_cast<unsigned>(sp.arraySize));
                    }
                }
            }
        }
    }

    // Numbering and value layout.
    std::vector<const SShaderParameterDef*> definitions;
    std::uint32_t blockSize = 0;
    // Used parameters get consecutive ids in the order of adding, and byte offsets without gaps: a
    // size of 16 followed by an array of 2 * 64 gives offsets 0 and 16 and a block of 144 bytes.
    // An array size still open counts as zero elements.
    for (SParameterRecord* p = s->FirstParameter; p != nullptr; p = p->Next) {
        if (p->BindCount == 0) {
            os::Printer::logf(ELL_WARNING, "finalizing renderer %s: unused parameter: %s", r, text(p->Definition.name));
            continue;
        }
        p->Id = static_cast<std::uint32_t>(definitions.size());
        p->Definition.index = blockSize;
        const unsigned valueType = p->Definition.valueType;
        const unsigned size = valueType < ESPVT_COUNT ? detail::SShaderParameterTypeInspection::ValueTypeSize[valueType] : 0u;
        const unsigned count = p->Definition.arraySize != 0xFFFF ? p->Definition.arraySize : 0u;
        blockSize += size * count;
        // These point into the records of the state, so allocate() has to copy the definitions
        // before clearCreationState() runs.
        definitions.push_back(&p->Definition);
    }

    // Binding table: unbound slots name nothing (0xFFFF).
    std::vector<std::uint16_t> table(s->BindingSlotTotal, CMaterialRenderer::NoBinding);
    std::map<SPassIdentifier, std::uint16_t> textures;
    // Texture-derived entries to fill in once the textures are known, as such a parameter can come
    // before its texture or sit in the other stage.
    std::vector<std::pair<SPassIdentifier, std::size_t>> derived;
    std::size_t next = 0;
    unsigned techniqueIndex = 0;
    for (STechnique& technique : s->Techniques) {
        for (unsigned k = 0; k < technique.PassCount; ++k) {
            SRenderPass& pass = technique.Passes[k];
            SSlot* slots = slotsOf(pass);
            const IShader* program = pass.Shader.get();
            if (slots == nullptr || program == nullptr)
                continue;
            // The table has its full size before the loop and does not grow, so this pointer stays
            // valid until allocate() has read through it.
            std::uint16_t* const first = table.data() + next;
            long at = 0;
            for (unsigned st = 0; st < ESS_COUNT; ++st) {
                const auto stage = static_cast<E_SHADER_STAGE>(st);
                for (unsigned i = program->getAutomaticParameterCount(stage); i < program->getParameterCount(stage);
                     ++i, ++at, ++next) {
                    const SSlot& slot = slots[at];
                    // Global 5 becomes 0x8005; a parameter of the renderer is stored by the id
                    // that the numbering above has given it.
                    if (slot.Global != 0)
                        table[next] = static_cast<std::uint16_t>(0x8000u | (slot.GlobalId & 0x7FFFu));
                    else if (slot.Parameter != nullptr)
                        table[next] = static_cast<std::uint16_t>(static_cast<SParameterRecord*>(slot.Parameter)->Id);
                    const SShaderParameterDef& sp = program->getParameterDefs(stage)[i];
                    const SPassIdentifier key{static_cast<unsigned char>(techniqueIndex), static_cast<unsigned char>(k),
                                              sp.subID};
                    // The key holds subID as the unit. If two textures of a pass share a unit, the
                    // one read last stands.
                    if (isTextureLikeParameterType(sp.type))
                        textures[key] = table[next];
                    else if (isTextureDerivedParameterType(sp.type))
                        derived.emplace_back(key, next);
                }
            }
            // allocate() takes a non-null ParameterList as the sign that a pass has entries, and
            // consumes the table in the order of this loop. From here on slotsOf() must not be
            // used on the pass.
            pass.ParameterList = first;
        }
        ++techniqueIndex;
    }
    // A texture-derived parameter reads whatever the texture on its unit of its pass is bound to.
    for (const auto& [key, position] : derived) {
        // Without a texture on that unit the entry stays as it was.
        auto it = textures.find(key);
        if (it != textures.end())
            table[position] = it->second;
    }

    // The renderer carries the id from getNextId() before it is registered, so insert() has to
    // give out the same one.
    boost::intrusive_ptr<CMaterialRenderer> renderer = CMaterialRenderer::allocate(
        Driver, getNextId(), r, s->Techniques, static_cast<unsigned short>(definitions.size()), definitions.data(),
        blockSize, static_cast<unsigned short>(table.size()), table.data());
    const unsigned short id = insert(renderer->getName(), renderer, false);
    clearCreationState();
    if (id == 0xFFFF)
        return 0xFFFF;

    // Present when a pink pass had a diffuse colour parameter to bind. The colour equals the fixed
    // one in the fallback fragment program: 0.8 * 255 = 204, while 0.3 * 255 = 76.5 and 0.5 * 255
    // = 127.5 are cut to 76 and 127.
    const unsigned short pink = renderer->getParameterID(PinkParameterName, 0);
    if (pink != 0xFFFF)
        renderer->setParameterCvt(pink, 0, SColor(255, 204, 76, 127));

    if (renderer->getTechniqueCount() == 0 && !BuildingPinkReplacement) {
        os::Printer::logf(ELL_ERROR, "MaterialRenderer is not valid, using pink wireframe.");
        // The order matters. The local reference goes first, because clearUnusedInstance()
        // compares exact reference counts. The removal comes before the rebuilding, because the
        // pink renderer is opened under the same exact name and would otherwise be answered with
        // the one just registered.
        renderer.reset();
        clearUnusedInstance(id);
        remove(id, false);
        // With the flag set, a replacement that again ends up without techniques is kept as it is,
        // which ends the recursion.
        BuildingPinkReplacement = true;
        boost::intrusive_ptr<CMaterialRenderer> replacement = createPinkWireFrameMaterialRenderer(r);
        BuildingPinkReplacement = false;
        return replacement ? replacement->getID() : 0xFFFF;
    }
    return id;
}

boost::intrusive_ptr<CMaterial> CMaterialRendererManager::getMaterialInstance(unsigned short id, bool reset)
{
    // Makes the shared instance on first request and hands the same one to later callers, so
    // changes made through it are seen by all of them. reset acts only on an instance that existed
    // before; a new one is returned as allocated.
    const boost::intrusive_ptr<CMaterialRenderer>& renderer = get(id);
    if (id == 0xFFFF || !renderer)
        return nullptr;
    detail::materialrenderermanager::SProperties& record = getProperties(id);
    if (!record.SharedInstance) {
        record.SharedInstance = CMaterial::allocate(renderer, nullptr, 0);
        return record.SharedInstance;
    }
    if (reset)
        record.SharedInstance->reset(nullptr);
    return record.SharedInstance;
}

void CMaterialRendererManager::clearUnusedInstance(unsigned short id)
{
    // Must stay a reference: a copy would raise the renderer's count by one, and the exact test
    // below would fail.
    const boost::intrusive_ptr<CMaterialRenderer>& renderer = get(id);
    if (id == 0xFFFF || !renderer)
        return;
    detail::materialrenderermanager::SProperties& record = getProperties(id);
    // The registry and the shared instance hold the renderer; only the record holds the instance.
    if (record.SharedInstance && renderer->getReferenceCount() == 2 && record.SharedInstance->getReferenceCount() == 1)
        record.SharedInstance.reset();
}

void CMaterialRendererManager::clearUnusedInstances()
{
    for (auto it = idBegin(); it != idEnd(); ++it)
        clearUnusedInstance(*it);
}

// Adds an underscore and ten random characters, and starts over while the result is registered.
// The modulus equals the 10 + 26 + 26 = 62 characters of the alphabet, so its terminator is not
// picked. The name is not reserved: another renderer can take it before the caller uses it.
std::string CMaterialRendererManager::getUniqueName(const char* base) const
{
    static constexpr char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string name;
    do {
        name = base != nullptr ? base : "";
        name += '_';
        for (int i = 0; i < 10; ++i)
            name += Alphabet[std::rand() % 62];
    } while (getId(name.c_str()) != 0xFFFF);
    return name;
}

// ---- pink fallback ----

boost::intrusive_ptr<IShader> CMaterialRendererManager::createPinkWireFrameShader()
{
    // The result is null when there is no driver, when the shader manager is not of the class
    // expected for the driver type, or when the driver type has no program here.
    // createPinkWireFrameRenderPass() then adds no pass.
    if (Driver == nullptr)
        return nullptr;
    switch (Driver->getDriverType()) {
    case EDT_NULL:
        // The null driver's program is made from a name alone, without source.
        if (auto* shaders = dynamic_cast<CNullShaderManager*>(Driver->getShaderManager()))
            return shaders->createShader(PinkBadShaderName);
        break;
    case EDT_OGLES2:
        if (auto* shaders = dynamic_cast<CGLSLShaderManager*>(Driver->getShaderManager())) {
            // Both sources are in memory: the fallback must not depend on data files.
            static const char Vertex[] = "attribute highp   vec4 Vertex;\n"
                                         "uniform   mediump mat4 WorldViewProjectionMatrix;\n"
                                         "void main(void)\n"
                                         "{\n"
                                         "    gl_Position = WorldViewProjectionMatrix * Vertex;\n"
                                         "}\n";
            static const char Fragment[] = "void main(void)\n"
                                           "{\n"
                                           "    gl_FragColor = vec4(0.8, 0.3, 0.5, 1.0);\n"
                                           "}\n";
            // sizeof minus 1 leaves out the literal's terminator. The arrays are static, so the
            // text outlives the file objects made over it.
            boost::intrusive_ptr<io::IReadFile> vertexFile(new io::CMemoryReadFile(
                const_cast<char*>(Vertex), static_cast<long>(sizeof Vertex - 1), "PinkBadShaderVS.glsl", false, false));
            boost::intrusive_ptr<io::IReadFile> fragmentFile(new io::CMemoryReadFile(
                const_cast<char*>(Fragment), static_cast<long>(sizeof Fragment - 1), "PinkBadShaderFS.glsl", false, false));
            return shaders->createShader(PinkBadShaderName, "PinkBadShaderVS.glsl", "", "PinkBadShaderFS.glsl", "",
                                         vertexFile.get(), fragmentFile.get());
        }
        break;
    default:
        break;
    }
    // Other drivers can make no program.
    return nullptr;
}

void CMaterialRendererManager::createPinkWireFrameRenderPass()
{
    // Adds a wireframe pass to the open technique, or nothing if no shader can be made; a
    // technique left without a pass is then dropped by endTechnique().
    SCreationState* s = state();
    if (s == nullptr || s->CurrentTechniqueName.isNull())
        return;
    boost::intrusive_ptr<const IShader> shader = createPinkWireFrameShader();
    if (!shader)
        return;
    detail::renderpass::SRenderState pink;
    pink.setPolygonModeFront(EPM_LINE);
    pink.setPolygonModeBack(EPM_LINE);
    if (!addRenderPass(shader, pink))
        return;
    // A program can lack a diffuse colour parameter; the pass is then complete as it stands and
    // nothing is queued for binding.
    const unsigned short colour = shader->getParameterID(ESPT_DIFFUSE_COLOR, ESS_VERTEX, 0);
    if (colour == 0xFFFF)
        return;
    const STemporaryID parameter =
        addParameterInternal(core::SSharedString(PinkParameterName), ESPT_NONE, ESPVT_NONE, 0xFFFFFFFFu, true);
    SCreationState::SPinkBind bind;
    bind.Parameter = static_cast<SParameterRecord*>(parameter.Pointer);
    // The pass was just appended, so its index is the count less one: the third pass gets 2.
    bind.Pass = static_cast<unsigned char>(s->OpenPassCount - 1);
    bind.ShaderParameter = colour;
    // Old entries are overwritten before the vector grows, since closing a technique resets only
    // the cursor.
    if (s->PinkBindCursor < s->PinkBinds.size())
        s->PinkBinds[s->PinkBindCursor] = bind;
    else
        s->PinkBinds.push_back(bind);
    ++s->PinkBindCursor;
}

// The id is null when the technique cannot be opened or when no pink pass could be made for it.
CMaterialRendererManager::STemporaryID CMaterialRendererManager::createPinkWireFrameTechnique(const char* name)
{
    if (!beginTechnique(name, true))
        return {};
    createPinkWireFrameRenderPass();
    return endTechnique(false, 0);
}

boost::intrusive_ptr<CMaterialRenderer> CMaterialRendererManager::createPinkWireFrameMaterialRenderer(const char* name)
{
    // If the exact name is registered already, the building is skipped and endMaterialRenderer()
    // returns that renderer instead of a pink one.
    if (beginMaterialRenderer(name, true))
        createPinkWireFrameTechnique("invalid");
    return get(endMaterialRenderer());
}

// The null driver gets a renderer whose program has no source; other drivers, and a null pointer,
// get the pink wireframe. A second call finds the name taken and returns the renderer made before,
// as long as it is still registered.
boost::intrusive_ptr<CMaterialRenderer> CMaterialRendererManager::createPlaceholderMaterialRenderer(IVideoDriver* driver)
{
    if (driver != nullptr && driver->getDriverType() == EDT_NULL) {
        if (beginMaterialRenderer("NULL", true)) {
            beginTechnique("NULL", true);
            boost::intrusive_ptr<IShader> shader;
            if (auto* shaders = dynamic_cast<CNullShaderManager*>(driver->getShaderManager()))
                shader = shaders->createShader("NULL");
            // An opaque state: source factor one and destination factor zero would replace the old
            // colour even with blending on. A cull face is chosen, but culling is off, so both
            // sides are drawn; depth is tested and written.
            detail::renderpass::SRenderState state;
            state.setBlendFactorSrc(EBF_ONE);
            state.setBlendFactorDest(EBF_ZERO);
            state.setBlendEquation(EBE_ADD);
            state.setBlendEnable(false);
            state.setCullFace(EFS_BACK);
            state.setCullFaceEnable(false);
            state.setFrontFace(EFW_CCW);
            state.setDepthTestEnable(true);
            state.setDepthFunc(ECF_LEQUAL);
            state.setDepthMask(true);
            // A null shader here would take the pink path of addRenderPass().
            addRenderPass(boost::intrusive_ptr<const IShader>(shader), state);
            endTechnique(false, 0);
        }
        const unsigned short id = endMaterialRenderer();
        return id == 0xFFFF ? nullptr : get(id);
    }
    return createPinkWireFrameMaterialRenderer("Material PinkWireFrame");
}

} // namespace lumora::video
