#pragma once
// A first-in first-out list of notifications, delivered and freed in one sweep.
#include <list>

#include "audex/core/AudexNew.h"

namespace audex {

class AudexCallback {
public:
    virtual ~AudexCallback() = default;
    virtual void Send() = 0;
};

class AudexCallbackManager {
public:
    AudexCallbackManager() = default;
    ~AudexCallbackManager();
    AudexCallbackManager(AudexCallbackManager const&) = delete;
    AudexCallbackManager& operator=(AudexCallbackManager const&) = delete;

    // Takes the object over; null is ignored.
    void Add(AudexCallback* callback);
    void SendAll();
    int Size() const { return static_cast<int>(mList.size()); }

private:
    std::list<AudexCallback*, AudexAllocator<AudexCallback*>> mList;
};

} // namespace audex
