#pragma once
// Display names of an enumeration: getStrings<E>() answers the null-terminated table that the
// overload getStringsInternal(E*) of E's own namespace returns (found by argument-dependent
// look-up; the pointer only selects the overload). Attribute writers and readers use these
// tables as the literals of enumeration attributes.

namespace lumora::core {

template <class E>
inline const char* const* getStrings()
{
    return getStringsInternal(static_cast<E*>(nullptr));
}

} // namespace lumora::core
