#pragma once
// Id-ordered store of handlable objects. It locks nothing: the engine's gates guard it. Erase
// and Clear destroy what they remove; Detach hands the object back.
#include <cstdint>
#include <functional>
#include <map>

#include "audex/core/AudexNew.h"
#include "audex/core/Handlable.h"

namespace audex {

struct HandleIdCompStruct {
    bool operator()(int64_t a, int64_t b) const { return a < b; }
};

class HandlableContainer {
public:
    using Map = std::map<int64_t, Handlable*, HandleIdCompStruct,
                         AudexAllocator<std::pair<int64_t const, Handlable*>>>;
    using iterator = Map::iterator;

    HandlableContainer() = default;
    ~HandlableContainer();
    HandlableContainer(HandlableContainer const&) = delete;
    HandlableContainer& operator=(HandlableContainer const&) = delete;

    Handlable* Find(int64_t id) const;
    int64_t GetFreeHandleId() { return mNextId++; }
    void SetNextId(int64_t id) { mNextId = id; }
    iterator begin() { return mMap.begin(); }
    iterator end() { return mMap.end(); }
    bool Empty() const { return mMap.empty(); }
    int Size() const { return static_cast<int>(mMap.size()); }

    // An entry with the same id is overwritten; the object it held is left alone.
    void Add(Handlable* object);
    Handlable* Detach(int64_t id);
    void Erase(int64_t id);
    // Adds every object of other; other is left as it was.
    void Merge(HandlableContainer* other);
    // Forgets every entry without destroying anything (after a Merge).
    void Forget() { mMap.clear(); }
    void Clear();

private:
    Map mMap;
    int64_t mNextId = 1;
};

} // namespace audex
