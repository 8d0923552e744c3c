/*
 * Turns float keys into a shown or hidden state for a scene node. A key becomes 1 or 0 through
 * visible, and results are stored as 32-bit words so that blending can compare them. In a blend
 * one hidden input wins, while in an addition one visible input wins. The apply methods use target
 * unchecked as an ISceneNode pointer, so it must not be null.
 */
#include "lumora/collada/animation/CVisibilityEx.h"

#include "lumora/collada/animation/CApplyValueEx.h"
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::collada::animation_track {

const CVisibilityEx CVisibilityEx::s_Instance;

namespace {

// From 1.0 up; NaN compares false and so hides.
bool visible(float key)
{
    return key >= 1.0f;
}

// Only the first sampler is read and the key is not clamped, so the caller must pass a key that
// exists.
float keyValue(const SAnimationAccessor& a, int key)
{
    return loadValue<float>(a.samplers[0].key(key), 0);
}

scene::ISceneNode* node(void* target)
{
    return static_cast<scene::ISceneNode*>(target);
}

// Works as a logical AND over the inputs with non-zero weight; the size of a weight does not
// matter. Values 1 and 0 with weights 0.9 and 0.1 give 0, and no inputs give 1.
std::int32_t blended(const void* values, const float* weights, int count)
{
    for (int i = 0; i < count; ++i)
        if (weights[i] != 0.0f && loadValue<std::int32_t>(values, i) == 0)
            return 0;
    return 1;
}

// The OR counterpart: values 1 and 0 with weights 0.1 and 0.9 give 1, and no inputs give 0.
std::int32_t added(const void* values, const float* weights, int count)
{
    for (int i = 0; i < count; ++i)
        if (weights[i] != 0.0f && loadValue<std::int32_t>(values, i) == 1)
            return 1;
    return 0;
}

} // namespace

void CVisibilityEx::getIdentityValue(void* out) const
{
    storeValue(out, std::int32_t{1});
}

void CVisibilityEx::getBlendedValue(const void* values, const float* weights, int count, void* out) const
{
    storeValue(out, blended(values, weights, count));
}

void CVisibilityEx::getAddedValue(const void* values, const float* weights, int count, void* out) const
{
    storeValue(out, added(values, weights, count));
}

void CVisibilityEx::applyBlendedValue(const void* values, const float* weights, int count, void* target,
                                      const CApplicatorInfo*) const
{
    node(target)->setVisible(true);
    if (blended(values, weights, count) == 0)
        node(target)->setVisible(false);
}

void CVisibilityEx::applyAddedValue(const void* values, const float* weights, int count, void* target,
                                    const CApplicatorInfo*) const
{
    node(target)->setVisible(false);
    if (added(values, weights, count) == 1)
        node(target)->setVisible(true);
}

// Visibility steps rather than interpolates, so the second key and the ratio are ignored and key0
// holds until the next key is reached.
void CVisibilityEx::getKeyBasedValue(const SAnimationAccessor& a, int key0, int, float, void* out) const
{
    storeValue(out, std::int32_t{visible(keyValue(a, key0)) ? 1 : 0});
}

void CVisibilityEx::getKeyBasedValue(const SAnimationAccessor& a, int key, void* out) const
{
    storeValue(out, std::int32_t{visible(keyValue(a, key)) ? 1 : 0});
}

void CVisibilityEx::applyKeyBasedValue(const SAnimationAccessor& a, int key0, int, float, void* target,
                                       const CApplicatorInfo*) const
{
    node(target)->setVisible(visible(keyValue(a, key0)));
}

void CVisibilityEx::applyKeyBasedValue(const SAnimationAccessor& a, int key, void* target,
                                       const CApplicatorInfo*) const
{
    node(target)->setVisible(visible(keyValue(a, key)));
}

void CVisibilityEx::applyValue(const void* value, void* target, const CApplicatorInfo*) const
{
    // Only the first byte is tested, so value may point to a single byte. A stored word of 1
    // passes on little-endian machines, where its low byte comes first.
    node(target)->setVisible(*static_cast<const std::uint8_t*>(value) != 0);
}

// The whole word is written: a snapshot value blended later is compared as a word.
void CVisibilityEx::retrieveValue(const void* target, void* out) const
{
    storeValue(out, std::int32_t{static_cast<const scene::ISceneNode*>(target)->isVisible() ? 1 : 0});
}

SKeyLayout CVisibilityEx::getKeyLayout() const
{
    return SKeyLayout{};
}

} // namespace lumora::collada::animation_track
