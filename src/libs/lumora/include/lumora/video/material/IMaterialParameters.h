/*
 * Finds a parameter's definition through the holder, turns its byte offset and an element index
 * into an address, and reads or writes the element there. Single-element setters compare before
 * storing and mark the holder dirty only on a difference; the array setters mark it dirty without
 * comparing. The Cvt forms first convert between the caller's C++ type and the stored value type
 * where a bit table allows it. The run-time typed forms pick the C++ type by a switch and then
 * call the typed ones. Copying, clearing and freeing a block go through the grab, init and drop
 * walks, which treat pointer elements apart from plain bytes.
 */
#pragma once
// Typed reading and writing, by 16-bit parameter id, of a holder's parameter block: one byte
// block holding every parameter's elements at the offset its definition gives (element i at
// offset + i times the value type's element size). Materials, renderer defaults and the
// driver's global parameters use it as a base, naming themselves as Holder.
//
// The holder supplies the hooks
//   const SShaderParameterDef* getParameterDef(unsigned short id) const   (null: no parameter)
//   unsigned char* getParameterBlock() const
//   void setDirty()                 (a stored value changed)
//   template <class F> void forEachParameterId(F&& f) const   (the walks' order)
//
// What the block owns: one pooled matrix cell per 4x4 element that is not the identity (a null
// element reads as the identity), one reference per non-null texture or light element. A raw
// byte copy of a block is followed by grabParameters(); dropParameters() comes before the
// block is freed or overwritten.
//
// Offsets are not aligned (a global block may put an int right after a byte), so every element
// is read and written through memcpy. Every failed look-up (no definition, a value type the
// operation does not accept, an index out of range) answers false and changes nothing.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/getStrings.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/shader/EShaderParameterTypes.h"
#include "lumora/video/texture/ITexture.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/image/SColorf.h"
#include "lumora/video/shader/SShaderParameterDef.h"
#include "vnf/base/Saturate.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace lumora::video::detail {

using TexturePtr = boost::intrusive_ptr<ITexture>;
using LightPtr = boost::intrusive_ptr<CLight>;
using Matrix = core::CMatrix4<float>;

// The value type a C++ type is stored as (textures: ESPVT_SAMPLER2D stands for every sampler).
template <class T>
struct SParameterValueType {
    // A type without a specialisation below keeps this value and so fails the ParameterValue
    // concept. The 4x4 matrix is such a type: calls with a Matrix therefore skip the templates and
    // land in the separate matrix overloads, which manage cells.
    static constexpr unsigned value = ESPVT_NONE;
};
// The macro ends without a semicolon, so each use supplies the one that closes the struct. It is
// undefined again after the list, which keeps the name out of the files that include this header.
#define LUMORA_PARAMETER_VALUE_TYPE(T, V)            \
    template <>                                      \
    struct SParameterValueType<T> {                  \
        static constexpr unsigned value = V;         \
    }
LUMORA_PARAMETER_VALUE_TYPE(int, ESPVT_INT);
LUMORA_PARAMETER_VALUE_TYPE(core::vector2d<int>, ESPVT_INT2);
LUMORA_PARAMETER_VALUE_TYPE(core::vector3d<int>, ESPVT_INT3);
LUMORA_PARAMETER_VALUE_TYPE(core::vector4d<int>, ESPVT_INT4);
LUMORA_PARAMETER_VALUE_TYPE(float, ESPVT_FLOAT);
LUMORA_PARAMETER_VALUE_TYPE(core::vector2d<float>, ESPVT_FLOAT2);
LUMORA_PARAMETER_VALUE_TYPE(core::vector3d<float>, ESPVT_FLOAT3);
LUMORA_PARAMETER_VALUE_TYPE(core::vector4d<float>, ESPVT_FLOAT4);
LUMORA_PARAMETER_VALUE_TYPE(SColor, ESPVT_COLOR);
LUMORA_PARAMETER_VALUE_TYPE(SColorf, ESPVT_COLORF);
// The sampler look-ups do not compare against this value. They accept each sampler value type, and
// the setters leave the exact match to textureFits().
LUMORA_PARAMETER_VALUE_TYPE(TexturePtr, ESPVT_SAMPLER2D);
LUMORA_PARAMETER_VALUE_TYPE(LightPtr, ESPVT_LIGHT);
#undef LUMORA_PARAMETER_VALUE_TYPE

template <class T>
struct SIsValidSetMaterialParamaterOverload
    : std::bool_constant<SParameterValueType<T>::value != ESPVT_NONE> {
};

// Scalars that setParameterElement() can address inside a larger value. This is a separate list
// from the whole-value types: unsigned char is in it although no parameter can be set as a whole
// from one.
template <class T>
struct SIsValidSetMaterialParameterElementOverload
    : std::bool_constant<std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, unsigned char>> {
};

template <class T>
concept ParameterValue = SIsValidSetMaterialParamaterOverload<T>::value;
// Types whose bytes are the complete value. Texture and light pointers are left out because
// copying their bytes would bypass the reference count, so the converting functions send them to
// the exact forms instead.
template <class T>
concept PlainParameterValue = ParameterValue<T> && !std::is_same_v<T, TexturePtr> && !std::is_same_v<T, LightPtr>;
template <class T>
concept ParameterElement = SIsValidSetMaterialParameterElementOverload<T>::value;

// The array setters copy runs of sizeof(T) bytes and the comparisons step through floats four
// bytes at a time. Padding inside one of these types would break both, so a change of layout has
// to stop the build here.
static_assert(sizeof(core::vector3d<int>) == 12 && sizeof(core::vector4d<float>) == 16 && sizeof(SColorf) == 16 &&
              sizeof(SColor) == 4, "plain values are their scalars");

// For plain values and raw pointers. A counted pointer must not be loaded this way, since its
// bytes would arrive without a reference of their own; loadPointer() followed by a counted
// constructor is the path for those.
template <class T>
inline T loadValue(const unsigned char* p)
{
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof v);
    return v;
}

// The number of bytes written follows from the deduced T, not from the parameter's value type. The
// caller has to pass a value of exactly the stored type, or the neighbouring element is
// overwritten or part of this one keeps its old bytes.
template <class T>
inline void storeValue(unsigned char* p, const T& v)
{
    std::memcpy(p, static_cast<const void*>(&v), sizeof v);
}

inline unsigned elementSize(unsigned valueType)
{
    // A value type outside the table has size 0, which the attribute walks use to skip its
    // elements. Matrices, samplers and lights are stored as pointers, and several loops step over
    // them by the size of a pointer, so the table's entries for them must agree with that.
    return valueType < ESPVT_COUNT ? SShaderParameterTypeInspection::ValueTypeSize[valueType] : 0u;
}

// A texture fits the sampler whose value type is its texture type + 12.
inline bool textureFits(const ITexture* texture, unsigned valueType)
{
    // Null fits whichever sampler it is offered to, so a sampler can be emptied regardless of its
    // kind. With a texture, a type of 1 gives 12 + 1 = 13 and fits a parameter of value type 13
    // and no other.
    return texture == nullptr ? isSamplerValueType(valueType)
                              : static_cast<unsigned>(texture->getType()) + ESPVT_SAMPLER1D == valueType;
}

// Whether a new element (bytes of the stored type) differs from the stored one: floats by
// inequality (NaN always differs), colorf within 1e-6, everything else bit for bit.
inline bool valuesDiffer(unsigned valueType, const unsigned char* fresh, const unsigned char* stored)
{
    switch (valueType) {
    case ESPVT_FLOAT:
    case ESPVT_FLOAT2:
    case ESPVT_FLOAT3:
    case ESPVT_FLOAT4:
    case ESPVT_FLOAT2X2:
    case ESPVT_FLOAT3X3:
        // Comparing as floats makes +0 and -0 equal, so replacing one by the other does not count
        // as a change, although the bytes differ.
        for (unsigned i = 0; i < SShaderParameterTypeInspection::ValueTypeArraySize[valueType]; ++i)
            if (loadValue<float>(fresh + 4 * i) != loadValue<float>(stored + 4 * i))
                return true;
        return false;
    case ESPVT_COLORF:
        for (unsigned i = 0; i < 4; ++i) {
            const float n = loadValue<float>(fresh + 4 * i);
            const float s = loadValue<float>(stored + 4 * i);
            // Written as a negated range test so that NaN, which fails both comparisons, counts as
            // a difference. A stored 0.5 and a new 0.5000005 lie within the tolerance and count as
            // equal.
            if (!(n <= s + 1e-6f && n >= s - 1e-6f))
                return true;
        }
        return false;
    default:
        return std::memcmp(fresh, stored, elementSize(valueType)) != 0;
    }
}

// The colour family goes through four floats.
inline void colorToFloats(SColor c, float out[4])
{
    // Channel k is byte k of the packed value, lowest byte first. For 0xFF000080 the first float
    // is 128/255, about 0.502, the next two are 0 and the last is 1.
    const std::uint32_t packed = c.color;
    for (unsigned k = 0; k < 4; ++k)
        out[k] = static_cast<float>((packed >> (8 * k)) & 0xFFu) * (1.0f / 255.0f);
}

inline SColor floatsToColor(const float in[4])
{
    std::uint32_t packed = 0;
    for (unsigned k = 0; k < 4; ++k) {
        // Saturating: a negative product or NaN gives 0, so 1.5 gives 382 & 0xFF = 126.
        const std::uint32_t v = vnf::SaturateCast<std::uint32_t>(in[k] * 255.0f);
        // The mask confines a channel to its own byte, so an overlarge one cannot spill into the
        // next: 2.0 gives 510, which is stored as 254. The shift uses the same byte order as
        // colorToFloats().
        packed |= (v & 0xFFu) << (8 * k);
    }
    return SColor(packed);
}

// Converts a value of T into the bytes of stored type s (s accepts T's conversions).
template <class T>
inline void convertToStored(unsigned s, const T& value, unsigned char* out)
{
    // The caller must already have checked the conversion table, because the branches below do
    // not: an int is written as a float for whatever other type s names. The buffer needs 16
    // bytes, the size of four floats. An int 7 into a float parameter becomes 7.0f; an int beyond
    // 2^24 may lose its low bits on the way.
    constexpr unsigned t = SParameterValueType<T>::value;
    if (s == t) {
        storeValue(out, value);
    } else if constexpr (std::is_same_v<T, int>) {
        storeValue(out, static_cast<float>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        storeValue(out, vnf::SaturateCast<std::int32_t>(value));
    } else if constexpr (std::is_same_v<T, core::vector4d<float>> || std::is_same_v<T, SColorf> ||
                         std::is_same_v<T, SColor>) {
        // A float vector, a float colour and a packed colour meet in this array of four floats.
        // Between the first two the floats pass through unchanged; a packed colour on either side
        // adds the scaling by 255.
        float f[4];
        if constexpr (std::is_same_v<T, SColor>)
            colorToFloats(value, f);
        else
            std::memcpy(f, static_cast<const void*>(&value), sizeof f);
        if (s == ESPVT_COLOR)
            storeValue(out, floatsToColor(f));
        else
            std::memcpy(out, f, sizeof f);
    }
}

// Converts the bytes of stored type s into a value of T.
template <class T>
inline void convertFromStored(unsigned s, const unsigned char* in, T& out)
{
    // The mirror of convertToStored(), with the same precondition. If s has no conversion to T,
    // out may be left as it was or be filled from misread bytes, so the table check belongs before
    // the call.
    constexpr unsigned t = SParameterValueType<T>::value;
    if (s == t) {
        out = loadValue<T>(in);
    } else if constexpr (std::is_same_v<T, int>) {
        out = vnf::SaturateCast<std::int32_t>(loadValue<float>(in));
    } else if constexpr (std::is_same_v<T, float>) {
        out = static_cast<float>(loadValue<std::int32_t>(in));
    } else if constexpr (std::is_same_v<T, core::vector4d<float>> || std::is_same_v<T, SColorf> ||
                         std::is_same_v<T, SColor>) {
        float f[4];
        if (s == ESPVT_COLOR)
            colorToFloats(loadValue<SColor>(in), f);
        else
            std::memcpy(f, in, sizeof f);
        if constexpr (std::is_same_v<T, SColor>)
            out = floatsToColor(f);
        else
            std::memcpy(static_cast<void*>(&out), f, sizeof f);
    }
}

template <class P>
inline P* loadPointer(const unsigned char* p)
{
    return loadValue<P*>(p);
}

// Stores a counted pointer in an element: the new one is grabbed, the old one released.
template <class P>
inline void assignCounted(unsigned char* element, P* fresh)
{
    // The order matters. Grabbing the new object before releasing the old one keeps it alive when
    // both are the same object and this element holds the last reference. Storing before the
    // release means that the element no longer points to the old object when that object may be
    // destroyed.
    P* old = loadPointer<P>(element);
    if (fresh != nullptr)
        intrusive_ptr_add_ref(fresh);
    storeValue<P*>(element, fresh);
    if (old != nullptr)
        intrusive_ptr_release(old);
}

// Stores a matrix: the identity leaves (or makes) the element null, anything else lives in a
// pooled cell.
inline void assignMatrix(unsigned char* element, const Matrix& m)
{
    Matrix* cell = loadPointer<Matrix>(element);
    // The decision rests on the matrix's own identity flag, not on its sixteen numbers. A matrix
    // that equals the identity but does not carry the flag gets a cell and still reads back
    // correctly.
    if (m.getDefinitelyIdentityMatrix()) {
        if (cell != nullptr) {
            // The element is cleared before the cell is freed, so it does not hold a dangling
            // pointer at any point.
            storeValue<Matrix*>(element, nullptr);
            delete cell;
        }
        return;
    }
    // An existing cell is overwritten in place, so setting a changing matrix again and again
    // allocates once. This relies on each block having cells of its own, which grabParameters()
    // establishes after a copy.
    if (cell != nullptr)
        *cell = m;
    else
        storeValue<Matrix*>(element, new Matrix(m));
}

inline const Matrix& readMatrix(const unsigned char* element)
{
    // The result refers either to the element's cell or to the shared constant. It must not be
    // kept across a later write to the element, which may free the cell.
    const Matrix* cell = loadPointer<Matrix>(element);
    return cell != nullptr ? *cell : core::IdentityMatrix;
}

// Assigns a run of textures to a sampler parameter. A texture of another sampler type leaves
// its element as it was and is logged; null empties the element.
void setArrayParameter(const SShaderParameterDef& definition, unsigned char* elements, const TexturePtr* values,
                       int stride);

// The stride counts bytes, not elements, so values can be picked out of an array of larger
// structures: with a stride of 32, element 2 lies 64 bytes after the first. The address must hold
// a real, suitably aligned T, because a reference to it is returned.
template <class T>
inline const T& callerElement(const T* values, std::size_t i, std::size_t stride)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(values) + i * stride);
}

template <class T>
inline T& callerElement(T* values, std::size_t i, std::size_t stride)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(values) + i * stride);
}

// Holder must itself derive from this template with itself as the argument, because holder() casts
// down without a check. Base is placed underneath, so the holder gets both through one inheritance
// chain. The template has no data members; the block and the definitions are reached through the
// holder.
template <class Holder, class Base>
class IMaterialParameters : public Base {
public:
    // ---- one element ----

    template <ParameterValue T>
    bool setParameter(unsigned short id, std::uint32_t index, const T& value)
    {
        if constexpr (std::is_same_v<T, TexturePtr>) {
            const SShaderParameterDef* def = lookUpSampler(id, index);
            // A texture of the wrong kind is refused as a whole here, with false and nothing
            // changed. The array form differs: it skips the one element and still answers true.
            if (def == nullptr || !textureFits(value.get(), def->valueType))
                return false;
            return assignCountedElement(elementAt(*def, index), value.get());
        } else if constexpr (std::is_same_v<T, LightPtr>) {
            const SShaderParameterDef* def = lookUp(id, ESPVT_LIGHT, index);
            if (def == nullptr)
                return false;
            return assignCountedElement(elementAt(*def, index), value.get());
        } else {
            const SShaderParameterDef* def = lookUp(id, SParameterValueType<T>::value, index);
            if (def == nullptr)
                return false;
            // The value is first brought into the byte form of the stored element, since
            // valuesDiffer() compares bytes of the stored type. The result is true even when the
            // new value equals the old one; only the dirty mark depends on a difference.
            unsigned char fresh[sizeof(T)] = {};
            storeValue(fresh, value);
            writeElement(def->valueType, elementAt(*def, index), fresh);
            return true;
        }
    }

    template <ParameterValue T>
    bool getParameter(unsigned short id, std::uint32_t index, T& out) const
    {
        // On failure out keeps what it held, so a caller may fill in a default beforehand.
        if constexpr (std::is_same_v<T, TexturePtr>) {
            const SShaderParameterDef* def = lookUpSampler(id, index);
            if (def == nullptr)
                return false;
            // Building a counted pointer from the raw one takes a reference for the caller, so the
            // texture outlives a later change of the parameter. Whatever out held before is
            // released by the assignment.
            out = TexturePtr(loadPointer<ITexture>(elementAt(*def, index)));
        } else if constexpr (std::is_same_v<T, LightPtr>) {
            const SShaderParameterDef* def = lookUp(id, ESPVT_LIGHT, index);
            if (def == nullptr)
                return false;
            out = LightPtr(loadPointer<CLight>(elementAt(*def, index)));
        } else {
            const SShaderParameterDef* def = lookUp(id, SParameterValueType<T>::value, index);
            if (def == nullptr)
                return false;
            out = loadValue<T>(elementAt(*def, index));
        }
        return true;
    }

    template <ParameterValue T>
    bool setParameterCvt(unsigned short id, std::uint32_t index, const T& value)
    {
        if constexpr (!PlainParameterValue<T>) {
            return setParameter(id, index, value);
        } else {
            // The look-up passes for each stored type whose table row allows T, not just for T
            // itself. setParameterAt() then tests the same table bit again, since it can also be
            // called on its own.
            const SShaderParameterDef* def = lookUpConvertible(id, SParameterValueType<T>::value, index);
            if (def == nullptr)
                return false;
            return setParameterAt(elementAt(*def, index), def->valueType, value);
        }
    }

    template <ParameterValue T>
    bool getParameterCvt(unsigned short id, std::uint32_t index, T& out) const
    {
        if constexpr (!PlainParameterValue<T>) {
            return getParameter(id, index, out);
        } else {
            const SShaderParameterDef* def = lookUpConvertible(id, SParameterValueType<T>::value, index);
            if (def == nullptr)
                return false;
            return getParameterAt(elementAt(*def, index), def->valueType, out);
        }
    }

    // ---- every element; stride in bytes between the caller's elements, 0 for sizeof(T) ----

    template <ParameterValue T>
    bool setParameter(unsigned short id, const T* values, int stride)
    {
        if constexpr (std::is_same_v<T, TexturePtr>) {
            // No count is passed: values must provide as many elements as the definition's array
            // size. The index check is switched off because no single index is meant, so a
            // parameter with an array size of 0 passes and nothing is stored.
            const SShaderParameterDef* def = lookUpSampler(id, 0, false);
            if (def == nullptr)
                return false;
            holder().setDirty();
            setArrayParameter(*def, elementAt(*def, 0), values, stride);
            return true;
        } else {
            const SShaderParameterDef* def = lookUp(id, SParameterValueType<T>::value, 0, false);
            if (def == nullptr)
                return false;
            // Array setters mark the holder dirty without looking at the old values, so writing an
            // identical array also counts as a change. A caller that repeats the same data each
            // frame pays for that.
            holder().setDirty();
            const std::size_t step = strideOf<T>(stride);
            unsigned char* elements = elementAt(*def, 0);
            // Lights go one by one because each element's reference has to be taken and the
            // previous one given back; a block copy would do neither.
            if constexpr (std::is_same_v<T, LightPtr>) {
                for (std::size_t i = 0; i < def->arraySize; ++i)
                    assignCounted(elements + i * sizeof(CLight*), callerElement(values, i, step).get());
            } else if (step == sizeof(T)) {
                // Tightly packed input has the same layout as the block and goes over in one copy:
                // eight three-float vectors are 8 * 12 = 96 bytes. With another stride the loop
                // below copies element by element.
                std::memcpy(elements, static_cast<const void*>(values), std::size_t{def->arraySize} * sizeof(T));
            } else {
                for (std::size_t i = 0; i < def->arraySize; ++i)
                    std::memcpy(elements + i * sizeof(T),
                                reinterpret_cast<const unsigned char*>(values) + i * step, sizeof(T));
            }
            return true;
        }
    }

    template <ParameterValue T>
    bool getParameter(unsigned short id, T* out, int stride) const
    {
        const unsigned valueType = SParameterValueType<T>::value;
        // T decides between the two look-ups: textures accept each sampler kind, other types need
        // an exact match. As in the setter, out must have room for the definition's array size.
        const SShaderParameterDef* def = std::is_same_v<T, TexturePtr> ? lookUpSampler(id, 0, false)
                                                                       : lookUp(id, valueType, 0, false);
        if (def == nullptr)
            return false;
        const std::size_t step = strideOf<T>(stride);
        const unsigned char* elements = elementAt(*def, 0);
        const unsigned size = elementSize(def->valueType);
        for (std::size_t i = 0; i < def->arraySize; ++i) {
            if constexpr (std::is_same_v<T, TexturePtr>)
                callerElement(out, i, step) = TexturePtr(loadPointer<ITexture>(elements + i * size));
            else if constexpr (std::is_same_v<T, LightPtr>)
                callerElement(out, i, step) = LightPtr(loadPointer<CLight>(elements + i * size));
            else
                std::memcpy(reinterpret_cast<unsigned char*>(out) + i * step, elements + i * size, sizeof(T));
        }
        return true;
    }

    template <ParameterValue T>
    bool setParameterCvt(unsigned short id, const T* values, int stride)
    {
        if constexpr (!PlainParameterValue<T>) {
            return setParameter(id, values, stride);
        } else {
            const SShaderParameterDef* def = lookUpConvertible(id, SParameterValueType<T>::value, 0, false);
            if (def == nullptr)
                return false;
            // With equal types there is nothing to convert, and the plain form can use its single
            // block copy. Beyond this point the stored type differs from T.
            if (def->valueType == SParameterValueType<T>::value)
                return setParameter(id, values, stride);
            holder().setDirty();
            const std::size_t step = strideOf<T>(stride);
            unsigned char* elements = elementAt(*def, 0);
            const unsigned size = elementSize(def->valueType);
            for (std::size_t i = 0; i < def->arraySize; ++i) {
                // Sixteen bytes hold the largest converted element, four floats. Only the stored
                // size is copied on, so a packed colour made from four floats writes 4 bytes and
                // leaves the next element alone.
                unsigned char fresh[16];
                convertToStored(def->valueType, callerElement(values, i, step), fresh);
                std::memcpy(elements + i * size, fresh, size);
            }
            return true;
        }
    }

    template <ParameterValue T>
    bool getParameterCvt(unsigned short id, T* out, int stride) const
    {
        if constexpr (!PlainParameterValue<T>) {
            return getParameter(id, out, stride);
        } else {
            const SShaderParameterDef* def = lookUpConvertible(id, SParameterValueType<T>::value, 0, false);
            if (def == nullptr)
                return false;
            const std::size_t step = strideOf<T>(stride);
            const unsigned char* elements = elementAt(*def, 0);
            const unsigned size = elementSize(def->valueType);
            for (std::size_t i = 0; i < def->arraySize; ++i) {
                // The conversion goes through a local so that the caller's memory is touched by a
                // byte copy alone and needs no particular alignment.
                T value{};
                convertFromStored(def->valueType, elements + i * size, value);
                std::memcpy(reinterpret_cast<unsigned char*>(out) + i * step, static_cast<const void*>(&value),
                            sizeof(T));
            }
            return true;
        }
    }

    // ---- matrices (float4x4); the converting forms are the plain ones ----

    bool setParameter(unsigned short id, std::uint32_t index, const Matrix& m)
    {
        const SShaderParameterDef* def = lookUp(id, ESPVT_FLOAT4X4, index);
        if (def == nullptr)
            return false;
        // A matrix is not compared with the stored one, unlike plain values, so each successful
        // call marks the holder dirty even when the numbers are the same.
        holder().setDirty();
        assignMatrix(elementAt(*def, index), m);
        return true;
    }
    bool getParameter(unsigned short id, std::uint32_t index, Matrix& out) const
    {
        const SShaderParameterDef* def = lookUp(id, ESPVT_FLOAT4X4, index);
        if (def == nullptr)
            return false;
        out = readMatrix(elementAt(*def, index));
        return true;
    }
    bool setParameter(unsigned short id, const Matrix& m) { return setParameter(id, 0u, m); }
    bool getParameter(unsigned short id, Matrix& out) const { return getParameter(id, 0u, out); }
    bool setParameter(unsigned short id, const Matrix* values, int stride)
    {
        const SShaderParameterDef* def = lookUp(id, ESPVT_FLOAT4X4, 0, false);
        if (def == nullptr)
            return false;
        holder().setDirty();
        const std::size_t step = strideOf<Matrix>(stride);
        unsigned char* elements = elementAt(*def, 0);
        // Each element decides for itself whether it needs a cell. In an array of three where the
        // second matrix is flagged as identity, elements 0 and 2 own cells and element 1 is null.
        for (std::size_t i = 0; i < def->arraySize; ++i)
            assignMatrix(elements + i * sizeof(Matrix*), callerElement(values, i, step));
        return true;
    }
    bool getParameter(unsigned short id, Matrix* out, int stride) const
    {
        const SShaderParameterDef* def = lookUp(id, ESPVT_FLOAT4X4, 0, false);
        if (def == nullptr)
            return false;
        const std::size_t step = strideOf<Matrix>(stride);
        const unsigned char* elements = elementAt(*def, 0);
        for (std::size_t i = 0; i < def->arraySize; ++i)
            callerElement(out, i, step) = readMatrix(elements + i * sizeof(Matrix*));
        return true;
    }
    bool setParameterCvt(unsigned short id, std::uint32_t index, const Matrix& m) { return setParameter(id, index, m); }
    bool getParameterCvt(unsigned short id, std::uint32_t index, Matrix& out) const
    {
        return getParameter(id, index, out);
    }
    bool setParameterCvt(unsigned short id, const Matrix& m) { return setParameter(id, 0u, m); }
    bool getParameterCvt(unsigned short id, Matrix& out) const { return getParameter(id, 0u, out); }
    bool setParameterCvt(unsigned short id, const Matrix* values, int stride) { return setParameter(id, values, stride); }
    bool getParameterCvt(unsigned short id, Matrix* out, int stride) const { return getParameter(id, out, stride); }

    // ---- run-time typed: the value type names the C++ type behind the untyped pointer ----

    bool setParameter(unsigned short id, std::uint32_t index, E_SHADER_PARAMETER_VALUE_TYPE type, const void* value)
    {
        // The type describes what the pointer points to and must match it, since the cast cannot
        // be checked. For a sampler type that is a counted texture pointer, not a bare texture.
        // Dereferencing the typed pointer lets overload resolution choose between the template and
        // the matrix forms.
        return dispatch(type, [&](auto* typed) { return setParameter(id, index, *typed); }, value);
    }
    bool getParameter(unsigned short id, std::uint32_t index, E_SHADER_PARAMETER_VALUE_TYPE type, void* out) const
    {
        return dispatch(type, [&](auto* typed) { return getParameter(id, index, *typed); }, out);
    }
    // Here the type names the caller's value, not the stored one, which comes from the definition.
    // Passing int for a float parameter stores the converted float, where the form without Cvt
    // answers false.
    bool setParameterCvt(unsigned short id, std::uint32_t index, E_SHADER_PARAMETER_VALUE_TYPE type, const void* value)
    {
        return dispatch(type, [&](auto* typed) { return setParameterCvt(id, index, *typed); }, value);
    }
    bool getParameterCvt(unsigned short id, std::uint32_t index, E_SHADER_PARAMETER_VALUE_TYPE type, void* out) const
    {
        return dispatch(type, [&](auto* typed) { return getParameterCvt(id, index, *typed); }, out);
    }
    bool setParameter(unsigned short id, E_SHADER_PARAMETER_VALUE_TYPE type, const void* values, int stride)
    {
        return dispatch(type, [&](auto* typed) { return setParameter(id, typed, stride); }, values);
    }
    bool getParameter(unsigned short id, E_SHADER_PARAMETER_VALUE_TYPE type, void* out, int stride) const
    {
        return dispatch(type, [&](auto* typed) { return getParameter(id, typed, stride); }, out);
    }
    bool setParameterCvt(unsigned short id, E_SHADER_PARAMETER_VALUE_TYPE type, const void* values, int stride)
    {
        return dispatch(type, [&](auto* typed) { return setParameterCvt(id, typed, stride); }, values);
    }
    bool getParameterCvt(unsigned short id, E_SHADER_PARAMETER_VALUE_TYPE type, void* out, int stride) const
    {
        return dispatch(type, [&](auto* typed) { return getParameterCvt(id, typed, stride); }, out);
    }

    // ---- one scalar of one element: float, int or unsigned char by the stored base type ----

    template <ParameterElement T>
    bool setParameterElement(unsigned short id, std::uint32_t index, unsigned char element, T value)
    {
        // The usual look-ups do not apply, because one scalar type can address several value
        // types: a float may go into a float3 as well as into a matrix. The test below therefore
        // goes by base type and scalar count, after valueType has been checked as an index into
        // those tables.
        const SShaderParameterDef* def = holder().getParameterDef(id);
        if (def == nullptr || def->valueType >= ESPVT_COUNT)
            return false;
        const unsigned valueType = def->valueType;
        constexpr unsigned base = std::is_same_v<T, float> ? ESPVT_FLOAT
                                  : std::is_same_v<T, int> ? ESPVT_INT
                                                           : ESPVT_UBYTE;
        if (SShaderParameterTypeInspection::ValueTypeBaseType[valueType] != base ||
            element >= SShaderParameterTypeInspection::ValueTypeArraySize[valueType] || index >= def->arraySize)
            return false;
        unsigned char* p = elementAt(*def, index);
        if constexpr (std::is_same_v<T, float>) {
            if (valueType == ESPVT_FLOAT4X4) {
                Matrix* cell = loadPointer<Matrix>(p);
                // A null element stands for the shared identity constant, which must not be
                // written to. The element gets an identity cell of its own first, so the fifteen
                // other numbers keep the values they had when read.
                if (cell == nullptr) {
                    cell = new Matrix(core::IdentityMatrix);
                    storeValue<Matrix*>(p, cell);
                }
                // The flag has to go, since one of the numbers may now differ. If it stayed,
                // assignMatrix() would take a copy of this matrix for the identity and store null
                // instead of it.
                cell->setDefinitelyIdentityMatrix(false);
                if (cell->pointer()[element] != value)
                    holder().setDirty();
                cell->pointer()[element] = value;
                return true;
            }
        }
        // The scalars of a plain element lie next to each other: element 2 of a float3 starts 8
        // bytes after the element's address.
        unsigned char* scalar = p + std::size_t{element} * sizeof(T);
        if (loadValue<T>(scalar) != value)
            holder().setDirty();
        storeValue(scalar, value);
        return true;
    }

    // ---- conversion primitives: one element of stored type s from or into T ----

    template <PlainParameterValue T>
    bool setParameterAt(unsigned char* element, unsigned s, const T& value)
    {
        // Row s of the table belongs to the stored type and bit t of that row to the C++ type; a
        // clear bit means that no conversion exists. The range test must come first because s is
        // used as the row index. No definition is consulted, so the caller vouches that element
        // really holds a value of type s.
        if (s >= ESPVT_COUNT || ((SShaderParameterTypeInspection::Convertions[s] >> SParameterValueType<T>::value) & 1u) == 0)
            return false;
        unsigned char fresh[16] = {};
        convertToStored(s, value, fresh);
        writeElement(s, element, fresh);
        return true;
    }

    template <PlainParameterValue T>
    bool getParameterAt(const unsigned char* element, unsigned s, T& out) const
    {
        if (s >= ESPVT_COUNT || ((SShaderParameterTypeInspection::Convertions[s] >> SParameterValueType<T>::value) & 1u) == 0)
            return false;
        convertFromStored(s, element, out);
        return true;
    }

    // ---- ownership of the block ----

    // After a raw copy of the block: matrices get cells of their own, references are taken.
    void grabParameters()
    {
        // Right after a raw copy both blocks hold the same pointers but only the source owns them.
        // Call this exactly once per copy, while the source still holds its cells and references.
        // Skipping it would make two blocks free the same cell; a second call would leak cells and
        // references. Plain values need nothing.
        holder().forEachParameterId([this](unsigned short id) {
            const SShaderParameterDef* def = holder().getParameterDef(id);
            if (def == nullptr)
                return;
            unsigned char* elements = elementAt(*def, 0);
            const unsigned size = elementSize(def->valueType);
            for (std::size_t i = 0; i < def->arraySize; ++i) {
                unsigned char* p = elements + i * size;
                if (def->valueType == ESPVT_FLOAT4X4) {
                    if (const Matrix* cell = loadPointer<Matrix>(p))
                        storeValue<Matrix*>(p, new Matrix(*cell));
                } else if (isSamplerValueType(def->valueType)) {
                    if (ITexture* t = loadPointer<ITexture>(p))
                        intrusive_ptr_add_ref(t);
                } else if (def->valueType == ESPVT_LIGHT) {
                    if (CLight* l = loadPointer<CLight>(p))
                        intrusive_ptr_add_ref(l);
                }
            }
        });
    }

    // Gives back the parameter's matrix cells and references; its elements become null.
    void dropParameter(unsigned short id)
    {
        const SShaderParameterDef* def = holder().getParameterDef(id);
        if (def == nullptr)
            return;
        const unsigned valueType = def->valueType;
        // Plain values own nothing and keep their bytes. For the other kinds a repeated call is
        // harmless, because the first one leaves null and releasing null does nothing.
        if (valueType != ESPVT_FLOAT4X4 && !isSamplerValueType(valueType) && valueType != ESPVT_LIGHT)
            return;
        unsigned char* elements = elementAt(*def, 0);
        for (std::size_t i = 0; i < def->arraySize; ++i)
            releaseElement(valueType, elements + i * sizeof(void*));
    }

    void dropParameters()
    {
        holder().forEachParameterId([this](unsigned short id) { dropParameter(id); });
    }

    // Every element of every parameter takes its value type's identity value (float2x2 and
    // float3x3 stay as they are). Marks nothing dirty.
    void initParametersToIdentity()
    {
        // Pointer elements are released here, so the block must already hold valid pointers or
        // zeros; on fresh, uncleared memory stray bytes would be released as objects.
        holder().forEachParameterId([this](unsigned short id) {
            const SShaderParameterDef* def = holder().getParameterDef(id);
            if (def == nullptr || def->valueType >= ESPVT_COUNT)
                return;
            const unsigned valueType = def->valueType;
            const unsigned size = elementSize(valueType);
            unsigned char* elements = elementAt(*def, 0);
            for (std::size_t i = 0; i < def->arraySize; ++i) {
                unsigned char* p = elements + i * size;
                switch (valueType) {
                case ESPVT_FLOAT2X2:
                case ESPVT_FLOAT3X3:
                    break;
                case ESPVT_FLOAT4:
                case ESPVT_COLORF:
                    // Four-float values and both colour types start as ones, that is white with
                    // full alpha. The remaining plain types, including three-float vectors, take
                    // the zero fill in the default branch.
                    storeValue(p, core::vector4d<float>(1.0f, 1.0f, 1.0f, 1.0f));
                    break;
                case ESPVT_COLOR:
                    storeValue<std::uint32_t>(p, 0xFFFFFFFFu);
                    break;
                default:
                    // Pointer elements give up what they own before becoming null. For a matrix,
                    // null already reads as the identity, so no cell is needed.
                    if (valueType == ESPVT_FLOAT4X4 || isSamplerValueType(valueType) || valueType == ESPVT_LIGHT)
                        releaseElement(valueType, p);
                    else
                        std::memset(p, 0, size);
                    break;
                }
            }
        });
    }

    // ---- attributes: one group per parameter, named by the parameter ----

    void serializeAttributes(io::IAttributes* out) const
    {
        if (out == nullptr)
            return;
        holder().forEachParameterId([&](unsigned short id) {
            const SShaderParameterDef* def = holder().getParameterDef(id);
            if (def == nullptr)
                return;
            const char* name = def->name.c_str();
            out->push(name != nullptr ? name : "");
            // These three attributes take positions 0, 1 and 2 of the group, which is why
            // deserializeAttributes() looks for element i at position 3 + i. Adding, removing or
            // moving one here requires the same change there.
            out->addEnum("Type", static_cast<int>(def->type), core::getStrings<E_SHADER_PARAMETER_TYPE>(), true);
            out->addEnum("Value Type", static_cast<int>(def->valueType),
                         core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>(), true);
            out->addInt("Array Size", def->arraySize, true);
            const unsigned size = elementSize(def->valueType);
            const unsigned char* elements = elementAt(*def, 0);
            for (std::size_t i = 0; size != 0 && i < def->arraySize; ++i) {
                std::string elementName = "value";
                // A lone element is called "value"; the elements of an array are called "[0]",
                // "[1]" and so on. Reading goes by position, so these names do not affect it.
                if (def->arraySize != 1) {
                    elementName = "[";
                    elementName += std::to_string(i);
                    elementName += ']';
                }
                writeAttribute(out, elementName.c_str(), def->valueType, elements + i * size);
            }
            out->pop();
        });
    }

    // Element i is the attribute at position 3 + i of the parameter's group; elements the
    // group does not have keep their values.
    void deserializeAttributes(io::IAttributes* in)
    {
        if (in == nullptr)
            return;
        holder().forEachParameterId([&](unsigned short id) {
            const SShaderParameterDef* def = holder().getParameterDef(id);
            if (def == nullptr)
                return;
            const char* name = def->name.c_str();
            in->push(name != nullptr ? name : "");
            // The count bounds the loop, so a shorter group fills just the leading elements: with
            // an array size of 4 and 5 attributes, positions 3 and 4 go to elements 0 and 1. The
            // type, value type and array size in the group are not compared with the definition,
            // and setDirty() is not called.
            const int count = in->getAttributeCount();
            const unsigned size = elementSize(def->valueType);
            unsigned char* elements = elementAt(*def, 0);
            for (std::size_t i = 0; size != 0 && i < def->arraySize && 3 + static_cast<int>(i) < count; ++i)
                readAttribute(in, 3 + static_cast<int>(i), def->valueType, elements + i * size);
            in->pop();
        });
    }

protected:
    IMaterialParameters() = default;
    // The block is not released here. By the time this runs the holder part of the object is gone,
    // and with it the hooks that find the block, so the holder has to call dropParameters() in its
    // own destructor or earlier.
    ~IMaterialParameters() = default;

private:
    Holder& holder() { return *static_cast<Holder*>(this); }
    const Holder& holder() const { return *static_cast<const Holder*>(this); }

    unsigned char* elementAt(const SShaderParameterDef& def, std::uint32_t index) const
    {
        // The definition's index is a byte offset, not a position in a list. At offset 5, element
        // 2 of a three-float parameter starts at 5 + 2 * 12 = 29, which is why elements cannot be
        // accessed as aligned objects.
        return holder().getParameterBlock() + def.index + std::size_t{index} * elementSize(def.valueType);
    }

    const SShaderParameterDef* lookUp(unsigned short id, unsigned valueType, std::uint32_t index,
                                      bool checkIndex = true) const
    {
        // The stored type must match exactly; this is what makes the plain forms refuse an int for
        // a float parameter. The index test can be switched off for the array forms, whose loops
        // are bounded by the array size instead.
        const SShaderParameterDef* def = holder().getParameterDef(id);
        if (def == nullptr || def->valueType != valueType || (checkIndex && index >= def->arraySize))
            return nullptr;
        return def;
    }

    const SShaderParameterDef* lookUpSampler(unsigned short id, std::uint32_t index, bool checkIndex = true) const
    {
        const SShaderParameterDef* def = holder().getParameterDef(id);
        if (def == nullptr || !isSamplerValueType(def->valueType) || (checkIndex && index >= def->arraySize))
            return nullptr;
        return def;
    }

    const SShaderParameterDef* lookUpConvertible(unsigned short id, unsigned requested, std::uint32_t index,
                                                 bool checkIndex = true) const
    {
        // The range check on the stored type has to precede the table access, as the type is the
        // row index. The requested type selects the bit in that row.
        const SShaderParameterDef* def = holder().getParameterDef(id);
        if (def == nullptr || def->valueType >= ESPVT_COUNT ||
            ((SShaderParameterTypeInspection::Convertions[def->valueType] >> requested) & 1u) == 0 ||
            (checkIndex && index >= def->arraySize))
            return nullptr;
        return def;
    }

    template <class T>
    static std::size_t strideOf(int stride)
    {
        // Zero selects tightly packed elements. The stride is widened through unsigned, so a
        // negative one does not walk backwards but turns into a huge forward step; callers must
        // pass zero or more.
        return stride == 0 ? sizeof(T) : static_cast<std::size_t>(static_cast<unsigned>(stride));
    }

    // Compare, mark dirty on change, store.
    void writeElement(unsigned valueType, unsigned char* element, const unsigned char* fresh)
    {
        // The comparison has to run before the copy overwrites the old bytes. The copy happens
        // even without a difference, so a float colour that moves by less than the tolerance is
        // stored exactly but does not mark the holder dirty.
        if (valuesDiffer(valueType, fresh, element))
            holder().setDirty();
        std::memcpy(element, fresh, elementSize(valueType));
    }

    template <class P>
    bool assignCountedElement(unsigned char* element, P* fresh)
    {
        // Identity of the object decides, not its content: setting the same texture again is no
        // change, even if its pixels have been modified meanwhile.
        if (loadPointer<P>(element) != fresh)
            holder().setDirty();
        assignCounted(element, fresh);
        return true;
    }

    static void releaseElement(unsigned valueType, unsigned char* p)
    {
        // Whatever is neither a matrix nor a light is treated as a texture, so callers must filter
        // out plain types first; otherwise their bytes would be taken for a pointer. The matrix
        // branch clears the element before it frees the cell.
        if (valueType == ESPVT_FLOAT4X4) {
            Matrix* cell = loadPointer<Matrix>(p);
            storeValue<Matrix*>(p, nullptr);
            delete cell;
        } else if (valueType == ESPVT_LIGHT) {
            assignCounted<CLight>(p, nullptr);
        } else {
            assignCounted<ITexture>(p, nullptr);
        }
    }

    template <class F, class Ptr>
    static bool dispatch(E_SHADER_PARAMETER_VALUE_TYPE type, F&& f, Ptr pointer)
    {
        // The constness of the untyped pointer carries over to the typed one, so setters hand the
        // callback a pointer to const and getters a writable one. The tag passes T as an ordinary
        // argument, since the lambda cannot take it from the pointer.
        constexpr bool isConst = std::is_const_v<std::remove_pointer_t<Ptr>>;
        auto as = [&](auto tag) {
            using T = typename decltype(tag)::type;
            using Q = std::conditional_t<isConst, const T*, T*>;
            return f(static_cast<Q>(pointer));
        };
        switch (type) {
        case ESPVT_INT:
            return as(std::type_identity<int>{});
        case ESPVT_INT2:
            return as(std::type_identity<core::vector2d<int>>{});
        case ESPVT_INT3:
            return as(std::type_identity<core::vector3d<int>>{});
        case ESPVT_INT4:
            return as(std::type_identity<core::vector4d<int>>{});
        case ESPVT_FLOAT:
            return as(std::type_identity<float>{});
        case ESPVT_FLOAT2:
            return as(std::type_identity<core::vector2d<float>>{});
        case ESPVT_FLOAT3:
            return as(std::type_identity<core::vector3d<float>>{});
        case ESPVT_FLOAT4:
            return as(std::type_identity<core::vector4d<float>>{});
        case ESPVT_FLOAT4X4:
            return as(std::type_identity<Matrix>{});
        // The sampler kinds share one C++ type, so the kind given here is not checked further.
        // What counts is whether the texture itself fits the stored sampler.
        case ESPVT_SAMPLER1D:
        case ESPVT_SAMPLER2D:
        case ESPVT_SAMPLER3D:
        case ESPVT_SAMPLERCUBE:
        case ESPVT_SAMPLERRECT:
            return as(std::type_identity<TexturePtr>{});
        case ESPVT_COLOR:
            return as(std::type_identity<SColor>{});
        case ESPVT_COLORF:
            return as(std::type_identity<SColorf>{});
        case ESPVT_LIGHT:
            return as(std::type_identity<LightPtr>{});
        // Value types without a C++ counterpart in the list, such as float2x2 and float3x3, end
        // here and the operation answers false without calling f.
        default:
            return false;
        }
    }

    static void writeAttribute(io::IAttributes* out, const char* name, unsigned valueType, const unsigned char* p)
    {
        switch (valueType) {
        case ESPVT_INT:
            out->addInt(name, loadValue<int>(p), false);
            break;
        case ESPVT_INT2:
            out->addVector2di(name, loadValue<core::vector2d<int>>(p), false);
            break;
        case ESPVT_INT3:
            out->addVector3di(name, loadValue<core::vector3d<int>>(p), false);
            break;
        case ESPVT_INT4:
            out->addVector4di(name, loadValue<core::vector4d<int>>(p), false);
            break;
        case ESPVT_FLOAT:
            out->addFloat(name, loadValue<float>(p), false);
            break;
        case ESPVT_FLOAT2:
            out->addVector2d(name, loadValue<core::vector2d<float>>(p), false);
            break;
        case ESPVT_FLOAT3:
            out->addVector3d(name, loadValue<core::vector3d<float>>(p), false);
            break;
        case ESPVT_FLOAT4:
            out->addVector4d(name, loadValue<core::vector4d<float>>(p), false);
            break;
        case ESPVT_FLOAT4X4:
            // A null element is written as a full identity matrix, so the attributes do not show
            // whether the element had a cell.
            out->addMatrix(name, readMatrix(p), false);
            break;
        case ESPVT_SAMPLER1D:
        case ESPVT_SAMPLER2D:
        case ESPVT_SAMPLER3D:
        case ESPVT_SAMPLERCUBE:
        case ESPVT_SAMPLERRECT:
            out->addTexture(name, TexturePtr(loadPointer<ITexture>(p)), false);
            break;
        case ESPVT_COLOR:
            out->addColor(name, loadValue<SColor>(p), false);
            break;
        case ESPVT_COLORF:
            out->addColorf(name, loadValue<SColorf>(p), false);
            break;
        case ESPVT_LIGHT:
            out->addLight(name, LightPtr(loadPointer<CLight>(p)), false);
            break;
        default:
            break;
        }
    }

    static bool isNearIdentity(const Matrix& m)
    {
        if (m.getDefinitelyIdentityMatrix())
            return true;
        for (unsigned i = 0; i < 16; ++i) {
            const float v = m[i];
            // In a row of sixteen numbers the diagonal sits at 0, 5, 10 and 15, the multiples of
            // 5. There the distance from 1 is tested, elsewhere the distance from 0, so 1.0000005
            // on the diagonal passes. The negated test below makes NaN fail.
            const bool diagonal = i % 5 == 0;
            const float d = diagonal ? v - 1.0f : v;
            if (!(d <= 1e-6f && d >= -1e-6f))
                return false;
        }
        return true;
    }

    // The element must already hold a valid value, since the matrix, sampler and light cases
    // release what is there. In the plain cases the getter's return type determines how many bytes
    // are stored.
    static void readAttribute(io::IAttributes* in, int position, unsigned valueType, unsigned char* p)
    {
        switch (valueType) {
        case ESPVT_INT:
            storeValue(p, in->getInt(position));
            break;
        case ESPVT_INT2:
            storeValue(p, in->getVector2di(position));
            break;
        case ESPVT_INT3:
            storeValue(p, in->getVector3di(position));
            break;
        case ESPVT_INT4:
            storeValue(p, in->getVector4di(position));
            break;
        case ESPVT_FLOAT:
            storeValue(p, in->getFloat(position));
            break;
        case ESPVT_FLOAT2:
            storeValue(p, in->getVector2d(position));
            break;
        case ESPVT_FLOAT3:
            storeValue(p, in->getVector3d(position));
            break;
        case ESPVT_FLOAT4:
            storeValue(p, in->getVector4d(position));
            break;
        case ESPVT_FLOAT4X4: {
            const Matrix m = in->getMatrix(position);
            Matrix* old = loadPointer<Matrix>(p);
            storeValue<Matrix*>(p, nullptr);
            delete old;
            // Numbers close to the identity are stored as null, so small rounding errors in the
            // attributes do not cost a cell. This is more lenient than assignMatrix(), which goes
            // by the flag alone.
            if (!isNearIdentity(m))
                storeValue<Matrix*>(p, new Matrix(m));
            break;
        }
        case ESPVT_SAMPLER1D:
        case ESPVT_SAMPLER2D:
        case ESPVT_SAMPLER3D:
        case ESPVT_SAMPLERCUBE:
        case ESPVT_SAMPLERRECT: {
            // A texture of another kind would break the sampler's type: it is left out.
            const TexturePtr texture = in->getTexture(position);
            // Null passes this test, so an attribute without a texture empties the element. The
            // local pointer keeps the texture alive until the element has taken its own reference.
            if (textureFits(texture.get(), valueType))
                assignCounted(p, texture.get());
            break;
        }
        case ESPVT_COLOR:
            storeValue(p, in->getColor(position));
            break;
        case ESPVT_COLORF:
            storeValue(p, in->getColorf(position));
            break;
        case ESPVT_LIGHT:
            // The temporary counted pointer lives until the end of the statement, so the light
            // cannot disappear before assignCounted() has added the element's reference.
            assignCounted(p, in->getLight(position).get());
            break;
        default:
            break;
        }
    }
};

} // namespace lumora::video::detail
