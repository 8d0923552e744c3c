#pragma once
// Which tracks of an animation set take part: one bit per track of a tree cookie, in 32-bit
// words (bit i is bit i % 32 of word i / 32). The filter refers to its cookie weakly: once the
// cookie is gone, the filter keeps its bits but knows no track count (0).
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/IWeakReference.h"

#include <cstdint>
#include <vector>

namespace lumora::collada {

class CAnimationFilter : public IReferenceCounted {
public:
    // Every track of the cookie enabled (at least one word).
    explicit CAnimationFilter(const CAnimationTreeCookie* cookie);
    CAnimationFilter(const CAnimationFilter& other) = default;
    CAnimationFilter& operator=(const CAnimationFilter&) = delete;

    void set(const CAnimationFilter& other) { Bits = other.Bits; }
    // Words past the shorter filter count as clear.
    void intersect(const CAnimationFilter& other);
    void inverse();
    void enableAnimation(int track);
    void disableAnimation(int track);
    bool isEnabled(int track) const;

    const std::vector<std::uint32_t>& getBits() const { return Bits; }
    CAnimationTreeCookie* getCookie() const { return Cookie.get(); }
    // The cookie's track count, 0 once the cookie is gone.
    int getTrackCount() const;

private:
    IWeakReferencePtr<CAnimationTreeCookie> Cookie;
    std::vector<std::uint32_t> Bits;
};

} // namespace lumora::collada
