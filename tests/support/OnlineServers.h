#pragma once
// The online servers a program test starts for the real program: the project's lobby server on
// a thread of its own (until the test ends, at most five minutes) and its player service with
// the test's accounts; and the login screen's steps: a name and a password typed on the
// program's keyboard, then "Log in".
#include "support/ProgramWindow.h"

#include "vntools/LobbyServer.h"
#include "vntools/PlayerService.h"
#include "vntools/SampleOnline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vntest {

// The lobby server; the match-host push names matchPort on 127.0.0.1. Enough connections from
// one address for the rooms of a page and more.
class LobbyThread {
public:
    explicit LobbyThread(uint16_t matchPort) : mServer(ServerSettings(matchPort))
    {
        mThread = std::thread([this] {
            auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
            bool held = false;
            while (!mStop && std::chrono::steady_clock::now() < end) {
                if (mHold != held)
                    mServer.HoldCreateAnswers(held = mHold);
                mServer.Step(20);
                std::lock_guard<std::mutex> lock(mMutex);
                mNames = mServer.LobbyNames();
            }
        });
    }
    ~LobbyThread()
    {
        mStop = true;
        mThread.join();
    }
    bool Listening() const { return mServer.Listening(); }
    int Port() const { return mServer.Port(); }
    // While held, a room asked for is made but its answer waits (a slow server); released, the
    // answers go out on the server's next step.
    void HoldCreateAnswers(bool hold) { mHold = hold; }
    // From now on the server knows each logged-in player by his account's name at that player
    // service (else by his user id). The service must outlive the thread, or be taken back
    // with null first.
    void NameAccountsAt(vntools::PlayerService* service)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mAccounts = service;
    }
    // The open lobbies' names as the server's last step left them.
    std::vector<std::string> Names() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNames;
    }

private:
    vntools::LobbyServer::Settings ServerSettings(uint16_t matchPort)
    {
        vntools::LobbyServer::Settings settings;
        settings.matchPort = matchPort;
        settings.maxPerAddress = 16;
        settings.userName = [this](std::string const& userId) {
            std::lock_guard<std::mutex> lock(mMutex);
            return mAccounts ? mAccounts->AccountName(userId) : std::string();
        };
        return settings;
    }

    vntools::LobbyServer mServer;
    mutable std::mutex mMutex;
    std::vector<std::string> mNames;
    vntools::PlayerService* mAccounts = nullptr;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mHold{false};
    std::thread mThread;
};

// The player service on a loopback port the system gives, its data in databasePath, the lobby
// it names at lobbyPort on 127.0.0.1; it stops by itself after five minutes (not yet started).
inline std::unique_ptr<vntools::PlayerService> MakePlayerService(std::string const& databasePath, int lobbyPort)
{
    vntools::PlayerService::Settings settings;
    settings.databasePath = databasePath;
    settings.seconds = 300;
    settings.lobbyAddress = "127.0.0.1:" + std::to_string(lobbyPort);
    return std::make_unique<vntools::PlayerService>(settings);
}

// An account of that name whose password is the name and "pw7"; false when refused.
inline bool RegisterAccount(vntools::PlayerService& service, std::string const& name)
{
    return service.Answer("f|11|u|" + name + "|p|" + name + "pw7|e||c|FR|").find("|r|s|") != std::string::npos;
}

// On the login screen: the name typed into its field (the keyboard opens over the screen and
// closes on Return), the password into its own, then "Log in". False, with `why` saying which
// step did not show, when one does not within 20 s.
inline bool TypeLoginAndLogIn(ProgramWindow& w, std::string const& name, std::string const& password, std::string& why)
{
    namespace sample = vntools::sample;
    using namespace std::chrono_literals;
    auto const login = [](WindowPicture const& s) { return s.HasButton(sample::kLoginButton); };
    auto const keyboard = [](WindowPicture const& s) { return !s.HasButton(sample::kLoginButton); };
    int const nameLine[4] = {sample::kLoginNameField[0], sample::kLoginNameField[1] + 8, sample::kLoginNameField[2],
                             sample::kLoginNameField[3] - 8};
    struct Step {
        int const* field;
        std::string text;
    };
    for (Step const& step : {Step{sample::kLoginNameField, name}, Step{sample::kLoginPasswordField, password}}) {
        if (!w.TapUntil((step.field[0] + step.field[2]) / 2, (step.field[1] + step.field[3]) / 2, OnlineLoginShown, keyboard)) {
            why = "the keyboard did not open";
            return false;
        }
        w.Type(step.text);
        if (!w.WaitFor(20s, login)) {
            why = "the keyboard did not close";
            return false;
        }
    }
    if (!w.WaitFor(20s, [&](WindowPicture const& s) {
            return login(s) && s.HasText(nameLine[0], nameLine[1], nameLine[2], nameLine[3]);
        })) {
        why = "the name is not in its field";
        return false;
    }
    // Log in leaves the login screen; tried again only should the screen stay long after.
    if (!w.TapInUntil(sample::kLoginButton, OnlineLoginShown, [](WindowPicture const& s) { return !OnlineLoginShown(s); })) {
        why = "Log in did not leave the login screen";
        return false;
    }
    return true;
}

} // namespace vntest
