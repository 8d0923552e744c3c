#pragma once
// An application object for tests: no platform init, and it consumes nothing. Devices and
// event producers reach the event and input managers through App::GetInstance(), so a test
// that raises events keeps one of these alive.
#include "vnf/app/App.h"

namespace vntest {

class TestApp : public vnf::App {
public:
    bool OnEvent(vnf::CoreEvent const&) override { return false; }
};

} // namespace vntest
