#pragma once
// The scene manager's cache of loaded meshes by name.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::scene {

class IMeshCache : public IReferenceCounted {};

} // namespace lumora::scene
