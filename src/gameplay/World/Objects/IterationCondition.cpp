/*
 * Tests one object at a time against the values a filter was built with, such as a type, a name, a
 * flag mask or an owner. The tests change neither the object nor the filter, so one filter can be
 * run over many objects. The And and Or filters hold pointers to other filters and combine their
 * answers, and they can be nested.
 */
#include "World/Objects/IterationCondition.h"

#include "World/Objects/GameObject.h"

#include <cctype>
#include <cstring>
#include <strings.h>

bool IterationConditionType::IsRespected(GameObject const& object) const
{
    return object.m_type == m_type;
}

bool IterationConditionName::IsRespected(GameObject const& object) const
{
    char const* name = object.GetName();
    // An object without a name matches nothing, and neither does a filter built with null.
    return name && m_name && std::strcmp(name, m_name) == 0;
}

// A null prefix gets length 0, yet IsRespected refuses it by its pointer. An empty prefix matches
// every object that has a name.
IterationConditionPrefix::IterationConditionPrefix(char const* prefix)
    : m_prefix(prefix), m_prefixLength(prefix ? static_cast<int>(std::strlen(prefix)) : 0)
{
}

bool IterationConditionPrefix::IsRespected(GameObject const& object) const
{
    char const* name = object.GetName();
    if (!name || !m_prefix)
        return false;
    // Most names differ from the prefix in their first letter: settled without the call.
    if (m_prefixLength != 0 && std::tolower(static_cast<unsigned char>(name[0])) != std::tolower(static_cast<unsigned char>(m_prefix[0])))
        return false;
    return strncasecmp(name, m_prefix, static_cast<std::size_t>(m_prefixLength)) == 0;
}

bool IterationConditionMetatype::IsRespected(GameObject const& object) const
{
    return object.m_metatype == m_metatype;
}

bool IterationConditionMetatypes::IsRespected(GameObject const& object) const
{
    for (int i = 0; i < m_count; ++i)
        if (object.m_metatype == m_metatypes[i])
            return true;
    return false;
}

bool IterationConditionFlag::IsRespected(GameObject const& object) const
{
    return (object.m_flags & m_mask) != 0;
}

bool IterationConditionNotFlag::IsRespected(GameObject const& object) const
{
    return (object.m_flags & m_mask) == 0;
}

bool IterationConditionCharacterFlag::IsRespected(GameObject const& object) const
{
    // IsCharacter comes first, so the character flags are read from characters only.
    return object.IsCharacter() && (static_cast<std::uint32_t>(object.GetCharacterFlags()) & m_mask) != 0;
}

bool IterationConditionIsCharacter::IsRespected(GameObject const& object) const
{
    return object.IsCharacter();
}

bool IterationConditionFaction::IsRespected(GameObject const& object) const
{
    return object.IsCharacter() && object.GetFaction() == m_faction;
}

bool IterationConditionIsNotNeutral::IsRespected(GameObject const& object) const
{
    return !object.IsCharacter() || object.GetFaction() != GameObject::kNeutralFaction;
}

bool IterationConditionNotIsHuman::IsRespected(GameObject const& object) const
{
    return !object.IsCharacter() || !object.IsHuman();
}

bool IterationConditionOwner::IsRespected(GameObject const& object) const
{
    // A null m_owner matches objects that lack an instigator or an owner.
    return object.m_instigator == m_owner || object.GetOwner() == m_owner;
}

bool IterationConditionComposite::Add(IterationCondition const* condition)
{
    if (m_count >= kMaxConditions)
        return false;
    // Just the pointer is kept: the sub-filter must not be null and must outlive this composite.
    m_conditions[m_count++] = condition;
    return true;
}

bool IterationConditionAnd::IsRespected(GameObject const& object) const
{
    for (int i = 0; i < m_count; ++i)
        if (!m_conditions[i]->IsRespected(object))
            return false;
    return true;
}

bool IterationConditionOr::IsRespected(GameObject const& object) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_conditions[i]->IsRespected(object))
            return true;
    return false;
}
