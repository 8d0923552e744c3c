/*
 * Gives each thread its own copy of a default value, held under a pthread key. Construction only
 * links the node into a global list; key and block wait for first use. FreeValue releases the
 * calling thread's block early, otherwise the key's callback receives it at thread end.
 */
#include "vnf/thread/TlsNode.h"

#include <cstdlib>
#include <cstring>

#include "vnf/thread/SpinLock.h"

namespace vnf {

namespace {

// Constant-initialised, so nodes constructed during static initialisation find list and lock
// ready.
constinit TlsNode* gHead = nullptr;
constinit SpinLock gNodeLock;

// Values of threads that end without the framework's exit step (threads it did not start).
void FreeOnThreadEnd(void* value)
{
    std::free(value);
}

} // namespace

TlsNode::TlsNode(void const* defaultValue, unsigned size, void (*onThreadEnd)(void*))
    : mDefault(defaultValue), mSize(size), mOnThreadEnd(onThreadEnd ? onThreadEnd : FreeOnThreadEnd)
{
    LockGuard<SpinLock> guard(gNodeLock);
    mNext = gHead;
    gHead = this;
}

TlsNode* TlsNode::GetHead()
{
    LockGuard<SpinLock> guard(gNodeLock);
    return gHead;
}

void TlsNode::CreateKey()
{
    if (mHasKey.load(std::memory_order_acquire))
        return;
    LockGuard<SpinLock> guard(gNodeLock);
    // Tested again under the lock, since two threads can both pass the first check. A failed
    // creation leaves the flag false, so a later call retries.
    if (!mHasKey.load(std::memory_order_relaxed) && pthread_key_create(&mKey, mOnThreadEnd) == 0)
        mHasKey.store(true, std::memory_order_release);
}

void* TlsNode::GetValue() const
{
    return mHasKey.load(std::memory_order_acquire) ? pthread_getspecific(mKey) : nullptr;
}

void* TlsNode::GetOrCreateValue()
{
    CreateKey();
    if (!mHasKey.load(std::memory_order_acquire))
        return nullptr;
    if (void* value = pthread_getspecific(mKey))
        return value;
    // From the C heap, never from an allocator the thread may have pushed.
    void* value = std::calloc(1, mSize ? mSize : 1);
    if (!value)
        return nullptr;
    if (mDefault && mSize)
        std::memcpy(value, mDefault, mSize);
    if (pthread_setspecific(mKey, value) != 0) {
        std::free(value);
        return nullptr;
    }
    return value;
}

void TlsNode::FreeValue()
{
    void* value = GetValue();
    if (!value)
        return;
    // Cleared first: thread end skips null values, so the callback never gets the freed block.
    pthread_setspecific(mKey, nullptr);
    std::free(value);
}

} // namespace vnf
