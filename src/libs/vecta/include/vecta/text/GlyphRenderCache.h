#pragma once
// The quads of a text field's last drawing, replayed while the layout and the glyph textures
// stay as they were. Emptying a glyph texture (a reset) invalidates every recording made from it.
#include <cstdint>

#include "vecta/render/RenderCache.h"

namespace vecta {

class PlayerContext;

class GlyphRenderCache : public RenderCache {
public:
    // False (once per change) when a glyph texture of the context was emptied since the last
    // call; the stamps are remembered either way.
    bool isValid(PlayerContext* context);

    bool dirty = true;

private:
    std::uint64_t mResetStamps[2] = {0, 0};
};

} // namespace vecta
