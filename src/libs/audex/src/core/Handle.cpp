/*
 * Keeps engine reference counts in step with the lifetime of data and emitter handles.
 * Construction, copying, assignment and destruction all pass through shared templates, which pick
 * the matching engine call by overloading on the handle type. Each of them does nothing to the
 * counts when LiveEngine returns null, so a handle may outlast its engine.
 */
#include "audex/core/Handle.h"

#include "audex/core/AudexEngineInternal.h"
#include "audex/core/Handlable.h"

namespace audex {

void Handle::CopyFields(Handle const& other)
{
    mId = other.mId;
    mStamp = other.mStamp;
    mStampSlot = other.mStampSlot;
    mObject = other.mObject;
    mEngine = other.mEngine;
}

namespace {

// Data and emitter handles differ only in which of the engine's reference counts they hold.
void Increase(AudexEngineInternal& e, DataHandle const& h) { e.IncreaseDataObjectRefCount(h); }
void Increase(AudexEngineInternal& e, EmitterHandle const& h) { e.IncreaseEmitterObjectRefCount(h); }
void Decrease(AudexEngineInternal& e, DataHandle const& h) { e.DecreaseDataObjectRefCount(h); }
void Decrease(AudexEngineInternal& e, EmitterHandle const& h) { e.DecreaseEmitterObjectRefCount(h); }

} // namespace

template <class H>
void Handle::Adopt(H& self)
{
    if (AudexEngineInternal* e = self.LiveEngine()) {
        // With an object at hand it is retained directly; otherwise the engine is asked to count
        // the reference for this handle.
        if (self.mObject)
            self.mObject->Retain();
        else
            Increase(*e, self);
    }
}

template <class H>
void Handle::CopyCounted(H& self, H const& other)
{
    // The fields must be in place first, since LiveEngine and Increase work from self. A copy goes
    // through the engine and doesn't touch mObject directly, as the object may have been detached
    // since.
    self.CopyFields(other);
    if (AudexEngineInternal* e = self.LiveEngine())
        Increase(*e, self);
}

template <class H>
H& Handle::AssignCounted(H& self, H const& other)
{
    // Without this test, self-assignment would give up its own reference before taking it again,
    // and could briefly drop the count to zero. Two separate handles to one object are fine,
    // because other's reference covers the gap.
    if (&self == &other)
        return self;
    ReleaseCounted(self);
    CopyCounted(self, other);
    return self;
}

template <class H>
void Handle::ReleaseCounted(H& self)
{
    if (AudexEngineInternal* e = self.LiveEngine())
        Decrease(*e, self);
}

DataHandle::DataHandle(int64_t id, AudexEngineInternal** engine, Handlable* object,
                       unsigned stamp, unsigned slot)
    : Handle(id, engine, object, stamp, slot)
{
    Adopt(*this);
}

DataHandle::DataHandle(DataHandle const& other) : Handle() { CopyCounted(*this, other); }

DataHandle& DataHandle::operator=(DataHandle const& other) { return AssignCounted(*this, other); }

DataHandle::~DataHandle() { ReleaseCounted(*this); }

EmitterHandle::EmitterHandle(int64_t id, AudexEngineInternal** engine, Handlable* object,
                             unsigned stamp, unsigned slot)
    : Handle(id, engine, object, stamp, slot)
{
    Adopt(*this);
}

EmitterHandle::EmitterHandle(EmitterHandle const& other) : Handle() { CopyCounted(*this, other); }

EmitterHandle& EmitterHandle::operator=(EmitterHandle const& other)
{
    return AssignCounted(*this, other);
}

EmitterHandle::~EmitterHandle() { ReleaseCounted(*this); }

} // namespace audex
