#pragma once
// Value handles on data sources and emitters. A handle names its object by id and holds one
// counted reference on it; it caches the object pointer with the time stamp of the object's
// stamp slot, and the engine uses that pointer only while the stamp is current. Handles stay
// safe to copy and destroy after the engine is gone: they then count nothing.
#include <cstdint>

namespace audex {

class AudexEngineInternal;
class Handlable;

class Handle {
public:
    Handle() = default;
    Handle(int64_t id, AudexEngineInternal** engine, Handlable* object, unsigned stamp,
           unsigned slot)
        : mId(id), mStamp(stamp), mStampSlot(slot), mObject(object), mEngine(engine)
    {
    }
    virtual ~Handle() = default;

    int64_t GetId() const { return mId; }
    Handlable* GetObjectPointer() const { return mObject; }
    void GetTimeStamp(unsigned& stamp, unsigned& slot) const
    {
        stamp = mStamp;
        slot = mStampSlot;
    }
    // Revalidation by the engine; the cached pointer never changes.
    void SetTimeStamp(unsigned stamp, unsigned slot) const
    {
        mStamp = stamp;
        mStampSlot = slot;
    }
    AudexEngineInternal** GetEngine() const { return mEngine; }
    bool operator==(Handle const& other) const { return mId == other.mId; }

protected:
    // The engine behind this handle, or null when there is none (any more).
    AudexEngineInternal* LiveEngine() const { return mEngine ? *mEngine : nullptr; }
    void CopyFields(Handle const& other);
    // The counted-reference life cycle both handle kinds share.
    template <class H> static void Adopt(H& self);
    template <class H> static void CopyCounted(H& self, H const& other);
    template <class H> static H& AssignCounted(H& self, H const& other);
    template <class H> static void ReleaseCounted(H& self);

    int64_t mId = -1;
    mutable unsigned mStamp = 0;
    mutable unsigned mStampSlot = 0;
    Handlable* mObject = nullptr;
    AudexEngineInternal** mEngine = nullptr;
};

class DataHandle : public Handle {
public:
    DataHandle() = default;
    DataHandle(int64_t id, AudexEngineInternal** engine, Handlable* object, unsigned stamp,
               unsigned slot);
    DataHandle(DataHandle const& other);
    DataHandle& operator=(DataHandle const& other);
    ~DataHandle() override;
};

class EmitterHandle : public Handle {
public:
    EmitterHandle() = default;
    EmitterHandle(int64_t id, AudexEngineInternal** engine, Handlable* object, unsigned stamp,
                  unsigned slot);
    EmitterHandle(EmitterHandle const& other);
    EmitterHandle& operator=(EmitterHandle const& other);
    ~EmitterHandle() override;
};

} // namespace audex
