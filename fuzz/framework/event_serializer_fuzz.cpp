// Event bytes read back into a queue cell: never past the input or the cell, and what was read
// writes back to the same bytes (for the types whose fields travel unchanged).
#include "vnf/events/EventSerializer.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    vnf::AppEventSerializer serializer;
    vnf::ByteArrayReader reader(data, size);
    vnf::CoreEvent::DataType cell;
    if (!serializer.Unserialize(cell, reader))
        return 0;
    vnf::CoreEvent header;
    std::memcpy(&header, cell.bytes, sizeof(header));
    bool const exact = header.type == vnf::AET_ORIENTATION || header.type == vnf::AET_SYSTEM ||
                       header.type == vnf::IET_KEY_PRESSED || header.type == vnf::IET_KEY_RELEASED ||
                       (header.type >= vnf::IET_GAMEPAD_SENSOR_STICK_CHANGED &&
                        header.type <= vnf::IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED);
    vnf::ByteArrayWriter writer;
    if (!serializer.Serialize(writer, *reinterpret_cast<vnf::CoreEvent const*>(cell.bytes)))
        std::abort();
    std::size_t const consumed = size - reader.Remaining();
    if (writer.GetSize() != consumed)
        std::abort();
    // Floats compare as bytes, so a NaN payload must survive too. The device index after the
    // header is written from the device found, which (with no application) is none: index 0.
    bool const indexed = header.type >= vnf::IET_MOUSE_BTN_DOWN;
    std::size_t const skipFrom = 4, skipTo = indexed ? 8 : 4;
    if (exact && (std::memcmp(writer.GetData(), data, skipFrom) != 0 ||
                  std::memcmp(writer.GetData() + skipTo, data + skipTo, consumed - skipTo) != 0))
        std::abort();
    return 0;
}
