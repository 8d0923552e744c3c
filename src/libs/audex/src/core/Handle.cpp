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

DataHandle::DataHandle(int64_t id, AudexEngineInternal** engine, Handlable* object,
                       unsigned stamp, unsigned slot)
    : Handle(id, engine, object, stamp, slot)
{
    if (AudexEngineInternal* e = LiveEngine()) {
        if (mObject)
            mObject->Retain();
        else
            e->IncreaseDataObjectRefCount(*this);
    }
}

DataHandle::DataHandle(DataHandle const& other) : Handle()
{
    CopyFields(other);
    if (AudexEngineInternal* e = LiveEngine())
        e->IncreaseDataObjectRefCount(*this);
}

DataHandle& DataHandle::operator=(DataHandle const& other)
{
    if (this == &other)
        return *this;
    if (AudexEngineInternal* e = LiveEngine())
        e->DecreaseDataObjectRefCount(*this);
    CopyFields(other);
    if (AudexEngineInternal* e = LiveEngine())
        e->IncreaseDataObjectRefCount(*this);
    return *this;
}

DataHandle::~DataHandle()
{
    if (AudexEngineInternal* e = LiveEngine())
        e->DecreaseDataObjectRefCount(*this);
}

EmitterHandle::EmitterHandle(int64_t id, AudexEngineInternal** engine, Handlable* object,
                             unsigned stamp, unsigned slot)
    : Handle(id, engine, object, stamp, slot)
{
    if (AudexEngineInternal* e = LiveEngine()) {
        if (mObject)
            mObject->Retain();
        else
            e->IncreaseEmitterObjectRefCount(*this);
    }
}

EmitterHandle::EmitterHandle(EmitterHandle const& other) : Handle()
{
    CopyFields(other);
    if (AudexEngineInternal* e = LiveEngine())
        e->IncreaseEmitterObjectRefCount(*this);
}

EmitterHandle& EmitterHandle::operator=(EmitterHandle const& other)
{
    if (this == &other)
        return *this;
    if (AudexEngineInternal* e = LiveEngine())
        e->DecreaseEmitterObjectRefCount(*this);
    CopyFields(other);
    if (AudexEngineInternal* e = LiveEngine())
        e->IncreaseEmitterObjectRefCount(*this);
    return *this;
}

EmitterHandle::~EmitterHandle()
{
    if (AudexEngineInternal* e = LiveEngine())
        e->DecreaseEmitterObjectRefCount(*this);
}

} // namespace audex
