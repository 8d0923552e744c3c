/*
 * Gives access to a program's parameters and vertex attributes, and writes them to and reads them
 * from an attribute tree. Parameters are kept per stage, and searches return an index that is then
 * used to fetch the definition. The batch baker is not stored in the program but in the manager's
 * record for its ID, so it can be had only while the program is registered and its driver is
 * reachable. Writing and reading must use the same groups in the same order.
 */
#include "lumora/video/shader/IShader.h"

#include "lumora/io/IAttributes.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/shader/IShaderManager.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

IShader::IShader(std::uint16_t id, const char* name, IVideoDriver* driver)
    : Driver(driver), Name(name != nullptr ? name : ""), ID(id)
{
}

IShader::~IShader()
{
    // The driver pointer is cleared when the shader manager goes away, so a program that outlives
    // it skips this call.
    if (Driver != nullptr)
        Driver->onShaderDestroyed(this);
}

// The start index lets a caller find repeated types by passing the last result plus one. With
// types A, B, A, a search for A gives 0 from start 0, 2 from start 1 and InvalidId from start 3.
std::uint16_t IShader::getParameterID(E_SHADER_PARAMETER_TYPE type, E_SHADER_STAGE stage, std::uint16_t start) const
{
    const SStage& s = stageOf(stage);
    for (std::uint16_t i = start; i < s.ParameterCount; ++i)
        if (s.Parameters[i].type == type)
            return i;
    return InvalidId;
}

std::uint16_t IShader::getParameterID(const char* name, E_SHADER_STAGE stage, std::uint16_t start) const
{
    const SStage& s = stageOf(stage);
    if (start >= s.ParameterCount)
        return InvalidId;
    // Only a look-up: a name nobody interned cannot be any parameter's name.
    const core::SSharedString key(name, false);
    if (key.isNull())
        return InvalidId;
    for (std::uint16_t i = start; i < s.ParameterCount; ++i)
        if (s.Parameters[i].name == key)
            return i;
    return InvalidId;
}

const SShaderParameterDef* IShader::getParameterDef(E_SHADER_STAGE stage, std::uint16_t index) const
{
    const SStage& s = stageOf(stage);
    return index < s.ParameterCount ? &s.Parameters[index] : nullptr;
}

std::uint8_t IShader::getVertexAttributeDefIndex(E_VERTEX_ATTRIBUTE attribute) const
{
    for (std::uint8_t i = 0; i < VertexAttributeCount; ++i)
        if (VertexAttributes[i].attribute == attribute)
            return i;
    // 255 means that the program does not use the attribute, so check for it before using the
    // result as an index.
    return 255;
}

boost::intrusive_ptr<IBatchBaker> IShader::getBatchBaker() const
{
    IShaderManager* manager = Driver != nullptr ? Driver->getShaderManager() : nullptr;
    if (manager == nullptr)
        return nullptr;
    const boost::intrusive_ptr<IShader>& filed = manager->get(ID);
    if (!filed)
        return nullptr;
    detail::shadermanager::SShaderProperties& record = manager->getProperties(ID);
    // The baker is made on first use and then shared through the record. It is built for the
    // program registered under this ID, which is why an unregistered program gets null above.
    if (!record.BatchBaker)
        record.BatchBaker = manager->createBatchBaker(filed.get());
    return record.BatchBaker;
}

void IShader::removeBatchBaker() const
{
    IShaderManager* manager = Driver != nullptr ? Driver->getShaderManager() : nullptr;
    if (manager == nullptr || !manager->get(ID))
        return;
    // Gives up only the record's reference: a baker still held elsewhere lives on, and the next
    // getBatchBaker makes a new one.
    manager->getProperties(ID).BatchBaker.reset();
}

void IShader::serializeAttributes(io::IAttributes* attributes) const
{
    if (attributes == nullptr)
        return;
    attributes->addString("Name", Name.c_str(), true);
    attributes->push("Vertex Attributes");
    for (std::uint8_t i = 0; i < VertexAttributeCount; ++i)
        VertexAttributes[i].serializeAttributes(attributes);
    attributes->pop();
    attributes->addInt("VertexAttributeMask", static_cast<int>(VertexAttributeMask), true);
    static const char* const stageGroups[ESS_COUNT] = {"Stage 0", "Stage 1"};
    for (unsigned stage = 0; stage < ESS_COUNT; ++stage) {
        const SStage& s = Stages[stage];
        attributes->push(stageGroups[stage]);
        attributes->addInt("ParameterCount", s.ParameterCount, true);
        attributes->push("Parameters");
        for (std::uint16_t i = 0; i < s.ParameterCount; ++i)
            s.Parameters[i].serializeAttributes(attributes);
        // Two groups are open here, the parameters and the stage around them; each needs its own
        // pop, or the next stage would be nested in this one.
        attributes->pop();
        attributes->pop();
    }
    attributes->addBool("HasDiscard", HasDiscard != 0, true);
}

void IShader::deserializeAttributes(io::IAttributes* attributes)
{
    if (attributes == nullptr)
        return;
    Name = attributes->getString("Name");
    attributes->push("Vertex Attributes");
    std::uint32_t mask = 0;
    // The counts already set in this object decide how many entries are read, so the program must
    // have its attributes and parameters laid out before this call.
    for (std::uint8_t i = 0; i < VertexAttributeCount; ++i) {
        VertexAttributes[i].deserializeAttributes(attributes);
        if (VertexAttributes[i].attribute < 32)
            mask |= 1u << VertexAttributes[i].attribute;
    }
    VertexAttributeMask = mask;
    attributes->pop();
    // The groups are read as they are written, so a written program reads back.
    static const char* const stageGroups[ESS_COUNT] = {"Stage 0", "Stage 1"};
    for (unsigned stage = 0; stage < ESS_COUNT; ++stage) {
        SStage& s = Stages[stage];
        if (s.Parameters == nullptr)
            continue;
        attributes->push(stageGroups[stage]);
        attributes->push("Parameters");
        for (std::uint16_t i = 0; i < s.ParameterCount; ++i)
            s.Parameters[i].deserializeAttributes(attributes);
        attributes->pop();
        attributes->pop();
    }
    // The mask was written as an int, so one with its top bit set is stored as a negative number;
    // the cast brings the same bits back.
    VertexAttributeMask = static_cast<std::uint32_t>(attributes->getInt("VertexAttributeMask"));
    HasDiscard = attributes->getBool("HasDiscard") ? 1 : 0;
}

} // namespace lumora::video
