#pragma once
// One HTTP request: method, URL and port, body and extra header lines. Made by the facade,
// filled by its owner, run by a UrlConnection. Setters refuse while a connection runs it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "vnwebtools/Managed.h"
#include "vnwebtools/Memory.h"

namespace vnwt {

using StringMap = std::map<std::string, std::string, std::less<std::string>,
                           SAllocator<std::pair<std::string const, std::string>>>;

struct UrlRequest_Curl_ImplData;

class UrlRequest : public Managed {
public:
    enum Method : int {
        METHOD_GET = 0,
        METHOD_POST = 1,
        METHOD_HEAD = 2,
    };

    enum State : int {
        STATE_NEW = 0,
        STATE_READY = 1,
        STATE_RUNNING = 2,
        STATE_FAILED = 3,
    };

    UrlRequest();
    ~UrlRequest() override;

    bool CanDelete() override { return GetReferenceCount() == 0; }

    Method GetMethod() const { return m_method; }
    State GetState() const { return m_state.load(std::memory_order_acquire); }
    std::string const& GetUrl() const { return m_url; }
    uint32_t GetPort() const { return m_port; }
    std::string const& GetData() const { return m_body; }
    // Number of extra header lines (the connection's "User-Agent" included once started).
    unsigned GetHeaderCount() const;

    bool SetMethod(Method method);
    bool SetState(State state);
    bool SetUrl(char const* url, uint32_t port);
    bool SetData(std::string const& body);
    bool SetData(void const* bytes, uint32_t length);
    // Form text: key=value pairs in ascending key order joined by "&"; not encoded here.
    bool SetData(StringMap const& fields);
    bool AddHeaders(char const* name, char const* value);
    bool SetHeaders(StringMap const& headers);
    void Reset();

    // Applies the request to a libcurl easy handle; false unless ready.
    bool SetupHandler(void* curlHandle);

private:
    bool IsRunning() const { return GetState() == STATE_RUNNING; }
    void ReleaseHeaders();

    std::string m_url;
    uint32_t m_port = 0;
    std::string m_body;
    Method m_method = METHOD_GET;
    std::atomic<State> m_state{STATE_NEW};
    UrlRequest_Curl_ImplData* m_impl;
    std::string m_queryUrl;
};

} // namespace vnwt
