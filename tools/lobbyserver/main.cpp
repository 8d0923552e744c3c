// vnlobbyserver [--port N] [--seconds S] [--match-port P]: runs the project's lobby server on
// 127.0.0.1 for S seconds (60 by default) and stops by itself. Prints the port it listens on.
#include "vntools/LobbyServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    vntools::LobbyServer::Settings settings;
    long seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            settings.port = static_cast<uint16_t>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--match-port") == 0)
            settings.matchPort = static_cast<uint16_t>(std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: vnlobbyserver [--port N] [--seconds S] [--match-port P]\n");
            return 2;
        }
    }
    vntools::LobbyServer server(settings);
    if (!server.Listening()) {
        std::fprintf(stderr, "vnlobbyserver: cannot listen on 127.0.0.1:%u\n", settings.port);
        return 1;
    }
    std::printf("vnlobbyserver: listening on 127.0.0.1:%u for %ld s\n", server.Port(), seconds);
    std::fflush(stdout);
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        server.Step(100);
    return 0;
}
