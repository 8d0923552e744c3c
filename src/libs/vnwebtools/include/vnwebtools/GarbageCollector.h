#pragma once
// Thread-safe shared objects. A Countable's count changes under its own lock; when the last
// Referencable lets go it is listed with the collector, which deletes it on its next pass (run
// at the end of each facade update). An object is listed at most once, and Drop registers after
// it has released its own lock, so Drop and Process never wait on each other.
#include <cstdint>
#include <vector>

#include "vnwebtools/Managed.h"
#include "vnwebtools/Memory.h"
#include "vnwebtools/Mutex.h"

namespace vnwt {

class GarbageCollector;

class Collectable {
public:
    virtual ~Collectable() = default;
    virtual bool CanDelete() = 0;

protected:
    friend class GarbageCollector;
    void* m_block = nullptr;   // the block holding the whole object, released after destruction
    bool m_listed = false;     // guarded by the collector's lock
};

class Countable : public NonCopyable, protected Collectable {
public:
    Countable();
    ~Countable() override;

    virtual void Drop();
    virtual void Grab();
    bool CanDelete() override;
    int32_t GetReferenceCount();

private:
    friend class GarbageCollector;
    int32_t m_refCount = 0;
    Mutex m_lock;
};

class Referencable {
public:
    Referencable() = default;
    explicit Referencable(Countable* object);
    Referencable(Referencable const& other);
    Referencable& operator=(Referencable const& other);
    virtual ~Referencable();

    Countable* Get() const { return m_object; }

protected:
    Countable* m_object = nullptr;
};

class GarbageCollector : public NonCopyable {
public:
    static GarbageCollector* GetInstance();
    static void DestroyInstance();
    static bool HasInstance() { return s_instance != nullptr; }

    void RegisterForCollection(Countable* object);
    void Process();
    std::size_t GetListedCount();

    ~GarbageCollector() override;

private:
    std::vector<Collectable*, SAllocator<Collectable*>> m_list;
    Mutex m_lock;
    static GarbageCollector* s_instance;
};

} // namespace vnwt
