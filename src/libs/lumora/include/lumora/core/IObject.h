#pragma once
// An empty, non-polymorphic base of the scene manager, scene nodes and animators.

namespace lumora {

class IObject {
public:
    IObject() = default;
    ~IObject() = default;
};

} // namespace lumora
