#pragma once
// The stored form of an on-demand pointer: where a block of the file's tail lies. The use
// count and the loaded data are run-time state kept by res::File, never written here.
//
// A block is R u32 entries followed by the data (Size bytes, a multiple of 4). Entry i names
// the slot at data offset 4i + e_i - 4R; a slot holds a value relative to its own position.
#include <cstddef>
#include <cstdint>

namespace lumora::res {

struct SOnDemandPointer {
    std::uint32_t RuntimeUseCount;
    std::uint32_t RelocationCount; // R
    std::uint32_t Offset;          // file offset of the block (its entries)
    std::uint32_t Size;            // bytes of data
    std::uint32_t RuntimeData;
};
static_assert(sizeof(SOnDemandPointer) == 20);

// The pointer as its users name it: the type says what the block's data starts with.
template <class T>
struct onDemandPointer : SOnDemandPointer {};

} // namespace lumora::res
