#pragma once
// Game data attached to engine objects; the game implements the counting.

namespace lumora {

class IUserData {
public:
    virtual ~IUserData() = default;
    virtual void grab() = 0;
    virtual void drop() = 0;
};

// Engine objects hold user data through intrusive pointers.
inline void intrusive_ptr_add_ref(IUserData* data) { data->grab(); }
inline void intrusive_ptr_release(IUserData* data) { data->drop(); }

} // namespace lumora
