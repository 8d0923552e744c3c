/*
 * Derives meaning from shader parameter names: the number behind a keyword such as light or fog
 * becomes a sub id, and textures and the parameters derived from them get matching ids. Names are
 * lower-cased into scratch memory before keywords are searched, so the keywords themselves must be
 * lower case. assignTextureParameterSubIDs works on a whole parameter array and may change types;
 * sortParameters splits by type, so a split made earlier can become stale.
 */
#include "lumora/video/shader/ShaderParameterNames.h"

#include "core/CharClass.h"

#include "lumora/core/CProcessBufferHeap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace lumora::video {

namespace {

using core::isDigit;

// A lower-cased copy of a name in the scratch heap; no text for a null name or one too long
// for a scratch request.
class SLowerName {
public:
    explicit SLowerName(const char* name)
    {
        if (name == nullptr)
            return;
        const std::size_t length = std::strlen(name);
        if (length >= 0x7FFFFFFFu)
            return;
        buffer.reset(static_cast<char*>(core::allocProcessBuffer(static_cast<int>(length + 1))));
        if (buffer.get() == nullptr)
            return;
        for (std::size_t i = 0; i <= length; ++i) {
            const char c = name[i];
            buffer[static_cast<int>(i)] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    const char* get() const { return buffer.get(); }

private:
    core::SScopedProcessArray<char> buffer;
};

// The first run of digits at or after from: its start and length (length 0: none).
std::pair<const char*, std::size_t> digitRunFrom(const char* from)
{
    // Skips letters and separators as well, so in "light_color3" the search from behind light
    // still finds 3.
    while (*from != '\0' && !isDigit(*from))
        ++from;
    std::size_t n = 0;
    while (isDigit(from[n]))
        ++n;
    return {from, n};
}

// The sub id after key in an already lower-cased text; 255 for none.
unsigned char subIdAfter(const char* lowered, const char* key)
{
    const char* found = std::strstr(lowered, key);
    if (found == nullptr)
        return 0xFF;
    const auto [digits, n] = digitRunFrom(found + std::strlen(key));
    if (n == 0)
        return 0xFF;
    unsigned char value = 0;
    // The value wraps at eight bits: 300 goes 3, 30, then 300 - 256 = 44.
    for (std::size_t i = 0; i < n; ++i)
        value = static_cast<unsigned char>(value * 10u + static_cast<unsigned>(digits[i] - '0'));
    return value;
}

// The first of the keys that yields a number, else fallback.
unsigned char subIdForKeys(const char* name, std::initializer_list<const char*> keys, unsigned char fallback)
{
    core::SScopedProcessBufferExcess excess;
    SLowerName lowered(name);
    if (lowered.get() == nullptr)
        return fallback;
    for (const char* key : keys) {
        const unsigned char id = subIdAfter(lowered.get(), key);
        // 255 stands for no id, so a name that spells 255 moves on to the next key as well.
        if (id != 0xFF)
            return id;
    }
    return fallback;
}

// Compares a whole name with the first length characters of text. The test of other[length] keeps
// a longer name such as diffuse2 from matching diffuse; it is reached only when the first
// characters agree, so it stays inside the name.
bool namesEqual(const core::SSharedString& name, const char* text, std::size_t length)
{
    const char* other = name.c_str();
    return other != nullptr && std::strncmp(other, text, length) == 0 && other[length] == '\0';
}

// The next sub id from counter that no listed id takes. Taken ids are sorted; ids below the
// counter (repeats included) are passed over so that none is handed out twice.
unsigned char nextFreeSubId(unsigned char& counter, const unsigned char* taken, std::size_t takenCount,
                            std::size_t& next)
{
    // With taken ids 0, 0, 2 and counter 0, the first call steps over both zeros and returns 1;
    // the next finds 2 taken and returns 3. next and counter carry on between calls, so one pass
    // over the list serves them all.
    while (next < takenCount && taken[next] <= counter) {
        if (taken[next] == counter)
            counter = static_cast<unsigned char>(taken[next] + 1u);
        ++next;
    }
    return counter++;
}

} // namespace

// Reduces a name to light plus its first number: "uLight12Pos" gives "light12", and "lightColor"
// without digits gives "light". A name without the word, a null name or failed scratch memory
// gives an empty string.
core::SSharedString getLightParameterName(const char* name)
{
    core::SScopedProcessBufferExcess excess;
    SLowerName lowered(name);
    if (lowered.get() == nullptr)
        return core::SSharedString();
    const char* found = std::strstr(lowered.get(), "light");
    if (found == nullptr)
        return core::SSharedString();
    const auto [digits, n] = digitRunFrom(found + 5);
    if (n == 0)
        return core::SSharedString("light", true);
    core::SScopedProcessArray<char> text(static_cast<int>(n + 6));
    if (text.get() == nullptr)
        return core::SSharedString();
    std::memcpy(text.get(), "light", 5);
    std::memcpy(text.get() + 5, digits, n);
    text[static_cast<int>(n + 5)] = '\0';
    return core::SSharedString(text.get(), true);
}

unsigned char guessSubIdFromName(const char* name, const char* key)
{
    if (key == nullptr)
        return 0xFF;
    return subIdForKeys(name, {key}, 0xFF);
}

// The type picks the keywords. Light, clip plane, fog and framebuffer parameters fall back to 0,
// so a name without a number gets the first id; bone quaternions and the remaining types give 255,
// no id.
unsigned char guessSubIdFromName(const char* name, E_SHADER_PARAMETER_TYPE type)
{
    if (isLightSubtypeParameterType(type))
        return subIdForKeys(name, {"light"}, 0);
    if (type == ESPT_CLIP_PLANE)
        return subIdForKeys(name, {"clipplane", "clip_plane"}, 0);
    if (type == ESPT_BONE_QUATERNIONS)
        return subIdForKeys(name, {"bonequat", "bone_quat"}, 0xFF);
    if (type >= ESPT_FOG_COLOR && type <= ESPT_FOG_START_END)
        return subIdForKeys(name, {"fog"}, 0);
    if (type == ESPT_FRAMEBUFFER_COLOR || type == ESPT_FRAMEBUFFER_DEPTH)
        return subIdForKeys(name, {"framebuffer"}, 0);
    return 0xFF;
}

// Three steps in a fixed order: collect the ids in use, number the textures that have none, then
// resolve the derived parameters, which copy the id of their texture and so need it settled.
void assignTextureParameterSubIDs(SShaderParameterDef* defs, unsigned short count)
{
    if (defs == nullptr || count == 0)
        return;
    core::SScopedProcessBufferExcess excess;
    core::SScopedProcessArray<unsigned char> taken(count);
    core::SScopedProcessArray<unsigned short> unassigned(count);
    core::SScopedProcessArray<unsigned short> derived(count);
    if (taken.get() == nullptr || unassigned.get() == nullptr || derived.get() == nullptr)
        return;

    std::size_t takenCount = 0;
    std::size_t unassignedCount = 0;
    std::size_t derivedCount = 0;
    for (unsigned short i = 0; i < count; ++i) {
        const SShaderParameterDef& def = defs[i];
        if (isTextureLikeParameterType(def.type)) {
            if (def.subID != 0xFF)
                taken[static_cast<int>(takenCount++)] = def.subID;
            else
                unassigned[static_cast<int>(unassignedCount++)] = i;
        } else if (isTextureDerivedParameterType(def.type)) {
            derived[static_cast<int>(derivedCount++)] = i;
        }
    }
    // nextFreeSubId walks the list once and depends on ascending order.
    std::sort(taken.get(), taken.get() + takenCount);

    unsigned char counter = 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < unassignedCount; ++k)
        defs[unassigned[static_cast<int>(k)]].subID = nextFreeSubId(counter, taken.get(), takenCount, next);

    for (std::size_t k = 0; k < derivedCount; ++k) {
        SShaderParameterDef& def = defs[derived[static_cast<int>(k)]];
        const char* name = def.name.c_str();
        const std::size_t length = name != nullptr ? std::strlen(name) : 0;
        // Suffix plus the one character that joins it to the texture's name.
        const std::size_t cut = std::strlen(AutomaticTextureParameterSuffix[def.type - ESPT_TEXTURE_BIAS]) + 1;

        const SShaderParameterDef* texture = nullptr;
        // A name no longer than its suffix has no base name.
        if (length > cut) {
            for (unsigned short i = 0; i < count && texture == nullptr; ++i)
                if (isTextureLikeParameterType(defs[i].type) && namesEqual(defs[i].name, name, length - cut))
                    texture = &defs[i];
        }
        if (texture != nullptr) {
            def.subID = texture->subID;
            continue;
        }
        // No texture carries the base name, so the name is judged again as an ordinary parameter;
        // failing that, a sampler becomes a texture with the next free id and the rest become
        // constants.
        const E_SHADER_PARAMETER_TYPE type = guessShaderParameterType(name, true);
        if (type != ESPT_NONE) {
            def.type = type;
        } else if (isSamplerValueType(def.valueType)) {
            def.type = ESPT_TEXTURE;
            def.subID = nextFreeSubId(counter, taken.get(), takenCount, next);
        } else {
            def.type = ESPT_CONSTANT;
        }
    }
}

// Moves automatic parameters to the front, keeps the order inside both groups and returns where
// the second one starts. Types A, c, B, d, with capitals automatic, give A, B, c, d and 2.
unsigned short sortParameters(SShaderParameterDef* defs, unsigned short count)
{
    if (defs == nullptr || count == 0)
        return 0;
    const auto isAutomatic = [](const SShaderParameterDef& def) { return isAutomaticParameterType(def.type); };

    core::SScopedProcessBufferExcess excess;
    core::SScopedProcessArray<unsigned char> block(static_cast<int>(count * sizeof(SShaderParameterDef)));
    if (block.get() == nullptr) {
        SShaderParameterDef* split = std::stable_partition(defs, defs + count, isAutomatic);
        return static_cast<unsigned short>(split - defs);
    }
    // Scratch payloads are 16-byte aligned, enough for the record.
    auto* sorted = reinterpret_cast<SShaderParameterDef*>(block.get());
    unsigned short n = 0;
    for (unsigned short i = 0; i < count; ++i)
        if (isAutomatic(defs[i]))
            new (&sorted[n++]) SShaderParameterDef(std::move(defs[i]));
    const unsigned short automatic = n;
    // A moved-from record keeps its type: only the name handle moves.
    for (unsigned short i = 0; i < count; ++i)
        if (!isAutomatic(defs[i]))
            new (&sorted[n++]) SShaderParameterDef(std::move(defs[i]));
    // The records were built by placement new in raw bytes, so they are destroyed by hand once
    // moved back.
    for (unsigned short i = 0; i < count; ++i) {
        defs[i] = std::move(sorted[i]);
        sorted[i].~SShaderParameterDef();
    }
    return automatic;
}

} // namespace lumora::video
