// vnplayerservice --db FILE [--port N] [--seconds S] [--mode normal|stall|close|garbage|slow]
// [--cert PEM --key PEM] [--lobby HOST:PORT]: runs the project's player service on 127.0.0.1
// for S seconds (60 by default), speaking TLS with a certificate, and stops by itself. Prints
// the port it listens on. The lobby server it names is HOST:PORT (127.0.0.1:9000 by default).
// vnplayerservice --db FILE --add-user NAME: makes the account NAME with the password read
// from the first line of standard input (never from the command line), then ends.
#include "vntools/PlayerService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// What the game's text entry takes for a name or a password: 1 to 15 of ".", "_", digits and
// ASCII letters (nothing that could end a field of a request).
bool Typeable(std::string const& text)
{
    if (text.empty() || text.size() > 15)
        return false;
    for (char c : text)
        if (!(c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

int AddUser(vntools::PlayerService& service, std::string const& name)
{
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (!Typeable(name) || !Typeable(password)) {
        std::fprintf(stderr, "vnplayerservice: a name and a password are 1 to 15 letters, digits, '.' or '_'\n");
        return 2;
    }
    std::string const answer = service.Answer("f|11|u|" + name + "|p|" + password + "|e||c||");
    if (answer.find("|r|s|") != std::string::npos) {
        std::printf("vnplayerservice: the account %s is made\n", name.c_str());
        return 0;
    }
    std::fprintf(stderr, "vnplayerservice: the account %s is not made (%s)\n", name.c_str(),
                 answer.find("|e|48|") != std::string::npos ? "the name is taken" : "the database refused it");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using vntools::PlayerService;
    PlayerService::Settings settings;
    std::string addUser;
    for (int i = 1; i + 1 < argc; i += 2) {
        char const* value = argv[i + 1];
        if (std::strcmp(argv[i], "--db") == 0) {
            settings.databasePath = value;
        } else if (std::strcmp(argv[i], "--cert") == 0) {
            settings.certificateFile = value;
        } else if (std::strcmp(argv[i], "--key") == 0) {
            settings.keyFile = value;
        } else if (std::strcmp(argv[i], "--add-user") == 0) {
            addUser = value;
        } else if (std::strcmp(argv[i], "--lobby") == 0) {
            settings.lobbyAddress = value;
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
        std::fprintf(stderr, "usage: vnplayerservice --db FILE [--port N] [--seconds S] [--mode normal|stall|close|garbage|slow] [--cert PEM --key PEM] [--lobby HOST:PORT] | --db FILE --add-user NAME\n");
        return 2;
    }
    PlayerService service(settings);
    if (!service.Listening()) {
        std::fprintf(stderr, "vnplayerservice: cannot open the database or listen on 127.0.0.1:%u\n", settings.port);
        return 1;
    }
    if (!addUser.empty())
        return AddUser(service, addUser);
    std::printf("vnplayerservice: listening on 127.0.0.1:%u for %d s\n", service.Port(), settings.seconds);
    std::fflush(stdout);
    service.Run();
    return 0;
}
