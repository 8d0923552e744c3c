#pragma once
// Chooses which level of detail to show from the camera, the model's box and the level shown
// now. Level 0 is the finest; n thresholds give n + 1 levels. Moving to a finer level needs an
// extra margin (hysteresis) so that a model hovering at a threshold does not flicker.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/aabbox3d.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::io {
class IWriteFile;
}

namespace lumora::scene {

class ICameraSceneNode;

class ILODSelector : public IReferenceCounted {
public:
    // A null camera is allowed: each selector picks its own level for it.
    virtual std::uint32_t selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera,
                                    const core::aabbox3d<float>& box, std::uint32_t currentLevel) const = 0;
    virtual std::uint32_t getLODCount() const = 0;
    virtual std::uint32_t getType() const = 0;
    // Thresholds then hysteresis values as raw little-endian floats; no count, no type.
    virtual void serialize(io::IWriteFile* file) const = 0;
};

} // namespace lumora::scene
