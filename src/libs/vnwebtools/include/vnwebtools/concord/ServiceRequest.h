#pragma once
// What the service clients share: their four states and the rule that turns a connection's
// state and response into one. A failed transfer (no status, a broken body, a refused peer) is
// a failure, not a "done" with code 0.
#include <cstdint>

namespace vnwt {
class UrlConnection;
}

namespace vnconcord {

enum ServiceState : int32_t {
    SERVICE_IDLE = 0,
    SERVICE_RUNNING = 1,
    SERVICE_DONE = 2,
    SERVICE_FAILED = 3,
};

// Done and failed stick; otherwise the state follows the connection.
int32_t RefreshServiceState(int32_t state, vnwt::UrlConnection* connection);

} // namespace vnconcord
