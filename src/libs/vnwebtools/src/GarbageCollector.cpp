/*
 * Destroys reference-counted objects later than their last release. Referencable holds an object
 * through Grab and Drop; the Drop that reaches zero lists the object with the collector, and
 * Process or the collector's destructor runs the destructor and frees the memory. Until then an
 * object may be grabbed again, so Process checks the count once more before it destroys one.
 */
#include "vnwebtools/GarbageCollector.h"

#include "vnwebtools/Thread.h"

namespace vnwt {

GarbageCollector* GarbageCollector::s_instance = nullptr;

Countable::Countable()
{
    // The collector later frees m_block, so it must be the start of the allocation; that holds
    // here when the Countable part comes first in the object.
    m_block = this;
}

Countable::~Countable() = default;

void Countable::Grab()
{
    MutexLock lock(m_lock);
    ++m_refCount;
}

void Countable::Drop()
{
    {
        MutexLock lock(m_lock);
        if (m_refCount > 0)
            --m_refCount;
        if (m_refCount != 0)
            return;
    }
    // Runs after m_lock is released: Process holds the collector's lock while CanDelete takes
    // m_lock, and the opposite order here could deadlock.
    GarbageCollector::GetInstance()->RegisterForCollection(this);
}

bool Countable::CanDelete()
{
    MutexLock lock(m_lock);
    return m_refCount == 0;
}

int32_t Countable::GetReferenceCount()
{
    MutexLock lock(m_lock);
    return m_refCount;
}

Referencable::Referencable(Countable* object) : m_object(object)
{
    if (m_object)
        m_object->Grab();
}

Referencable::Referencable(Referencable const& other) : m_object(other.m_object)
{
    if (m_object)
        m_object->Grab();
}

Referencable& Referencable::operator=(Referencable const& other)
{
    if (this == &other)
        return *this;
    if (other.m_object)
        other.m_object->Grab();
    if (m_object)
        m_object->Drop();
    m_object = other.m_object;
    return *this;
}

Referencable::~Referencable()
{
    if (m_object)
        m_object->Drop();
}

GarbageCollector* GarbageCollector::GetInstance()
{
    if (!s_instance)
        s_instance = New<GarbageCollector>();
    return s_instance;
}

void GarbageCollector::DestroyInstance()
{
    Delete(s_instance);
    s_instance = nullptr;
}

void GarbageCollector::RegisterForCollection(Countable* object)
{
    if (!object)
        return;
    MutexLock lock(m_lock);
    Collectable* entry = object;
    // An object can reach zero, be grabbed and reach zero again before Process runs; a second
    // entry would destroy it twice.
    if (entry->m_listed)
        return;
    entry->m_listed = true;
    m_list.push_back(entry);
}

std::size_t GarbageCollector::GetListedCount()
{
    MutexLock lock(m_lock);
    return m_list.size();
}

namespace {
// block is read from the entry before the call, because the member is gone once the destructor has
// run.
void DestroyCollectable(Collectable* entry, void* block)
{
    entry->~Collectable();
    VnwtFree(block);
}
} // namespace

void GarbageCollector::Process()
{
    // Destroyed outside the lock: a dying object may drop others, which lists them here.
    std::vector<Collectable*, SAllocator<Collectable*>> dead;
    {
        MutexLock lock(m_lock);
        for (std::size_t i = 0; i < m_list.size();) {
            Collectable* entry = m_list[i];
            if (entry->CanDelete()) {
                m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
                dead.push_back(entry);
            } else {
                // An object in use again keeps its place and is tried at the next Process.
                ++i;
            }
        }
    }
    for (Collectable* entry : dead)
        DestroyCollectable(entry, entry->m_block);
}

GarbageCollector::~GarbageCollector()
{
    // Objects destroyed here may drop others, which then join the list being walked.
    while (true) {
        Collectable* entry = nullptr;
        {
            MutexLock lock(m_lock);
            if (m_list.empty())
                break;
            entry = m_list.front();
            m_list.erase(m_list.begin());
        }
        if (!entry->CanDelete())
            Thread::Sleep(5);
        DestroyCollectable(entry, entry->m_block);
    }
}

} // namespace vnwt
