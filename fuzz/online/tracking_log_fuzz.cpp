// Feeds arbitrary bytes to the tracking log's queue-file reader (both layouts), then formats the
// form body of every event read and writes the queue back into memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vnwebtools/tracking/TrackingLog.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    TrackingLog::Config config;
    config.saveFolder = "/nonexistent-tracking-folder/";
    TrackingLog::CreateInstance(config);
    TrackingLog* log = TrackingLog::GetInstance();
    log->LoadLogFromBytes(std::string(reinterpret_cast<char const*>(data), size));
    std::string body;
    std::string bytes;
    vnf::ByteWriter stream(bytes);
    for (int i = 0; i < log->GetCount(); ++i) {
        TrackingEventBase const* event = log->GetEvent(i);
        event->ToPOSTString(i, body);
        event->WriteToStream(stream);
        (void)event->ToString();
    }
    TrackingLog::DestroyInstance();
    return 0;
}
