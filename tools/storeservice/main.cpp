// vnstoreservice --cert PEM --key PEM [--port N] [--asset-port N] [--seconds S] [--catalogue FILE]:
// runs the project's store service on 127.0.0.1 for S seconds (60 by default) and stops by
// itself. Discovery answers plain HTTP on port N (20000 by default: where the game looks unless
// VN_STORE_SERVICE says otherwise); the catalogue and its hash go over TLS on the asset port (0
// by default: the system chooses; discovery names it). The certificate and key are made in
// those files when they do not exist (the game trusts the certificate named by
// VN_STORE_TRUST). The catalogue is the file given, else the sample's. Prints where it listens.
#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    vntools::StoreService::Settings settings;
    settings.port = 20000;
    std::string cataloguePath;
    bool usage = argc % 2 == 0;
    for (int i = 1; i + 1 < argc && !usage; i += 2) {
        char const* value = argv[i + 1];
        char* end = nullptr;
        long const number = std::strtol(value, &end, 10);
        bool const numeric = end && *end == 0 && number >= 0;
        if (std::strcmp(argv[i], "--cert") == 0)
            settings.certificateFile = value;
        else if (std::strcmp(argv[i], "--key") == 0)
            settings.keyFile = value;
        else if (std::strcmp(argv[i], "--catalogue") == 0)
            cataloguePath = value;
        else if (std::strcmp(argv[i], "--port") == 0 && numeric && number <= 65535)
            settings.port = static_cast<uint16_t>(number);
        else if (std::strcmp(argv[i], "--asset-port") == 0 && numeric && number <= 65535)
            settings.assetPort = static_cast<uint16_t>(number);
        else if (std::strcmp(argv[i], "--seconds") == 0 && numeric && number > 0 && number <= 31 * 24 * 3600)
            settings.seconds = static_cast<int>(number);
        else
            usage = true;
    }
    if (usage || settings.certificateFile.empty() || settings.keyFile.empty()) {
        std::fprintf(stderr, "usage: vnstoreservice --cert PEM --key PEM [--port N] [--asset-port N] [--seconds S] "
                             "[--catalogue FILE]\n");
        return 2;
    }
    if (cataloguePath.empty()) {
        settings.catalogue = vntools::sample::SampleStoreCatalogue();
    } else {
        std::ifstream in(cataloguePath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vnstoreservice: cannot read the catalogue %s\n", cataloguePath.c_str());
            return 1;
        }
        settings.catalogue.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    settings.assetName = vntools::sample::kStoreAssetName;
    vntools::StoreService service(settings);
    if (!service.Listening()) {
        std::fprintf(stderr, "vnstoreservice: %s\n", service.Error().c_str());
        return 1;
    }
    std::printf("vnstoreservice: discovery on 127.0.0.1:%u, the catalogue over TLS on 127.0.0.1:%u, for %d s\n",
                service.Port(), service.AssetPort(), settings.seconds);
    std::fflush(stdout);
    service.Run();
    return 0;
}
