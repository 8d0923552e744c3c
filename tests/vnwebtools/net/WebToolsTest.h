#pragma once
// Fixture of the network tests: an initialised facade without its update thread (the tests
// purge by calling Update), checked at the end for requests or connections nobody gave back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vnwebtools/VnWebTools.h"

namespace vnwt::test {

class WebToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VnWebTools::CreationSettings settings;
        settings.updateThread = false;
        settings.appName = "Vexmoor3";
        settings.appVersion = "2";
        m_tools = VnWebTools::GetInstance();
        ASSERT_TRUE(m_tools->Initialize(settings));
    }

    void TearDown() override
    {
        // Owners such as the store exchange may have destroyed the facade already.
        if (!VnWebTools::HasInstance())
            return;
        m_tools = VnWebTools::GetInstance();
        m_tools->Update();
        EXPECT_EQ(m_tools->GetConnectionCount(), 0u) << "a connection was not given back";
        EXPECT_EQ(m_tools->GetRequestCount(), 0u) << "a request was not given back";
        EXPECT_TRUE(VnWebTools::DestroyInstance());
    }

    // Waits, bounded by a generous time rather than a count, until done() holds.
    template <class Done>
    static bool WaitFor(Done done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    VnWebTools* m_tools = nullptr;
};

} // namespace vnwt::test
