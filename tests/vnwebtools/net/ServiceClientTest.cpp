/*
 * Checks the discovery client Orrery and the asset client Skarn against a local server whose
 * handler maps exact targets to canned replies. Each test points the client's settings at a
 * loopback port, starts a request, waits in Poll until it is no longer running, and then checks
 * the state and the result. Failures come from a 404, a port that refuses connections, and a
 * certificate the client has no reason to trust.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LoopbackHttpServer.h"
#include "TestCertificates.h"
#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnwebtools/VnWebTools.h"
#include "vnwebtools/concord/Orrery.h"
#include "vnwebtools/concord/Skarn.h"

namespace vnconcord {
namespace {

using vnwt::test::HttpReply;
using vnwt::test::HttpRequestSeen;
using vnwt::test::LoopbackHttpServer;
using vnwt::test::MakeReply;

class ServiceClientTest : public vnwt::test::WebToolsTest {
protected:
    // Works for both clients, which share GetState and the SERVICE_ values. The state is read
    // again after the wait, so a wait that ran out shows up as a mismatch in the caller's check.
    template <class Client>
    static int32_t Poll(Client& client)
    {
        WaitFor([&] { return client.GetState() != SERVICE_RUNNING; });
        return client.GetState();
    }

    vnwt::test::RefusingPort m_refusing;
};

TEST_F(ServiceClientTest, DiscoveryAnswersAndGoesIdle)
{
    LoopbackHttpServer server([](HttpRequestSeen const& seen) {
        if (seen.target == "/locate/asset")
            return HttpReply{MakeReply(200, "OK", "127.0.0.1:4443\n")};
        return HttpReply{MakeReply(404, "Not Found", "")};
    });
    Orrery::CreationSettings settings("asset", false);
    EXPECT_EQ(settings.address, Orrery::kProductionAddress);
    // The port is known as soon as the server is constructed, and the address carries no scheme.
    settings.address = "127.0.0.1:" + std::to_string(server.GetPort());
    Orrery orrery(settings);
    ASSERT_TRUE(orrery.StartDiscoveryRequest(nullptr));
    EXPECT_EQ(Poll(orrery), SERVICE_DONE);
    ASSERT_NE(orrery.GetServiceUrl(), nullptr);
    EXPECT_STREQ(orrery.GetServiceUrl(), "127.0.0.1:4443\n") << "the line break is kept";
    // Poll has read SERVICE_DONE twice without clearing it; the state is expected to turn idle
    // once the URL has been fetched.
    EXPECT_EQ(orrery.GetState(), SERVICE_IDLE);

    // The argument replaces the name from the settings, giving /locate/nothing, which the handler
    // answers with 404.
    ASSERT_TRUE(orrery.StartDiscoveryRequest("nothing"));
    EXPECT_EQ(Poll(orrery), SERVICE_FAILED);
    EXPECT_EQ(orrery.GetServiceUrl(), nullptr);
    EXPECT_EQ(orrery.GetState(), SERVICE_FAILED) << "a failure sticks";
    // Exactly two entries also means that the 404 was not retried.
    auto seen = server.GetRequests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, "/locate/nothing");
}

TEST_F(ServiceClientTest, UnreachableServicesFailInsteadOfAnsweringEmpty)
{
    Orrery::CreationSettings settings("asset");
    settings.address = m_refusing.Address();
    Orrery orrery(settings);
    ASSERT_TRUE(orrery.StartDiscoveryRequest(nullptr));
    EXPECT_EQ(Poll(orrery), SERVICE_FAILED);
    EXPECT_EQ(orrery.GetServiceUrl(), nullptr);

    Skarn skarn(Skarn::CreationSettings(settings.address.c_str(), "pid:vgi:build:android", "catalog"));
    ASSERT_TRUE(skarn.StartHashRequest(nullptr));
    EXPECT_EQ(Poll(skarn), SERVICE_FAILED);
    EXPECT_EQ(skarn.GetHash(), nullptr);

    // Neither the settings nor the call gives a name, so the start itself is refused and there is
    // nothing to poll.
    Orrery nothing(Orrery::CreationSettings(nullptr));
    EXPECT_FALSE(nothing.StartDiscoveryRequest(nullptr)) << "nothing to locate";
}

TEST_F(ServiceClientTest, AssetHashAndDataOverVerifiedTls)
{
    vnwt::test::Pem authority = vnwt::test::MakeAuthority("Asset test authority");
    // The client connects by IP address, so the certificate has to name that address for
    // verification to pass.
    vnwt::test::Pem certificate = vnwt::test::MakeServerCertificate(authority, "IP:127.0.0.1");
    vntest::TempDir dir;
    LoopbackHttpServer server([](HttpRequestSeen const& seen) {
        if (seen.target == "/assets/pid:vgi:build:android/catalog/hash")
            return HttpReply{MakeReply(200, "OK", "ABCDEF")};
        if (seen.target == "/assets/pid:vgi:build:android/catalog")
            return HttpReply{MakeReply(200, "OK", "[{\"id\":\"o\"}]")};
        if (seen.target == "/assets/pid:vgi:build:android/moved")
            return HttpReply{MakeReply(302, "Found", "", "Location: /assets/pid:vgi:build:android/catalog\r\n")};
        return HttpReply{MakeReply(404, "Not Found", "")};
    }, certificate.certificate, certificate.key);

    Skarn::CreationSettings settings(("127.0.0.1:" + std::to_string(server.GetPort())).c_str(),
                                     "pid:vgi:build:android", "catalog");
    settings.caFile = dir.Write("ca.pem", authority.certificate);
    Skarn skarn(settings);
    ASSERT_TRUE(skarn.StartHashRequest(nullptr));
    EXPECT_EQ(Poll(skarn), SERVICE_DONE);
    void const* data = nullptr;
    unsigned size = 0;
    // A result belongs to the kind of request that made it: no data after a hash request, and no
    // hash after the data request below.
    EXPECT_FALSE(skarn.GetData(data, size)) << "no data from a hash request";
    ASSERT_NE(skarn.GetHash(), nullptr);
    EXPECT_STREQ(skarn.GetHash(), "ABCDEF");
    // Read a second time to show that fetching the hash does not use it up.
    EXPECT_STREQ(skarn.GetHash(), "ABCDEF");

    // The 302 names a path without a host, so the client has to resolve it against the same server
    // and ends up with the catalogue's body.
    ASSERT_TRUE(skarn.StartDataRequest("moved"));
    EXPECT_EQ(Poll(skarn), SERVICE_DONE);
    EXPECT_EQ(skarn.GetHash(), nullptr);
    ASSERT_TRUE(skarn.GetData(data, size));
    EXPECT_EQ(std::string(static_cast<char const*>(data), size), "[{\"id\":\"o\"}]");

    ASSERT_TRUE(skarn.StartDataRequest("missing"));
    EXPECT_EQ(Poll(skarn), SERVICE_FAILED);
    EXPECT_FALSE(skarn.GetData(data, size));
    // Purge is what brings a failed client back to idle.
    skarn.Purge();
    EXPECT_EQ(skarn.GetState(), SERVICE_IDLE);

    // The same server under an authority the client does not trust fails.
    Skarn::CreationSettings untrusted = settings;
    // Only the CA file differs from the settings that worked above, which ties the failure to the
    // certificate check.
    untrusted.caFile.clear();
    Skarn stranger(untrusted);
    ASSERT_TRUE(stranger.StartHashRequest(nullptr));
    EXPECT_EQ(Poll(stranger), SERVICE_FAILED);
}

} // namespace
} // namespace vnconcord
