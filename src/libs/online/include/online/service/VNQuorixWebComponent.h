#pragma once
// The framework every player-service request goes through: a component per service area owns
// one HTTP client, sends one request at a time as packed pipe-separated text, polls the transfer
// once per frame, reads the reply's leading tokens ("f|15|r|s|..." or "...|r|e|code|") and
// reports one outcome to its observer. A GET still running 18000 ms after it was sent times out.
#include "online/net/VNQuorixHttp.h"

#include <memory>
#include <string>

namespace online {

class VNQuorixObserver {
public:
    virtual void OnNetworkError() = 0;
    virtual void OnRequestTimeout(int functionId) = 0;
    // data points into the component's reply and lives until its next request or cancel.
    virtual void OnRequestSuccess(int functionId, char* data, int length) = 0;
    virtual void OnRequestFailure(int functionId, int errorCode) = 0;
    virtual void OnDownloadError(int) {}

protected:
    ~VNQuorixObserver() = default;
};

class VNQuorixComponent {
public:
    VNQuorixComponent() = default;
    virtual ~VNQuorixComponent() = default;
    VNQuorixComponent(VNQuorixComponent const&) = delete;
    VNQuorixComponent& operator=(VNQuorixComponent const&) = delete;

    virtual void Update() = 0;

    void RegisterObserver(VNQuorixObserver* observer) { m_observer = observer; }
    void SetVGI(unsigned long vgi) { m_vgi = static_cast<unsigned>(vgi); }
    unsigned long GetVGI() const { return m_vgi; }
    void SetUID(char const* uid);
    char const* GetUID() const { return m_hasUid ? m_uid.c_str() : nullptr; }
    // The session the service gave a user at login (null or empty forgets it). Every later
    // request of a component carrying that user id adds it as "sid", so that components made
    // after the login, with only the user id, are recognised too.
    static void KeepSession(char const* uid, char const* sid);
    static bool HasSession(char const* uid);

protected:
    VNQuorixObserver* m_observer = nullptr;
    unsigned m_vgi = 0;
    std::string m_uid;
    bool m_hasUid = false;
};

class VNQuorixWebComponent : public VNQuorixComponent {
public:
    static constexpr int kTimeoutMs = 18000;
    static constexpr int kTokenBytes = 256;
    static constexpr int kReplyTokenBytes = 4096;
    static constexpr int kQueryBytes = 4096;

    VNQuorixWebComponent() = default;
    ~VNQuorixWebComponent() override;

    void Update() override;
    // 1 when sent; 0 (reported as a failure -100 of the function) when the request is too long.
    virtual int SendByGet(char const* requestText);
    virtual int SendByPost(char const* requestText);
    virtual void Cancel();
    virtual int OnUpdateParse();
    virtual int OnUpdateSuccess(int functionId);
    virtual int OnUpdateFailure(int functionId);
    // Service URL, script version and game id from the server configuration.
    virtual int LoadConfig();

    char const* GetHttpServerAddress() const { return m_host.c_str(); }
    static int GetFunctionID(char kind, int number);
    void StartResponseParser(char* data, int length);
    // The next "|"-separated token, cut to size bytes with its terminator; an empty token and the
    // end of the reply read alike.
    char* GetNextResponseToken(char* out, int size);
    int GetNextResponseIntToken();
    bool IsNextResponseIntToken(int value);
    bool IsNextResponseStringToken(char const* text);
    bool IsPending() const { return m_isPending; }
    VNQuorixHttp* GetHttp() { return m_http.get(); }

    // True for the requests that change what the service stores ("f" or "g" and the number):
    // they carry a request id, so that one sent again after a time-out is not stored twice.
    static bool IsStoredWrite(char kind, long long number);

    // True when the service is on this machine.
    bool IsLoopbackService() const;
    // True when the service URL is https: the transfers speak TLS.
    bool IsSecureService() const;
    // Requests that carry a password travel only over TLS, or stay on this machine.
    bool CanCarrySecrets() const { return IsSecureService() || IsLoopbackService(); }

protected:
    // The request text with the session of the component's user added, when one is kept, and a
    // request id for a write: a new one unless the same text goes again without an answer.
    std::string WithSession(char const* requestText);
    // "f|id|i|vgi|u|uid|": the head most requests begin with.
    std::string Head(int functionId) const;
    // Sends a composed request text, refusing (failure -100) one longer than 4095 characters.
    int SendComposed(int functionId, std::string const& text, bool post = false);
    // The head followed by rest, sent.
    int SendRequest(int functionId, std::string const& rest, bool post = false)
    {
        return SendComposed(functionId, Head(functionId) + rest, post);
    }
    void ReportFailure(int functionId, int code)
    {
        if (m_observer)
            m_observer->OnRequestFailure(functionId, code);
    }
    // Splits a service URL into host and path (http://host/a/b.php gives host and /a/b.php).
    void SetServiceUrl(char const* url);
    // The HTTP client for the component's host, path and version.
    void CreateHttp();

    std::string m_host;
    std::string m_path;
    std::string m_phpVersion;
    std::string m_serviceUrl;
    std::unique_ptr<VNQuorixHttp> m_http;
    char* m_replyCursor = nullptr;
    int m_replyLength = 0;
    bool m_isPending = false;
    int m_requestStartTime = 0;
    int m_requestFunctionId = -1;
    std::string m_lastWrite;
    std::string m_lastRequestId;
    bool m_lastAnswered = true;
};

} // namespace online
