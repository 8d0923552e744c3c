/*
 * Handles the end of life of counted objects and the weak proxies that outlive them. The proxy is
 * created on first request and holds one reference from its object; on death or detachment it is
 * notified first, then released.
 */
#include "vecta/core/RefCounted.h"

namespace vecta {

void WeakProxy::dropRef()
{
    if (--mRefCount == 0)
        destroy(this);
}

RefCounted::~RefCounted()
{
    if (mWeakProxy) {
        mWeakProxy->notifyObjectDied();
        mWeakProxy->dropRef();
    }
}

void RefCounted::destroySelf() const
{
    // The most derived object's start, which is what the allocator handed out.
    void* storage = dynamic_cast<void*>(const_cast<RefCounted*>(this));
    // The storage address is found beforehand, while the object is still whole.
    this->~RefCounted();
    free_internal(storage, 0);
}

WeakProxy* RefCounted::getWeakProxy() const
{
    if (!mWeakProxy) {
        mWeakProxy = create<WeakProxy>();
        mWeakProxy->addRef();
    }
    return mWeakProxy;
}

void RefCounted::detachWeakProxy()
{
    if (!mWeakProxy)
        return;
    mWeakProxy->notifyObjectDied();
    WeakProxy* proxy = mWeakProxy;
    // Cleared so that a later getWeakProxy makes a new proxy.
    mWeakProxy = nullptr;
    proxy->dropRef();
}

} // namespace vecta
