#pragma once
// Placeholder until file streams land.

namespace vnf {

class FileStream {
public:
    // Completion callbacks run on the reader thread, so there is nothing to dispatch here.
    static void DispatchDoneReads() {}
};

} // namespace vnf
