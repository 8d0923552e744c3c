// Where the game looks for the store service (VN_STORE_SERVICE) and posts its usage events
// (VN_TRACKING_SERVICE): the setting when it is HOST:PORT, else the build's own address on this
// machine.
#include "App/iZul.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StoreServiceAddress, AHostAndPortIsTakenAndAnythingElseFallsBackToTheDefault)
{
    std::string const fallback = iZul::s_storeDiscovery;
    EXPECT_EQ(fallback, "127.0.0.1:20000");
    struct Case {
        char const* setting;
        std::string expected;
    };
    Case const cases[] = {
        {nullptr, fallback},
        {"", fallback},
        {"127.0.0.1:20001", "127.0.0.1:20001"},
        {"localhost:8", "localhost:8"},
        {"127.0.0.1", fallback},
        {":20001", fallback},
        {"127.0.0.1:", fallback},
        {"127.0.0.1:0", fallback},
        {"127.0.0.1:65536", fallback},
        {"127.0.0.1:20001x", fallback},
        {"127.0.0.1:-5", fallback},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(iZul::StoreServiceAddress(c.setting), c.expected) << (c.setting ? c.setting : "(none)");
        // The usage events' address takes the same settings.
        std::string const tracking = c.expected == fallback ? std::string(iZul::s_trackingUrl) : "http://" + c.expected + "/";
        EXPECT_EQ(iZul::TrackingUrl(c.setting), tracking) << (c.setting ? c.setting : "(none)");
    }
    EXPECT_EQ(std::string(iZul::s_trackingUrl), "http://127.0.0.1:8090/");
}

} // namespace
