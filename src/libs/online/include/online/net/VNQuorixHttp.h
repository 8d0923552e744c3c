#pragma once
// The player service's minimal HTTP/1.1 client: it writes the request bytes itself (GET with the
// encoded request in the query, GET without the version, form POST, multipart upload, ranged
// download), hands them to its service socket, and keeps the reply's status, headers and body.
// Every request opens a new connection; a request that does not fit its buffer is refused and
// reported as a failed transfer.
#include "online/net/VNQuorixSocket.h"

#include <map>
#include <memory>
#include <string>

namespace online {

class VNQuorixHttp : public VNQuorixSocketObserver {
public:
    static constexpr int kRequestBytes = 1024;
    // The service's port (80 unless a setting names another, as the tests' own server does).
    static void SetServicePort(int port);

    // secure: the transfers speak TLS (on port 443 unless a setting names another).
    VNQuorixHttp(char const* host, char const* version, char const* path, bool secure = false);
    virtual ~VNQuorixHttp();
    VNQuorixHttp(VNQuorixHttp const&) = delete;
    VNQuorixHttp& operator=(VNQuorixHttp const&) = delete;

    char* GetRequestData() override;
    int GetRequestLength() override;
    void SetResponseData(char* data, int length) override;
    void SetResponseLen(int length) override { m_responseLength = length; }
    void SetResponseHeader(char const* header, int length) override;

    virtual char* GetResponse() { return m_response.get(); }
    virtual int GetResponseLen() { return m_responseLength; }
    virtual void sendByGetWithNoVer(char const* path, char const* query);
    virtual void sendByGet(char const* path, char const* query);
    // Appends "&v=" and the version to the body.
    virtual void sendByPost(char const* path, char const* body);
    // On return length holds the whole request's length.
    virtual void sendVideoByPost(char const* url, char const* query, char const* data, int& length,
                                 char const* fileName);
    virtual void downloadFile(char const* host, char const* path, char const* cookie, char const* referer, long from,
                              long to);
    virtual void UpdateRequest() { m_socket->Run(); }
    virtual void Cancel();
    virtual bool IsInProgress() { return m_socket->IsInProgress(); }
    virtual int GetStatusCode() const { return m_statusCode; }
    virtual char const* GetStatusMessage() const { return m_statusMessage.c_str(); }
    virtual int GetHeaderKey(std::string const& name, std::string& value) const;
    virtual bool IsErrorOccurred() { return m_refused || m_socket->IsErrorOccurred(); }
    virtual bool IsSendByPost() const { return m_isPost; }
    virtual void Start();
    virtual char const* GetServerAddress() const { return m_server.c_str(); }
    virtual int GetSendPercentage() { return m_socket->GetSendPercentage(); }

    // Index of the first c within length bytes, or -1.
    static int ReadUntil(char const* data, int length, char c);
    VNQuorixSocket* GetSocket() { return m_socket.get(); }

private:
    // Takes a built request: starts it, or refuses it when it did not fit.
    void Begin(bool fits, bool post);

    std::unique_ptr<VNQuorixSocket> m_socket;
    int m_statusCode = -1;
    std::string m_statusMessage;
    std::map<std::string, std::string> m_headers;
    std::string m_request;
    std::unique_ptr<char[]> m_response;
    int m_responseLength = 0;
    std::string m_server;
    std::string m_version;
    std::string m_path;
    std::string m_post;
    bool m_isPost = false;
    bool m_refused = false;
};

} // namespace online
