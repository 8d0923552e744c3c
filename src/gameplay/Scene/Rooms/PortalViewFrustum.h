#pragma once
// The horizontal view carried through portals: the camera's near, left and right planes. A point
// whose signed distance to a plane exceeds k_epsilon lies outside it. Walking through a portal
// narrows only the left and right planes.
#include "lumora/core/plane3d.h"

#include <array>
#include <deque>

struct SPortalViewFrustum {
    enum { k_near = 0, k_left = 1, k_right = 2 };
    static constexpr float k_epsilon = 1e-6f;
    std::array<lumora::core::plane3df, 3> planes{};
};

// The frustums through which one room was seen in a frame (at most four).
struct SPortalViewFrustumList {
    static constexpr int k_max = 4;
    std::array<SPortalViewFrustum const*, k_max> frustums{};
    int count = 0;

    // The frame's camera frustum and the store of narrowed copies: elements never move while
    // the store grows, so the pointers above stay valid until the next frame empties it.
    static SPortalViewFrustum const* s_cameraFrustum;
    static std::deque<SPortalViewFrustum> s_frustumPool;
};
