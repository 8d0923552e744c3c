#pragma once
// Placeholder until threads land.

namespace vnf {

class Thread {
public:
    static void OnStart() {}
    static bool sIsMain();
};

} // namespace vnf
