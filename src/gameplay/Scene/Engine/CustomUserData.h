#pragma once
// The game's base of every record it hangs on an engine object (scene nodes, materials): a
// plain reference count, since engine objects hold their user data through counted pointers
// and the record goes with its last holder. Main thread only.
#include "lumora/core/IUserData.h"

class CustomUserData : public lumora::IUserData {
public:
    CustomUserData() = default;
    ~CustomUserData() override = default;
    CustomUserData(CustomUserData const&) = delete;
    CustomUserData& operator=(CustomUserData const&) = delete;

    void grab() override { ++m_refCount; }
    // Deletes the record when the count was 1.
    void drop() override;

    int GetRefCount() const { return m_refCount; }

private:
    int m_refCount = 0;
};
