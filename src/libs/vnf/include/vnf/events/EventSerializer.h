#pragma once
// Turning framework events into bytes and back. Device references travel as indices among the
// input manager's devices, screen positions as positions normalised to the screen.
#include "vnf/events/ByteArrayReader.h"
#include "vnf/events/ByteArrayWriter.h"
#include "vnf/events/CoreEvent.h"

namespace vnf {

class EventSerializer {
public:
    virtual ~EventSerializer() = default;
    // False when the type is not one this serializer knows (only the header is written then).
    virtual bool Serialize(ByteArrayWriter& writer, CoreEvent const& event) = 0;
    // False when the bytes are short or of a type this serializer does not know.
    virtual bool Unserialize(CoreEvent::DataType& cell, ByteArrayReader& reader) = 0;

    static uint16_t* GetEventFlags(CoreEvent& event) { return &event.flags; }
};

// The framework's own types: application values, mouse, keyboard, sensors and touches.
class AppEventSerializer : public EventSerializer {
public:
    bool Serialize(ByteArrayWriter& writer, CoreEvent const& event) override;
    bool Unserialize(CoreEvent::DataType& cell, ByteArrayReader& reader) override;
};

} // namespace vnf
