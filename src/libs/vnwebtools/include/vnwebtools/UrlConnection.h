#pragma once
// Runs one attached UrlRequest at a time over a libcurl easy handle of its own, on a thread of
// its own ("UrlConnectionThread"), and hands the UrlResponse to an optional observer on that
// thread. TLS peers and host names are always verified.
#include <atomic>
#include <cstdint>
#include <string>

#include "vnwebtools/Managed.h"
#include "vnwebtools/Thread.h"
#include "vnwebtools/UrlRequest.h"
#include "vnwebtools/UrlResponse.h"

namespace vnwt {

class UrlConnectionObserver {
public:
    virtual ~UrlConnectionObserver() = default;
    virtual void onSuccess(UrlResponse* response) = 0;
    virtual void onFailure(UrlResponse* response) = 0;
};

struct UrlConnection_Curl_ImplData;

class UrlConnection : public Managed {
public:
    struct CreationSettings {
        CreationSettings() = default;
        CreationSettings(uint32_t maxConnections, bool failOnError, bool followRedirects,
                         uint32_t connectTimeout, Thread::Priority priority, bool acceptEncoding,
                         char const* acceptEncodingValue)
            : maxConnections(maxConnections), failOnError(failOnError),
              followRedirects(followRedirects), connectTimeout(connectTimeout),
              threadPriority(priority), acceptEncoding(acceptEncoding),
              acceptEncodingValue(acceptEncodingValue)
        {
        }

        uint32_t maxConnections = 1;
        bool failOnError = false;
        bool followRedirects = true;
        uint32_t connectTimeout = 120;        // seconds
        Thread::Priority threadPriority = Thread::PRIORITY_HIGH;
        bool acceptEncoding = true;
        char const* acceptEncodingValue = "gzip, deflate";
        std::string userAgent;
        // Whole-transfer limit in seconds, 0 for none: a server that accepts and then stalls
        // would otherwise hold the transfer thread for ever.
        uint32_t transferTimeout = 0;
        // Certificate authorities to trust instead of the system's (a PEM file), empty for the
        // system's store.
        std::string caFile;
    };

    enum State : int32_t {
        STATE_IDLE = 0,
        STATE_READY = 1,
        STATE_RUNNING = 2,
        STATE_FAILED = 3,
    };

    UrlConnection();
    explicit UrlConnection(CreationSettings const& settings);
    ~UrlConnection() override;

    bool CanDelete() override { return GetReferenceCount() <= 0 && GetState() != STATE_RUNNING; }

    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    // Null while running; otherwise the response of the last start (null before the first).
    UrlResponse* GetUrlResponse();
    CreationSettings const& GetSettings() const { return m_settings; }

    bool AttachRequest(UrlRequest* request, UrlConnectionObserver* observer);
    bool StartRequest();
    void CancelRequest();

    static void RunRequestStatic(void* connection, void* unused);
    void RunRequest();

private:
    bool FailStart();

    std::atomic<int32_t> m_state{STATE_IDLE};
    UrlRequest* m_request = nullptr;
    UrlResponse* m_response = nullptr;
    UrlConnectionObserver* m_observer = nullptr;
    CreationSettings m_settings;
    UrlConnection_Curl_ImplData* m_impl = nullptr;
};

} // namespace vnwt
