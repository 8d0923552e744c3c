/*
 * Maps ids to objects and owns what it holds: Erase, Clear and the destructor delete, while Detach
 * hands the object to the caller. It does no locking itself.
 */
#include "audex/core/HandlableContainer.h"

namespace audex {

HandlableContainer::~HandlableContainer() { Clear(); }

Handlable* HandlableContainer::Find(int64_t id) const
{
    auto it = mMap.find(id);
    return it == mMap.end() ? nullptr : it->second;
}

void HandlableContainer::Add(Handlable* object)
{
    if (object)
        mMap[object->id] = object;
}

Handlable* HandlableContainer::Detach(int64_t id)
{
    auto it = mMap.find(id);
    if (it == mMap.end())
        return nullptr;
    Handlable* object = it->second;
    mMap.erase(it);
    return object;
}

void HandlableContainer::Erase(int64_t id)
{
    auto it = mMap.find(id);
    if (it == mMap.end())
        return;
    Delete(it->second);
    mMap.erase(it);
}

void HandlableContainer::Merge(HandlableContainer* other)
{
    if (!other || other == this)
        return;
    // The other container keeps its entries too, so the caller must make it forget them before its
    // destructor deletes them a second time.
    for (auto& entry : other->mMap)
        Add(entry.second);
}

void HandlableContainer::Clear()
{
    for (auto& entry : mMap)
        Delete(entry.second);
    mMap.clear();
}

} // namespace audex
