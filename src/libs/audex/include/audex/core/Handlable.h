#pragma once
// Base of every object the game reaches through a handle: a 64-bit id, a reference count kept
// by the handles, and the stamp slot whose time stamp lets a handle use its cached pointer.
#include <cstdint>

#include "audex/core/Mutex.h"

namespace audex {

class Handlable {
public:
    Handlable() = default;
    virtual ~Handlable() = default;
    Handlable(Handlable const&) = delete;
    Handlable& operator=(Handlable const&) = delete;

    virtual void Retain();
    // Never takes the count below 0.
    virtual void Release();

    int64_t GetId() const { return id; }
    int32_t GetRefCount();
    uint32_t GetStampSlot() const { return stampSlot; }

    int64_t id = -1;
    int32_t refCount = 0;
    uint32_t stampSlot = 0;
    Mutex mutex;
};

} // namespace audex
