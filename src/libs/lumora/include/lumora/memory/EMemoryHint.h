#pragma once
// The hint every engine allocation carries. It does not influence where memory comes from.

namespace lumora::memory {

enum E_MEMORY_HINT : int {
    EMH_DEFAULT = 0,
};

} // namespace lumora::memory
