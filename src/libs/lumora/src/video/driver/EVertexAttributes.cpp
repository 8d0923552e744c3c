/*
 * Holds the name, default format and size tables for vertex attributes, and maps a shader's input
 * name to an attribute. The lookup drops a prefix up to the first dot, lower-cases the rest in a
 * scratch array and searches a dictionary of known spellings that is built once, on first use.
 * Input that cannot be matched or processed gives EVA_NONE.
 */
#include "lumora/video/driver/EVertexAttributes.h"

#include "lumora/core/CProcessBufferHeap.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumora::video {

const char* const* getStringsInternal(E_VERTEX_ATTRIBUTE*)
{
    // The order here is the same as in the Defaults table below: position, 16 texture coordinates,
    // normal, two colors, four tangents, four binormals, then skin weights and indices, 30 in
    // total. A change to one table needs the same change in the other.
    static const char* const names[] = {
        "Position",    "TexCoord0",   "TexCoord1",   "TexCoord2",   "TexCoord3",  "TexCoord4",   "TexCoord5",
        "TexCoord6",   "TexCoord7",   "TexCoord8",   "TexCoord9",   "TexCoord10", "TexCoord11",  "TexCoord12",
        "TexCoord13",  "TexCoord14",  "TexCoord15",  "Normal",      "Color0",     "Color1",      "Tangent0",
        "Tangent1",    "Tangent2",    "Tangent3",    "Binormal0",   "Binormal1",  "Binormal2",   "Binormal3",
        "SkinWeights", "SkinIndices", nullptr};
    return names;
}

const char* const* getStringsInternal(E_VERTEX_ATTRIBUTE_VALUE_TYPE*)
{
    static const char* const names[] = {"Byte", "Unsigned Byte", "Short", "Unsigned Short", "Int", "Unsigned Int",
                                        "Float", nullptr};
    return names;
}

namespace detail {

namespace {
constexpr SVertexAttributeTypeInspection::SDefault Float2{EVAVT_FLOAT, 2};
constexpr SVertexAttributeTypeInspection::SDefault Float3{EVAVT_FLOAT, 3};
constexpr SVertexAttributeTypeInspection::SDefault UByte4{EVAVT_UBYTE, 4};
} // namespace

// Rows are positional, so inserting one shifts the defaults of the attributes after it. A row
// gives a value type and a component count.
const SVertexAttributeTypeInspection::SDefault SVertexAttributeTypeInspection::Defaults[EVA_COUNT] = {
    Float3,                                                                 // Position
    Float2, Float2, Float2, Float2, Float2, Float2, Float2, Float2,         // TexCoord0-7
    Float2, Float2, Float2, Float2, Float2, Float2, Float2, Float2,         // TexCoord8-15
    Float3,                                                                 // Normal
    UByte4, UByte4,                                                         // Color0, Color1
    Float3, Float3, Float3, Float3,                                         // Tangent0-3
    Float3, Float3, Float3, Float3,                                         // Binormal0-3
    {EVAVT_FLOAT, 4},                                                       // SkinWeights
    UByte4,                                                                 // SkinIndices
};

// Bytes per component, in the order of the value type names above. A Float3 default therefore
// takes 3 * 4 = 12 bytes and a UByte4 default 4 * 1 = 4.
const std::uint8_t SVertexAttributeTypeInspection::ValueTypeSize[EVAVT_COUNT] = {1, 1, 2, 2, 4, 4, 4};

} // namespace detail

namespace {

using Dictionary = std::map<std::string, E_VERTEX_ATTRIBUTE, std::less<>>;

// Keys must be lower case, since the lookup lower-cases the name before searching. A repeated key
// would keep its first attribute, because emplace does not overwrite.
Dictionary makeDictionary()
{
    Dictionary d;
    for (const char* n : {"vertex", "pos", "position", "vertices"})
        d.emplace(n, EVA_POSITION);
    for (const char* n : {"normal", "normals"})
        d.emplace(n, EVA_NORMAL);
    for (const char* n : {"tangent", "tangents", "tangent0"})
        d.emplace(n, EVA_TANGENT0);
    d.emplace("tangent1", EVA_TANGENT1);
    d.emplace("tangent2", EVA_TANGENT2);
    d.emplace("tangent3", EVA_TANGENT3);
    for (const char* n : {"binormal", "binormals", "binormal0"})
        d.emplace(n, EVA_BINORMAL0);
    d.emplace("binormal1", EVA_BINORMAL1);
    d.emplace("binormal2", EVA_BINORMAL2);
    d.emplace("binormal3", EVA_BINORMAL3);
    for (const char* n : {"diffuse", "color", "color0"})
        d.emplace(n, EVA_COLOR0);
    for (const char* n : {"color1", "secondarycolor", "alternatecolor"})
        d.emplace(n, EVA_COLOR1);
    for (const char* n : {"coord", "coord0", "texcoord", "texcoord0"})
        d.emplace(n, EVA_TEXCOORD0);
    // Relies on the enumerators EVA_TEXCOORD0 to EVA_TEXCOORD0 + 7 being consecutive: k = 3 maps
    // both "coord3" and "texcoord3" to EVA_TEXCOORD0 + 3.
    for (int k = 1; k <= 7; ++k) {
        const auto a = static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + k);
        d.emplace("coord" + std::to_string(k), a);
        d.emplace("texcoord" + std::to_string(k), a);
    }
    for (const char* n : {"skinweights", "skinweight"})
        d.emplace(n, EVA_SKIN_WEIGHTS);
    for (const char* n : {"skinindices", "skinindex"})
        d.emplace(n, EVA_SKIN_INDICES);
    return d;
}

// Keeps the scratch heap's overflow to the general heap on for a scope.
class SScopedHeapExcess {
public:
    // The earlier setting is read before it is overwritten, so nested scopes put back what they
    // found rather than simply switching the overflow off.
    SScopedHeapExcess() : Was(core::isProcessBufferHeapExcessEnabled()) { core::setProcessBufferHeapExcessEnabled(true); }
    ~SScopedHeapExcess() { core::setProcessBufferHeapExcessEnabled(Was); }
    SScopedHeapExcess(const SScopedHeapExcess&) = delete;
    SScopedHeapExcess& operator=(const SScopedHeapExcess&) = delete;

private:
    bool Was;
};

} // namespace

E_VERTEX_ATTRIBUTE guessShaderVertexAttribute(const char* name)
{
    if (name == nullptr)
        return EVA_NONE;
    // Cuts at the first dot only: "In.Position" becomes "Position", while "a.b.normal" becomes
    // "b.normal" and matches nothing.
    if (const char* dot = std::strchr(name, '.'))
        name = dot + 1;
    const std::size_t length = std::strlen(name);
    // Keeps length + 1 within the range of int, which the array size and the index casts below
    // depend on.
    if (length > 0x7FFFFFF0u)
        return EVA_NONE;

    // Declared before the array so that it is destroyed after it; the overflow setting stays on
    // for both the allocation and the release.
    SScopedHeapExcess excess;
    core::SScopedProcessArray<char> lower(static_cast<int>(length + 1));
    if (lower.get() == nullptr)
        return EVA_NONE;
    // The cast to unsigned char matters because std::tolower has undefined behavior for negative
    // values other than EOF. No terminator is written, so the search below has to pass the length.
    for (std::size_t i = 0; i < length; ++i)
        lower[static_cast<int>(i)] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));

    // The transparent comparator std::less<> lets the view be searched directly, without building
    // a std::string for every call.
    static const Dictionary dictionary = makeDictionary();
    const auto it = dictionary.find(std::string_view(lower.get(), length));
    return it != dictionary.end() ? it->second : EVA_NONE;
}

} // namespace lumora::video
