#pragma once
// Checked downcast by class id: every script-visible object and definition answers is(int)
// for its own class id and those of its bases.
namespace vecta {

// The object when it answers T's class id, else null (null stays null).
template <class T, class U>
T* castTo(U* object)
{
    return object && object->is(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

} // namespace vecta
