#pragma once
// Intrusive reference counts with weak proxies. An object is made with the library's
// operator new (vecta::create) and dies in the dropRef that brings its count to 0. Weak
// references hold the object's proxy, which outlives the object and tells them it has gone.
// Single-threaded: counts are plain integers.
#include "vecta/core/Allocator.h"

namespace vecta {

class WeakProxy {
public:
    void addRef() { ++mRefCount; }
    // Frees the proxy with its last holder.
    void dropRef();
    bool isAlive() const { return mAlive; }
    void notifyObjectDied() { mAlive = false; }
    int getRefCount() const { return mRefCount; }

private:
    int mRefCount = 0;
    bool mAlive = true;
};

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(RefCounted const&) = delete;
    RefCounted& operator=(RefCounted const&) = delete;
    virtual ~RefCounted();

    void addRef() const { ++mRefCount; }
    void dropRef() const
    {
        if (--mRefCount == 0)
            destroySelf();
    }
    int getRefCount() const { return mRefCount; }

    WeakProxy* getWeakProxy() const;
    // Weak references made before this see the object as dead.
    void detachWeakProxy();

private:
    void destroySelf() const;

    mutable int mRefCount = 0;
    mutable WeakProxy* mWeakProxy = nullptr;
};

template <class T>
class smart_ptr {
public:
    smart_ptr() = default;
    smart_ptr(T* p) : mPtr(p)
    {
        if (mPtr)
            mPtr->addRef();
    }
    smart_ptr(smart_ptr const& other) : smart_ptr(other.mPtr) {}
    template <class U>
    smart_ptr(smart_ptr<U> const& other) : smart_ptr(other.get_ptr())
    {
    }
    ~smart_ptr()
    {
        if (mPtr)
            mPtr->dropRef();
    }

    smart_ptr& operator=(T* p)
    {
        if (p != mPtr) {
            T* old = mPtr;
            mPtr = p;
            if (old)
                old->dropRef();
            if (mPtr)
                mPtr->addRef();
        }
        return *this;
    }
    smart_ptr& operator=(smart_ptr const& other) { return *this = other.mPtr; }

    T* get_ptr() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    bool operator==(T const* p) const { return mPtr == p; }
    bool operator==(smart_ptr const& other) const { return mPtr == other.mPtr; }

private:
    T* mPtr = nullptr;
};

// The proxy half of a weak reference.
class smart_ptr_proxy {
public:
    smart_ptr_proxy() = default;
    smart_ptr_proxy(WeakProxy* proxy) { *this = proxy; }
    smart_ptr_proxy(smart_ptr_proxy const& other) { *this = other.mProxy; }
    ~smart_ptr_proxy() { release(); }

    smart_ptr_proxy& operator=(WeakProxy* proxy)
    {
        if (proxy != mProxy) {
            release();
            mProxy = proxy;
            if (mProxy)
                mProxy->addRef();
        }
        return *this;
    }
    smart_ptr_proxy& operator=(smart_ptr_proxy const& other) { return *this = other.mProxy; }

    bool isAlive() const { return mProxy && mProxy->isAlive(); }
    WeakProxy* get() const { return mProxy; }
    void release()
    {
        if (mProxy) {
            WeakProxy* p = mProxy;
            mProxy = nullptr;
            p->dropRef();
        }
    }

private:
    WeakProxy* mProxy = nullptr;
};

template <class T>
class weak_ptr {
public:
    weak_ptr() = default;
    weak_ptr(T* p) { *this = p; }
    weak_ptr(smart_ptr<T> const& p) { *this = p.get_ptr(); }

    weak_ptr& operator=(T* p)
    {
        mProxy = p ? p->getWeakProxy() : nullptr;
        mPtr = p;
        return *this;
    }
    weak_ptr& operator=(smart_ptr<T> const& p) { return *this = p.get_ptr(); }

    // Null once the target has died; the proxy is then let go.
    T* get_ptr() const
    {
        if (mPtr && !mProxy.isAlive()) {
            mProxy.release();
            mPtr = nullptr;
        }
        return mPtr;
    }
    T* operator->() const { return get_ptr(); }
    explicit operator bool() const { return get_ptr() != nullptr; }

private:
    mutable smart_ptr_proxy mProxy;
    mutable T* mPtr = nullptr;
};

} // namespace vecta
