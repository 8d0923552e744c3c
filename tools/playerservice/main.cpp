// vnplayerservice --db FILE [--port N] [--seconds S] [--mode normal|stall|close|garbage|slow]
// [--cert PEM --key PEM]: runs the project's player service on 127.0.0.1 for S seconds (60 by
// default), speaking TLS with a certificate, and stops by itself. Prints the port it listens on.
#include "vntools/PlayerService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    using vntools::PlayerService;
    PlayerService::Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        char const* value = argv[i + 1];
        if (std::strcmp(argv[i], "--db") == 0) {
            settings.databasePath = value;
        } else if (std::strcmp(argv[i], "--cert") == 0) {
            settings.certificateFile = value;
        } else if (std::strcmp(argv[i], "--key") == 0) {
            settings.keyFile = value;
        } else if (std::strcmp(argv[i], "--port") == 0) {
            settings.port = static_cast<uint16_t>(std::atoi(value));
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            settings.seconds = std::atoi(value);
        } else if (std::strcmp(argv[i], "--mode") == 0) {
            settings.mode = std::strcmp(value, "stall") == 0     ? PlayerService::Mode::Stall
                            : std::strcmp(value, "close") == 0   ? PlayerService::Mode::EarlyClose
                            : std::strcmp(value, "garbage") == 0 ? PlayerService::Mode::Garbage
                            : std::strcmp(value, "slow") == 0    ? PlayerService::Mode::Slow
                                                                 : PlayerService::Mode::Normal;
        } else {
            argc = 0;
        }
    }
    if (argc == 0 || settings.databasePath.empty()) {
        std::fprintf(stderr, "usage: vnplayerservice --db FILE [--port N] [--seconds S] [--mode normal|stall|close|garbage|slow] [--cert PEM --key PEM]\n");
        return 2;
    }
    PlayerService service(settings);
    if (!service.Listening()) {
        std::fprintf(stderr, "vnplayerservice: cannot open the database or listen on 127.0.0.1:%u\n", settings.port);
        return 1;
    }
    std::printf("vnplayerservice: listening on 127.0.0.1:%u for %d s\n", service.Port(), settings.seconds);
    std::fflush(stdout);
    service.Run();
    return 0;
}
