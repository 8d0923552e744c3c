#pragma once
// Game data attached to engine objects; the game implements the counting.

namespace lumora {

class IUserData {
public:
    virtual ~IUserData() = default;
    virtual void grab() = 0;
    virtual void drop() = 0;
};

} // namespace lumora
