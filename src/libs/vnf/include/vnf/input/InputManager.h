#pragma once
// Placeholder until the input manager lands.

namespace vnf {

class InputManager {
public:
    void UpdateFrame() {}
};

} // namespace vnf
