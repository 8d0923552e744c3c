#pragma once
// The project's store service for a program test: the sample's catalogue, sold on a loopback
// port the system chooses with a certificate made in a folder of the test's, for five minutes.
#include "support/TempDir.h"

#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"

#include <gtest/gtest.h>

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

} // namespace vntest
