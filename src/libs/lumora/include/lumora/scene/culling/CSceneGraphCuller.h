#pragma once
// The engine's culler: it walks the scene graph each frame. The walk comes with the scene
// nodes; until then it has nothing to visit.
#include "lumora/scene/culling/ICullerBase.h"

namespace lumora::scene {

class CSceneGraphCuller : public ICullerBase {};

} // namespace lumora::scene
