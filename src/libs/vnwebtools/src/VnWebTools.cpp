/*
 * Facade that creates, registers and finally deletes requests and connections, and that sets up
 * libcurl. Initialize must succeed before anything can be created. The Create calls take a
 * reference for the caller, the Destroy calls only give it back, and Update later deletes the
 * objects whose CanDelete() agrees. Update runs on an optional background thread or is called by
 * the program. The registries, the settings and the user agent are guarded by m_lock.
 */
#include "vnwebtools/VnWebTools.h"

#include <vector>

#include <curl/curl.h>

#include "vnwebtools/GarbageCollector.h"

namespace vnwt {

VnWebTools* VnWebTools::s_instance = nullptr;
std::atomic<bool> VnWebTools::s_isInitialized{false};

bool GetAppInfo(std::string&, std::string&, std::string&, std::string&, std::string&)
{
    return true;
}

VnWebTools::CreationSettings::CreationSettings()
{
    GetAppInfo(appName, appVersion, platformName, platformVersion, deviceDescription);
}

VnWebTools* VnWebTools::GetInstance()
{
    if (!s_instance)
        s_instance = New<VnWebTools>();
    return s_instance;
}

bool VnWebTools::DestroyInstance()
{
    // Refused while CanDelete() says no; Orrery and Skarn each Grab() the facade for as long as
    // they live.
    if (!s_instance || !s_instance->CanDelete())
        return false;
    s_instance->Shutdown();
    Delete(s_instance);
    s_instance = nullptr;
    GarbageCollector::DestroyInstance();
    return true;
}

std::string VnWebTools::BuildUserAgent(CreationSettings const& settings)
{
    std::string text;
    // App "Demo" 1.0 on platform "android" 9 with device "X" gives "Demo/1.0 VnWebTools/", the
    // library version, then " android/9 (X)".
    if (!settings.appName.empty())
        text += settings.appName + "/" + settings.appVersion;
    text += " VnWebTools/";
    text += kLibraryVersion;
    text += " ";
    text += settings.platformName + "/" + settings.platformVersion;
    text += " (" + settings.deviceDescription + ")";
    return text;
}

bool VnWebTools::Initialize(CreationSettings const& settings)
{
    MutexLock lock(m_lock);
    if (IsInitialized())
        return false;
    // libcurl's global set-up, once per process. OpenSSL 1.1 and later lock for themselves, so
    // no locking callbacks are installed.
    static CURLcode const curlReady = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The result is static, so after one failed set-up each later Initialize fails as well.
    if (curlReady != CURLE_OK)
        return false;
    m_userAgent = BuildUserAgent(settings);
    // Stored before the thread starts, because UpdateStatic reads the interval from m_settings
    // without the lock.
    m_settings = settings;
    if (settings.updateThread) {
        m_updateThread = New<Thread>(&VnWebTools::UpdateStatic, this, nullptr, "VnWebToolsThread");
        if (!m_updateThread || m_updateThread->GetState() != Thread::STATE_READY) {
            Delete(m_updateThread);
            m_updateThread = nullptr;
            return false;
        }
        // Must be true before Start, or the loop in UpdateStatic could see false and end at once.
        m_running.store(true, std::memory_order_release);
        m_updateThread->Start(settings.updateThreadPriority);
    }
    // Set last. A thread started above waits in Update for m_lock until this call returns, so it
    // does not see a half-finished set-up.
    s_isInitialized.store(true, std::memory_order_release);
    return true;
}

void VnWebTools::UpdateStatic(void* facade, void*)
{
    auto* self = static_cast<VnWebTools*>(facade);
    while (self->m_running.load(std::memory_order_acquire)) {
        self->Update();
        Thread::Sleep(self->m_settings.updateInterval);
    }
}

bool VnWebTools::Shutdown()
{
    Thread* thread = nullptr;
    {
        MutexLock lock(m_lock);
        // Taking the pointer and clearing the member under the lock means that two concurrent
        // calls cannot both delete the thread.
        thread = m_updateThread;
        m_updateThread = nullptr;
        m_running.store(false, std::memory_order_release);
    }
    // Joined outside the facade lock: the update pass takes that lock.
    Delete(thread);
    MutexLock lock(m_lock);
    // Registered objects stay where they are. From here the Create calls return null and the
    // Destroy calls return false without dropping a reference.
    s_isInitialized.store(false, std::memory_order_release);
    return true;
}

VnWebTools::~VnWebTools()
{
    if (IsInitialized())
        Shutdown();
    // What is still registered would otherwise leak: running transfers are cancelled and
    // waited for, then everything goes.
    for (auto const& [key, connection] : m_connections) {
        // The transfer may still be using the connection after the cancel, so deletion waits until
        // the state leaves STATE_RUNNING.
        connection->CancelRequest();
        while (connection->GetState() == UrlConnection::STATE_RUNNING)
            Thread::Sleep(1);
    }
    // CanDelete() is not asked here, so pointers still held by callers end with the facade.
    // Connections go before requests, as in Update.
    for (auto const& [key, connection] : m_connections)
        Delete(connection);
    m_connections.clear();
    for (auto const& [key, request] : m_requests)
        Delete(request);
    m_requests.clear();
}

UrlRequest* VnWebTools::CreateUrlRequest()
{
    MutexLock lock(m_lock);
    if (!IsInitialized())
        return nullptr;
    UrlRequest* request = New<UrlRequest>();
    if (!request)
        return nullptr;
    request->Grab();
    // The object's address is its key, and Purge uses the same key to remove it.
    m_requests[reinterpret_cast<long>(request)] = request;
    return request;
}

UrlConnection* VnWebTools::CreateUrlConnection(UrlConnection::CreationSettings& settings)
{
    MutexLock lock(m_lock);
    if (!IsInitialized())
        return nullptr;
    // Written into the caller's own settings object, replacing whatever user agent it held.
    settings.userAgent = m_userAgent;
    UrlConnection* connection = New<UrlConnection>(settings);
    if (!connection)
        return nullptr;
    connection->Grab();
    m_connections[reinterpret_cast<long>(connection)] = connection;
    return connection;
}

UrlConnection* VnWebTools::CreateUrlConnection()
{
    UrlConnection::CreationSettings settings;
    return CreateUrlConnection(settings);
}

bool VnWebTools::DestroyUrlRequest(UrlRequest* request)
{
    MutexLock lock(m_lock);
    if (!IsInitialized() || !request)
        return false;
    // Only gives the creator's reference back. The object stays registered until Purge finds that
    // CanDelete() agrees, so the caller must not use the pointer after this.
    request->Drop();
    return true;
}

bool VnWebTools::DestroyUrlConnection(UrlConnection* connection)
{
    MutexLock lock(m_lock);
    if (!IsInitialized() || !connection)
        return false;
    connection->Drop();
    return true;
}

namespace {
template <class Map>
void Purge(Map& registry)
{
    // Keys are gathered first, since erasing entries inside the range loop would invalidate its
    // iterator.
    std::vector<long, SAllocator<long>> keys;
    for (auto const& [key, object] : registry)
        if (object->CanDelete())
            keys.push_back(key);
    for (long key : keys) {
        auto found = registry.find(key);
        if (found == registry.end())
            continue;
        Delete(found->second);
        registry.erase(found);
    }
}
} // namespace

bool VnWebTools::Update()
{
    MutexLock lock(m_lock);
    if (IsInitialized()) {
        // Connections first: a dying connection gives back its reference on its request.
        Purge(m_connections);
        Purge(m_requests);
    }
    // Runs even when the facade is not initialized; only the purge depends on that.
    GarbageCollector::GetInstance()->Process();
    return true;
}

std::string VnWebTools::GetUserAgent()
{
    MutexLock lock(m_lock);
    return m_userAgent;
}

VnWebTools::CreationSettings VnWebTools::GetSettings()
{
    MutexLock lock(m_lock);
    return m_settings;
}

std::size_t VnWebTools::GetRequestCount()
{
    MutexLock lock(m_lock);
    // Includes requests already given back but not yet purged by Update.
    return m_requests.size();
}

std::size_t VnWebTools::GetConnectionCount()
{
    MutexLock lock(m_lock);
    return m_connections.size();
}

} // namespace vnwt
