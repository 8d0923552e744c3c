/*
 * Holds one on/off bit per animation track, 32 to a word, which the blenders' track walk reads to
 * skip disabled tracks. Construction sizes the words from a cookie's track count and enables every
 * track; later calls change single bits, whole filters, or the tracks chosen by target or channel
 * type. Bits past the last track are kept at zero, and isNull() relies on that. The cookie is held
 * weakly, so a filter does not keep it alive.
 */
#include "lumora/collada/animation/CAnimationFilter.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"

#include <algorithm>

namespace lumora::collada {

CAnimationFilter::CAnimationFilter(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    init(animator ? animator->getCookie().get() : nullptr);
}

CAnimationFilter::CAnimationFilter(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    init(cookie.get());
}

CAnimationFilter::CAnimationFilter(const CAnimationTreeCookie* cookie)
{
    init(cookie);
}

CAnimationFilter::CAnimationFilter(const CAnimationFilter& other)
    : IReferenceCounted(), Words(other.Words), Cookie(other.Cookie), TrackCount(other.TrackCount)
{
}

void CAnimationFilter::init(const CAnimationTreeCookie* cookie)
{
    Cookie = IWeakReferencePtr<CAnimationTreeCookie>(cookie);
    // The track count of a cookie never changes, so it is kept rather than read each time.
    TrackCount = cookie ? cookie->getTrackCount() : 0;
    // One word is kept even without tracks, because the track walk takes an empty word list to
    // mean that there is nothing to filter.
    Words.assign(std::max<std::size_t>(1, usedWords()), 0u);
    enableAnimation();
}

void CAnimationFilter::enableAnimation()
{
    const std::size_t n = usedWords();
    for (std::size_t i = 0; i < n; ++i)
        Words[i] = 0xFFFFFFFFu;
    // With 40 tracks, 40 & 31 is 8, so the last word becomes 0xFF. A multiple of 32 is left out
    // because its mask would come out as 0 and clear a full word.
    if (n != 0 && (TrackCount & 31) != 0)
        Words[n - 1] = (1u << (TrackCount & 31)) - 1u;
}

void CAnimationFilter::disableAnimation()
{
    std::fill(Words.begin(), Words.begin() + static_cast<std::ptrdiff_t>(usedWords()), 0u);
}

// The operations with another filter read as many of its words as both hold: a filter of
// another tree cannot make this one read past its words.
void CAnimationFilter::set(const CAnimationFilter& other)
{
    const std::size_t n = std::min(usedWords(), other.Words.size());
    for (std::size_t i = 0; i < n; ++i)
        Words[i] = other.Words[i];
    // The other filter may cover more tracks, so bits beyond this one's count are cut off. Words
    // that the other filter lacks keep their old value.
    maskLast();
}

void CAnimationFilter::merge(const CAnimationFilter& other)
{
    const std::size_t n = std::min(usedWords(), other.Words.size());
    for (std::size_t i = 0; i < n; ++i)
        Words[i] |= other.Words[i];
    maskLast();
}

void CAnimationFilter::intersect(const CAnimationFilter& other)
{
    const std::size_t n = std::min(usedWords(), other.Words.size());
    for (std::size_t i = 0; i < n; ++i)
        Words[i] &= other.Words[i];
    // Tracks the other filter has no word for count as disabled in it. No masking is needed
    // afterwards, since an AND cannot set a spare bit.
    for (std::size_t i = n; i < usedWords(); ++i)
        Words[i] = 0u;
}

void CAnimationFilter::inverse()
{
    const std::size_t n = usedWords();
    for (std::size_t i = 0; i < n; ++i)
        Words[i] = ~Words[i];
    // The inversion also turns on the spare bits of the last word, which would make isNull() false
    // for a filter with no track enabled.
    maskLast();
}

void CAnimationFilter::maskLast()
{
    const std::size_t n = usedWords();
    if (n != 0 && (TrackCount & 31) != 0)
        Words[n - 1] &= (1u << (TrackCount & 31)) - 1u;
}

bool CAnimationFilter::isNull() const
{
    const std::size_t n = usedWords();
    for (std::size_t i = 0; i < n; ++i)
        if (Words[i] != 0)
            return false;
    return true;
}

void CAnimationFilter::setBit(int track, bool on)
{
    if (track < 0 || track >= TrackCount)
        return;
    const auto t = static_cast<std::uint32_t>(track);
    // Track 37 is bit 5 of word 1, as 37 >> 5 is 1 and 37 & 31 is 5.
    if (on)
        Words[t >> 5] |= 1u << (t & 31);
    else
        Words[t >> 5] &= ~(1u << (t & 31));
}

// When both conditions are asked for, a track must meet both; with neither, the change reaches all
// tracks. Nothing changes once the cookie is gone.
void CAnimationFilter::setWhere(void* target, bool byType, SChannel::Type type, bool on, bool byTarget)
{
    const CAnimationTreeCookie* cookie = Cookie.get();
    if (!cookie)
        return;
    const CAnimationSet* set = cookie->getAnimationSet().get();
    const int count = std::min(TrackCount, cookie->getTrackCount());
    for (int t = 0; t < count; ++t) {
        // An unbound track never matches a target.
        if (byTarget && (!target || cookie->getTarget(t) != target))
            continue;
        if (byType && (!set || t >= set->getTrackCount() || set->getTrackKind(t) != type))
            continue;
        setBit(t, on);
    }
}

} // namespace lumora::collada
