/*
 * Keeps a table of named shader parameters whose values lie end to end in one growing byte block.
 * Adding a parameter checks the request, takes the end of the used bytes as its offset, enlarges
 * the block if needed and then inserts the definition under its name. Removal goes through the
 * collection, whose hook hands the id back so the value can be dropped, and it turns packing off.
 * Saving writes the definitions before the contents, so that loading can create the parameters
 * first and then fill them.
 */
#include "lumora/video/material/CGlobalMaterialParameterManager.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumora::video {

namespace detail::globalmaterialparametermanager {

void SPropeties::onRemove(void* collection, unsigned short id)
{
    // The void pointer stands for the Collection base, so it is turned back into that type first.
    // A cast straight to the manager would miss the address adjustment a base may need.
    auto* manager = static_cast<CGlobalMaterialParameterManager*>(static_cast<Collection*>(collection));
    manager->dropParameter(id);
}

} // namespace detail::globalmaterialparametermanager

CGlobalMaterialParameterManager::CGlobalMaterialParameterManager(IVideoDriver* driver) : Driver(driver) {}

CGlobalMaterialParameterManager::~CGlobalMaterialParameterManager()
{
    // An owner that did not clear first would otherwise leak cells and references.
    dropParameters();
    delete[] BlockStart;
}

bool CGlobalMaterialParameterManager::isLive(unsigned short id) const
{
    // Ids past the slots read the default definition, which is free.
    return !detail::globalmaterialparametermanager::SValueTraits::isEmpty(get(id));
}

// Null answers a free id or one past the slots, so callers must test the result before they read
// the definition.
const SShaderParameterDef* CGlobalMaterialParameterManager::getParameterDef(unsigned short id) const
{
    return isLive(id) ? &get(id) : nullptr;
}

// Returns the id of the new parameter, the present id when the name is taken, or InvalidId when a
// check refuses the request. The checks come before the block is touched, so a refusal leaves
// block and table as they were.
unsigned short CGlobalMaterialParameterManager::addParameter(const char* name, E_SHADER_PARAMETER_TYPE type,
                                                             E_SHADER_PARAMETER_VALUE_TYPE valueType,
                                                             std::uint32_t arraySize, unsigned char subId)
{
    if (name == nullptr || name[0] == '\0') {
        os::Printer::log("addParameter", "invalid parameter name", ELL_ERROR);
        return InvalidId;
    }
    // A taken name ends the call before type, value type and size are looked at, so the definition
    // behind the returned id may differ from the one asked for.
    const unsigned short existing = getId(name);
    if (existing != InvalidId) {
        os::Printer::log("Global parameter exists already", name, ELL_WARNING);
        return existing;
    }
    // Values outside the enumerations would index past the type tables.
    if (type >= ESPT_COUNT) {
        os::Printer::log(name, "unknown parameter type", ELL_ERROR);
        return InvalidId;
    }
    if (valueType >= ESPVT_COUNT) {
        os::Printer::log(name, "unknown parameter value type", ELL_ERROR);
        return InvalidId;
    }
    if (arraySize == 0) {
        os::Printer::log(name, "null array size", ELL_ERROR);
        return InvalidId;
    }
    // The definition keeps 16 bits: a larger size would lay out fewer elements than reserved.
    if (arraySize > 0xFFFFu) {
        os::Printer::log(name, "array size too large", ELL_ERROR);
        return InvalidId;
    }
    if (getNextId() == InvalidId) {
        os::Printer::log(name, "too many global parameters", ELL_ERROR);
        return InvalidId;
    }

    // The new value starts where the used bytes end: with 20 bytes used, three elements of 4 bytes
    // get offset 20 and needed becomes 32. The sum is bounded to 32 bits because the definition
    // takes the offset as an unsigned int.
    const std::size_t used = getUsedSize();
    const std::size_t needed =
        used + std::size_t{detail::SShaderParameterTypeInspection::ValueTypeSize[valueType]} * arraySize;
    if (needed > 0xFFFFFFFFu) {
        os::Printer::log(name, "global parameter block too large", ELL_ERROR);
        return InvalidId;
    }
    std::size_t capacity = getCapacity();
    if (capacity < needed) {
        // Capacity doubles from its present size, or from 1 without a block, since doubling 0
        // would never end. A block of 16 bytes that must hold 20 becomes 32.
        std::size_t grown = BlockStart == nullptr ? 1 : capacity;
        while (grown < needed)
            grown *= 2;
        unsigned char* block = new unsigned char[grown];
        if (used != 0)
            std::memcpy(block, BlockStart, used);
        // The whole tail is cleared at growth, so a later parameter that fits into the slack needs
        // no memset of its own.
        std::memset(block + used, 0, grown - used);
        delete[] BlockStart;
        BlockStart = block;
        capacity = grown;
        BlockCapacityEnd = BlockStart + capacity;
    }
    BlockUsedEnd = BlockStart + needed;
    Packed = PackingAllowed && capacity == needed;

    SShaderParameterDef def(name, type, valueType, static_cast<unsigned short>(arraySize),
                            static_cast<unsigned int>(used), subId);
    // The key is the interned text the stored definition holds.
    return insert(def.name.c_str(), def, false);
}

std::int32_t CGlobalMaterialParameterManager::getReferenceCount(unsigned short id) const
{
    return isLive(id) ? getProperties(id).ReferenceCount : 0;
}

void CGlobalMaterialParameterManager::grabInternal(unsigned short id)
{
    if (isLive(id))
        ++getProperties(id).ReferenceCount;
}

// A count that falls to 0 removes nothing here, and an id that is not live is ignored, as in
// grabInternal.
void CGlobalMaterialParameterManager::dropInternal(unsigned short id)
{
    if (isLive(id))
        --getProperties(id).ReferenceCount;
}

bool CGlobalMaterialParameterManager::remove(unsigned short id)
{
    const bool removed = Collection::remove(id, false);
    if (removed)
        PackingAllowed = false;
    return removed;
}

unsigned short CGlobalMaterialParameterManager::removeAll()
{
    const unsigned short removed = Collection::removeAll(false);
    if (removed != 0)
        PackingAllowed = false;
    return removed;
}

unsigned short CGlobalMaterialParameterManager::removeUnused()
{
    return removeAll();
}

// Trims the slack behind the used bytes by moving them to a block of the exact size. Pointers into
// the old block go stale, while the offsets in the definitions stay valid. With nothing used the
// block becomes null.
void CGlobalMaterialParameterManager::pack()
{
    if (!PackingAllowed || Packed)
        return;
    const std::size_t used = getUsedSize();
    unsigned char* block = nullptr;
    if (used != 0) {
        block = new unsigned char[used];
        std::memcpy(block, BlockStart, used);
    }
    delete[] BlockStart;
    BlockStart = block;
    BlockUsedEnd = BlockStart + used;
    BlockCapacityEnd = BlockUsedEnd;
    Packed = true;
}

// Packs once, at the change from off to on; setting the present value again does nothing.
void CGlobalMaterialParameterManager::setAutoPacking(bool on)
{
    if (on == AutoPacking)
        return;
    AutoPacking = on;
    if (on)
        pack();
}

void CGlobalMaterialParameterManager::serializeAttributes(io::IAttributes* out,
                                                          io::SAttributeReadWriteOptions* options) const
{
    if (out == nullptr)
        return;
    // With this flag the values go out without the Definitions and Content groups, so reading them
    // back needs the same flag.
    if (options != nullptr && (options->Flags & 2) != 0) {
        Parameters::serializeAttributes(out);
        return;
    }
    out->push("Definitions");
    out->addInt("ParameterCount", size(), false);
    unsigned n = 0;
    // The groups are numbered without gaps although ids may have them: live ids 0, 2 and 5 become
    // Param_0, Param_1 and Param_2. An id can therefore change over a save and a load, and the
    // name is what identifies a parameter.
    for (auto it = idBegin(); it != idEnd(); ++it, ++n) {
        const SShaderParameterDef& def = get(*it);
        out->push("Param_", static_cast<int>(n));
        out->addString("Name", def.name.c_str(), false);
        out->addEnum("Type", static_cast<int>(def.type), core::getStrings<E_SHADER_PARAMETER_TYPE>(), false);
        out->addEnum("ValueType", static_cast<int>(def.valueType), core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>(),
                     false);
        out->addInt("ArraySize", def.arraySize, false);
        out->pop();
    }
    out->pop();
    out->push("Content");
    Parameters::serializeAttributes(out);
    out->pop();
}

void CGlobalMaterialParameterManager::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in == nullptr)
        return;
    if (options != nullptr && (options->Flags & 2) != 0) {
        Parameters::deserializeAttributes(in);
        return;
    }
    in->push("Definitions");
    // The count is read from outside: only groups that are there are visited.
    const int count = std::min(in->getInt("ParameterCount"), in->getGroupsCount());
    for (int i = 0; i < count; ++i) {
        in->push("Param_", i);
        const std::string name = in->getString("Name");
        const int type = in->getEnum("Type", core::getStrings<E_SHADER_PARAMETER_TYPE>());
        const int valueType = in->getEnum("ValueType", core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>());
        const int arraySize = in->getInt("ArraySize");
        // Negative numbers are mapped before the casts to unsigned types; an array size of -1
        // becomes 0, which addParameter refuses. The result is not looked at, so a refused group
        // is skipped and the loop goes on.
        addParameter(name.c_str(), type < 0 ? ESPT_NONE : static_cast<E_SHADER_PARAMETER_TYPE>(type),
                     valueType < 0 ? ESPVT_NONE : static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(valueType),
                     arraySize < 0 ? 0u : static_cast<std::uint32_t>(arraySize), 0xFF);
        in->pop();
    }
    in->pop();
    in->push("Content");
    Parameters::deserializeAttributes(in);
    in->pop();
}

} // namespace lumora::video
