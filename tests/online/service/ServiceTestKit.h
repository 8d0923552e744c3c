#pragma once
// What the service component tests share: an observer that records each report as text, the
// configuration of a service on 127.0.0.1, polling a component until its request is over, and
// starting the project's player service.
#include "online/net/CIPhoneSocket.h"
#include "online/port/SSEncDec.h"
#include "online/service/VNQuorixGravlinLeaderboard.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "online/service/VNQuorixWebComponent.h"
#include "vnf/net/Socket.h"
#include "vntools/PlayerService.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace servicetest {

struct Recorder : online::VNQuorixObserver {
    std::vector<std::string> calls;
    void OnNetworkError() override { calls.push_back("network"); }
    void OnRequestTimeout(int id) override { calls.push_back("timeout " + std::to_string(id)); }
    void OnRequestSuccess(int id, char* data, int length) override
    {
        calls.push_back("success " + std::to_string(id) + " [" +
                        (data ? std::string(data, static_cast<std::size_t>(length)) : "") + "]");
    }
    void OnRequestFailure(int id, int code) override
    {
        calls.push_back("failure " + std::to_string(id) + " " + std::to_string(code));
    }
    std::string Last() const { return calls.empty() ? std::string() : calls.back(); }
};

// The menus and avatar queue around the game's leaderboard, counting what is asked of them.
struct LeaderboardHost : online::VNQuorixGameLeaderboardHost {
    int menuRefreshes = 0;
    int statsRefreshes = 0;
    int scoreUploads = 0;
    bool listSet = false;
    int clears = 0;
    int queued = 0;
    std::vector<std::string> loaded;
    void RefreshLeaderboardMenu() override { ++menuRefreshes; }
    void RefreshPlayerStats() override { ++statsRefreshes; }
    void ScoreUploadSuccess() override { ++scoreUploads; }
    bool IsAvatarListSet(int) override { return listSet; }
    void InitAvatarsList(int, int) override { listSet = true; }
    void ClearAvatarList(int) override { ++clears; }
    int GetAvatarRequestCount() override { return queued; }
    void LoadAvatar(int, char const* name) override
    {
        loaded.push_back(name);
        ++queued;
    }
};

// A service at http://127.0.0.1/q.php, game id 42, game version 1.2.3.
inline void UseLoopbackService()
{
    online::VNQuorixSereverConfig::Reset();
    online::VNQuorixSereverConfig::s_urlMap = {{"QuorixURL", "http://127.0.0.1/q.php"}, {"QuorixPHPVerNo", "3"}};
    online::VNQuorixSereverConfig::m_webConfig_vgi = 42;
    std::strcpy(online::VNQuorixSereverConfig::s_GameVersion, "1.2.3");
    online::CIPhoneSocket::Startup();
}

// Polls the component's transfer until it is over (bounded by real time).
inline void FinishRequest(online::VNQuorixWebComponent& c)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (c.IsPending() && std::chrono::steady_clock::now() < deadline) {
        c.VNQuorixWebComponent::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The project's player service on its own thread, keeping its data in databasePath, speaking
// TLS when a certificate and key are given; the service port points at it.
inline std::unique_ptr<vntools::PlayerService> StartPlayerService(std::string const& databasePath,
                                                                 vntools::PlayerService::Mode mode,
                                                                 std::string const& certificate = std::string(),
                                                                 std::string const& key = std::string())
{
    vntools::PlayerService::Settings settings;
    settings.databasePath = databasePath;
    settings.mode = mode;
    settings.certificateFile = certificate;
    settings.keyFile = key;
    auto service = std::make_unique<vntools::PlayerService>(settings);
    if (!service->Listening())
        return nullptr;
    service->Start();
    online::VNQuorixHttp::SetServicePort(service->Port());
    return service;
}

// A client of its own, not the online library's: sends one request text to the service on
// 127.0.0.1:port as a GET and answers the reply's body ("" when there is none within 10 s).
inline std::string AskRaw(uint16_t port, std::string const& requestText)
{
    std::unique_ptr<char[]> blob(online::SSEncDec_String2Blob(requestText.c_str()));
    std::string const request = "GET /q.php?b=" + std::string(blob ? blob.get() : "") +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    std::string reply;
    if (fd != vnf::net::kNoSocket &&
        vnf::net::Connect(fd, vnf::net::Address{vnf::net::kLoopbackIp, port}) == vnf::net::ConnectState::Connected &&
        vnf::net::Send(fd, request.data(), request.size()) == static_cast<long>(request.size())) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (vnf::net::Poll(fd, vnf::net::kReadable, 100) <= 0)
                continue;
            char buffer[4096];
            long const got = vnf::net::Recv(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    vnf::net::Close(fd);
    std::size_t const body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// The value after key in a reply body's "|"-separated fields ("" when absent).
inline std::string ReplyValue(std::string const& body, std::string const& key)
{
    std::string const wanted = "|" + key + "|";
    std::size_t const at = body.find(wanted);
    if (at == std::string::npos)
        return std::string();
    std::size_t const start = at + wanted.size();
    return body.substr(start, body.find('|', start) - start);
}

} // namespace servicetest
