#pragma once
// Display names of an enumeration: getStrings<E>() answers the null-terminated table that the
// overload getStringsInternal(E*) of E's own namespace returns (found by argument-dependent
// look-up; the pointer only selects the overload). Attribute writers and readers use these
// tables as the literals of enumeration attributes.
#include <cstddef>
#include <type_traits>

namespace lumora::core {

template <class E>
inline const char* const* getStrings()
{
    return getStringsInternal(static_cast<E*>(nullptr));
}

// Name of one value for messages: the table entry, or "unknown" for a value the table does not reach
// (such as the "none" value after the last name, or anything out of range).
template <class E>
const char* getString(E value)
{
    static_assert(std::is_enum_v<E>);
    using U = std::underlying_type_t<E>;
    const auto v = static_cast<U>(value);
    if constexpr (std::is_signed_v<U>) {
        if (v < 0)
            return "unknown";
    }
    const char* const* names = getStrings<E>();
    for (std::size_t i = 0; names != nullptr && names[i] != nullptr; ++i)
        if (i == static_cast<std::size_t>(v))
            return names[i];
    return "unknown";
}

} // namespace lumora::core
