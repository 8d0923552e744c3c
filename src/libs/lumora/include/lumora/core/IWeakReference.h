#pragma once
// Weak references: a cache that must not keep an object alive (a filter or weight table that
// refers to a tree cookie) holds a counted IWeakReference instead of the object. The object
// (an IWeakReferenced) clears the reference's pointer when it is destroyed, so a weak pointer
// yields null from then on.
//
// Not thread-safe: the object and its weak pointers live on one thread.
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora {

class IWeakReferenced;

class IWeakReference : public IReferenceCounted {
public:
    explicit IWeakReference(IWeakReferenced* object) : Object(object) {}
    IWeakReferenced* get() const { return Object; }

private:
    friend class IWeakReferenced;
    IWeakReferenced* Object;
};

class IWeakReferenced {
public:
    IWeakReferenced() : WeakReference(new IWeakReference(this)) {}
    IWeakReferenced(const IWeakReferenced&) : IWeakReferenced() {}
    IWeakReferenced& operator=(const IWeakReferenced&) { return *this; }
    ~IWeakReferenced() { WeakReference->Object = nullptr; }

    const boost::intrusive_ptr<IWeakReference>& getWeakReference() const { return WeakReference; }

private:
    boost::intrusive_ptr<IWeakReference> WeakReference;
};

// T derives from IWeakReferenced.
template <class T>
class IWeakReferencePtr {
public:
    IWeakReferencePtr() = default;
    IWeakReferencePtr(const T* object) : Reference(object ? object->getWeakReference() : nullptr) {}
    template <class U>
    IWeakReferencePtr(const boost::intrusive_ptr<U>& object) : IWeakReferencePtr(object.get())
    {
    }

    // The object, or null once it is gone (or when none was given).
    T* get() const
    {
        IWeakReferenced* object = Reference ? Reference->get() : nullptr;
        return object ? static_cast<T*>(object) : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const IWeakReferencePtr& other) const { return get() == other.get(); }

private:
    boost::intrusive_ptr<IWeakReference> Reference;
};

} // namespace lumora
