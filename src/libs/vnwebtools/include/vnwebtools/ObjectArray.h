#pragma once
// A shared, collectable array of const pointers, handed out inside a holder that keeps one
// reference. The pointers are valid only as long as what they point into.
#include <cstddef>
#include <vector>

#include "vnwebtools/GarbageCollector.h"
#include "vnwebtools/Memory.h"

namespace vnwt {

template <class T>
class ObjectArray : public Countable {
public:
    std::vector<T const*, SAllocator<T const*>> items;
};

template <class T>
class ObjectArrayRef : public Referencable {
public:
    ObjectArrayRef() = default;
    explicit ObjectArrayRef(ObjectArray<T>* array) : Referencable(array) {}

    std::size_t Count() const { return Array() ? Array()->items.size() : 0; }
    T const* At(std::size_t index) const { return index < Count() ? Array()->items[index] : nullptr; }

private:
    ObjectArray<T>* Array() const { return static_cast<ObjectArray<T>*>(m_object); }
};

template <class T>
ObjectArrayRef<T> MakeObjectArray(std::vector<T const*> const& pointers)
{
    ObjectArray<T>* array = New<ObjectArray<T>>();
    if (array)
        array->items.assign(pointers.begin(), pointers.end());
    return ObjectArrayRef<T>(array);
}

} // namespace vnwt
