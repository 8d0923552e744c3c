// The project's player service answering arbitrary request texts (an in-memory database, one
// player logged in as user 1, each request tried without and with the session): every answer
// is a reply text of its own kind, and nothing the request says reaches the SQL but as a bound
// value.
#include "vntools/PlayerService.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The login's session id, which a request must carry to reach past the session check.
std::string g_sid;

void Check(std::string const& answer)
{
    if (answer.size() < 6 || (answer[0] != 'f' && answer[0] != 'g') || answer.find("|r|") == std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<vntools::PlayerService> service = [] {
        vntools::PlayerService::Settings settings;
        settings.databasePath = ":memory:";
        auto s = std::make_unique<vntools::PlayerService>(settings);
        s->Answer("f|11|u|fz|p|pw|e|e|c|FR|");
        std::string const login = s->Answer("f|15|u|fz|p|pw|");
        std::size_t const at = login.find("|sid|");
        if (at != std::string::npos)
            g_sid = login.substr(at + 5, login.find('|', at + 5) - at - 5);
        return s;
    }();
    if (size > 4096)
        return 0;
    std::string const request(reinterpret_cast<char const*>(data), size);
    Check(service->Answer(request));
    Check(service->Answer(request + "sid|" + g_sid + "|"));
    return 0;
}
