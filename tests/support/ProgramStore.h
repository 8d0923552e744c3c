#pragma once
// The project's store service for a program test: the sample's catalogue, sold on a loopback
// port the system chooses with a certificate made in a folder of the test's, for five minutes;
// the mission's pause store as the program's window shows it.
#include "support/ProgramWindow.h"
#include "support/TempDir.h"

#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vntest {

// Starts the service; `environment` then points the program at it and names the certificate it
// trusts. A fatal failure when the service does not listen.
inline void StartSampleStore(TempDir const& keys, std::unique_ptr<vntools::StoreService>& service,
                             std::map<std::string, std::string>& environment)
{
    vntools::StoreService::Settings settings;
    settings.certificateFile = keys / "store-cert.pem";
    settings.keyFile = keys / "store-key.pem";
    settings.catalogue = vntools::sample::SampleStoreCatalogue();
    settings.assetName = vntools::sample::kStoreAssetName;
    settings.seconds = 300;
    service = std::make_unique<vntools::StoreService>(settings);
    ASSERT_TRUE(service->Listening()) << service->Error();
    service->Start();
    environment = {{"VN_STORE_SERVICE", "127.0.0.1:" + std::to_string(service->Port())},
                   {"VN_STORE_TRUST", settings.certificateFile}};
}

// The pause store's Buy by an item.
inline bool PauseBuyShown(WindowPicture const& s, int item)
{
    std::array<int, 4> const b = vntools::sample::PauseStoreBuyButton(item);
    int const r[4] = {b[0], b[1], b[2], b[3]};
    return s.HasButton(r);
}

// The back key pauses the mission (asked again while its intro may still hold the keys); the
// pause menu's Store, up to `shown`. `what` tells a store not so.
inline void OpenThePauseStore(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& shown, char const* what)
{
    using namespace std::chrono_literals;
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        window.Key("Escape");
        paused = window.WaitFor(10s, [](WindowPicture const& s) { return s.HasButton(vntools::sample::kPauseStoreButton); });
    }
    ASSERT_TRUE(paused) << "the pause menu shows no Store\n" << window.ConsoleTail();
    window.TapIn(vntools::sample::kPauseStoreButton);
    ASSERT_TRUE(window.WaitFor(20s, shown)) << what << "\n" << window.ConsoleTail();
}

} // namespace vntest
