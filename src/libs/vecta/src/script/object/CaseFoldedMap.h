#pragma once
// A process-wide table keyed by names compared without regard to ASCII case, in system
// storage (it outlives the player's allocator). Lookups take a view and allocate nothing; the
// stored key keeps the case of its first use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vecta/core/String.h"

namespace vecta {

// The hash is the one String caches (case-folded, 24 bits), so a lookup by a String key that
// was hashed before costs no pass over its text.
struct CaseFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const
    {
        std::uint32_t h = 5381;
        for (std::size_t i = s.size(); i-- > 0;)
            h = (h * 33u) ^ fold(static_cast<unsigned char>(s[i]));
        return h & 0x00FFFFFFu;
    }
    std::size_t operator()(String const& s) const { return static_cast<std::uint32_t>(s.getHash()) & 0x00FFFFFFu; }

    static unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
};

struct CaseFoldedEqual {
    using is_transparent = void;
    static std::string_view view(String const& s) { return std::string_view(s.c_str(), static_cast<std::size_t>(s.length())); }
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (CaseFoldedHash::fold(static_cast<unsigned char>(a[i])) != CaseFoldedHash::fold(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }
    bool operator()(String const& a, std::string_view b) const { return (*this)(view(a), b); }
    bool operator()(std::string_view a, String const& b) const { return (*this)(a, view(b)); }
};

template <class T>
using CaseFoldedMap = std::unordered_map<std::string, T, CaseFoldedHash, CaseFoldedEqual>;

} // namespace vecta
