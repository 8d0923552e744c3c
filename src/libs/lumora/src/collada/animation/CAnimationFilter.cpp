#include "lumora/collada/animation/CAnimationFilter.h"

namespace lumora::collada {

CAnimationFilter::CAnimationFilter(const CAnimationTreeCookie* cookie) : Cookie(cookie)
{
    const int n = cookie ? cookie->getTrackCount() : 0;
    Bits.assign(n > 0 ? static_cast<std::size_t>(n + 31) / 32 : 1, 0xFFFFFFFFu);
}

void CAnimationFilter::intersect(const CAnimationFilter& other)
{
    for (std::size_t i = 0; i < Bits.size(); ++i)
        Bits[i] &= i < other.Bits.size() ? other.Bits[i] : 0u;
}

void CAnimationFilter::inverse()
{
    for (std::uint32_t& w : Bits)
        w = ~w;
}

void CAnimationFilter::enableAnimation(int track)
{
    if (track >= 0 && static_cast<std::size_t>(track) / 32 < Bits.size())
        Bits[static_cast<std::size_t>(track) / 32] |= 1u << (track % 32);
}

void CAnimationFilter::disableAnimation(int track)
{
    if (track >= 0 && static_cast<std::size_t>(track) / 32 < Bits.size())
        Bits[static_cast<std::size_t>(track) / 32] &= ~(1u << (track % 32));
}

bool CAnimationFilter::isEnabled(int track) const
{
    return track >= 0 && static_cast<std::size_t>(track) / 32 < Bits.size() &&
           (Bits[static_cast<std::size_t>(track) / 32] >> (track % 32) & 1u);
}

int CAnimationFilter::getTrackCount() const
{
    const CAnimationTreeCookie* cookie = Cookie.get();
    return cookie ? cookie->getTrackCount() : 0;
}

} // namespace lumora::collada
