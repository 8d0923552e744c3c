#pragma once
// Collision triangles of a scene node; shared through its reference count.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::scene {

class ITriangleSelector : public virtual IReferenceCounted {};

} // namespace lumora::scene
