#pragma once
// Front door of the web tools: a singleton that builds the user-agent text, creates every
// request and connection and keeps them in two registries, and runs an update thread
// ("VnWebToolsThread") that deletes what nobody holds any more, then runs the collector.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "vnwebtools/Managed.h"
#include "vnwebtools/Memory.h"
#include "vnwebtools/Mutex.h"
#include "vnwebtools/Thread.h"
#include "vnwebtools/UrlConnection.h"
#include "vnwebtools/UrlRequest.h"

namespace vnwt {

// Platform hook that may fill the application and platform strings; changes nothing here.
bool GetAppInfo(std::string& appName, std::string& appVersion, std::string& platformName,
                std::string& platformVersion, std::string& deviceDescription);

class VnWebTools : public Managed {
public:
    struct CreationSettings {
        CreationSettings();

        bool updateThread = true;
        uint32_t updateInterval = 100;   // milliseconds
        Thread::Priority updateThreadPriority = Thread::PRIORITY_HIGH;
        std::string appName;
        std::string appVersion;
        std::string platformName;
        std::string platformVersion;
        std::string deviceDescription;
    };

    static constexpr char const* kLibraryVersion = "1.0";

    static VnWebTools* GetInstance();
    static bool IsInitialized() { return s_isInitialized.load(std::memory_order_acquire); }
    static bool DestroyInstance();
    static bool HasInstance() { return s_instance != nullptr; }
    static std::string BuildUserAgent(CreationSettings const& settings);

    bool Initialize(CreationSettings const& settings);
    bool Shutdown();

    UrlRequest* CreateUrlRequest();
    UrlConnection* CreateUrlConnection(UrlConnection::CreationSettings& settings);
    UrlConnection* CreateUrlConnection();
    bool DestroyUrlRequest(UrlRequest* request);
    bool DestroyUrlConnection(UrlConnection* connection);
    bool Update();
    static void UpdateStatic(void* facade, void* unused);

    bool CanDelete() override { return GetReferenceCount() <= 0; }

    std::string GetUserAgent();
    CreationSettings GetSettings();
    std::size_t GetRequestCount();
    std::size_t GetConnectionCount();

    ~VnWebTools() override;

private:
    VnWebTools() = default;
    template <class T, class... Args>
    friend T* New(Args&&...);

    template <class T>
    using Registry = std::map<long, T*, std::less<long>, SAllocator<std::pair<long const, T*>>>;

    Registry<UrlConnection> m_connections;
    Registry<UrlRequest> m_requests;
    CreationSettings m_settings;
    std::string m_userAgent;
    Mutex m_lock;
    Thread* m_updateThread = nullptr;
    std::atomic<bool> m_running{false};

    static VnWebTools* s_instance;
    static std::atomic<bool> s_isInitialized;
};

} // namespace vnwt
