#pragma once
// A process-wide table keyed by names compared without regard to ASCII case, in system
// storage (it outlives the player's allocator). Lookups take a view and allocate nothing; the
// stored key keeps the case of its first use.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vecta {

struct CaseFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const
    {
        std::size_t h = 1469598103934665603ull;
        for (char c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= 'A' && u <= 'Z')
                u = static_cast<unsigned char>(u + 32);
            h = (h ^ u) * 1099511628211ull;
        }
        return h;
    }
};

struct CaseFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z')
                x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = static_cast<unsigned char>(y + 32);
            if (x != y)
                return false;
        }
        return true;
    }
};

template <class T>
using CaseFoldedMap = std::unordered_map<std::string, T, CaseFoldedHash, CaseFoldedEqual>;

} // namespace vecta
