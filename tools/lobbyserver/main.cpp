// vnlobbyserver [--port N] [--seconds S] [--match-port P] [--players FILE]: runs the project's
// lobby server on 127.0.0.1 for S seconds (60 by default) and stops by itself. Prints the port it
// listens on. With --players (the player service's database) a player is known by his account's
// name rather than by the user id his login carries.
#include "vntools/LobbyServer.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The account's name for a user id, read from the database as it stands (the player service
// writes it); empty for an id that is not a number, an unknown id or a database that cannot be read.
std::string AccountName(std::string const& database, std::string const& userId)
{
    if (userId.empty() || userId.size() > 18 || userId.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    sqlite3* db = nullptr;
    std::string name;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 200);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM users WHERE id = ?", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, std::strtoll(userId.c_str(), nullptr, 10));
            if (sqlite3_step(s) == SQLITE_ROW)
                if (unsigned char const* text = sqlite3_column_text(s, 0))
                    name = reinterpret_cast<char const*>(text);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return name;
}

} // namespace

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
        else if (std::strcmp(argv[i], "--players") == 0)
            settings.userName = [database = std::string(argv[i + 1])](std::string const& userId) {
                return AccountName(database, userId);
            };
        else {
            std::fprintf(stderr, "usage: vnlobbyserver [--port N] [--seconds S] [--match-port P] [--players FILE]\n");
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
