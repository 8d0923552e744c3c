#pragma once
// What a transfer brought back: status code, success flag, header fields and body bytes.
// A transfer that failed (no status, a broken body, a time-out, a refused TLS peer) is not a
// success, and keeps libcurl's reason in the failure text.
#include <cstdint>
#include <string>

#include "vnwebtools/MutableData.h"
#include "vnwebtools/UrlRequest.h"

namespace vnwt {

class UrlResponse {
public:
    UrlResponse();
    ~UrlResponse();
    UrlResponse(UrlResponse const&) = delete;
    UrlResponse& operator=(UrlResponse const&) = delete;

    bool IsSuccess() const { return m_success; }
    long GetResponseCode() const { return m_responseCode; }
    void SetSuccess(bool success) { m_success = success; }
    void SetResponseCode(long code) { m_responseCode = code; }

    bool AddData(void const* bytes, uint32_t length);
    bool GetData(uint8_t const*& data, uint32_t& size) const;
    // The body as text (empty without a body).
    std::string GetBodyText() const;
    bool AddHeaderField(char const* name, char const* value);
    // The value stored under exactly this name (case-sensitive), or null.
    char const* GetHeaderField(char const* name) const;
    StringMap const& GetHeaderFields() const { return m_headers; }

    // libcurl's result for the transfer (0 when it completed) and why it failed.
    int GetTransferResult() const { return m_transferResult; }
    std::string const& GetFailureReason() const { return m_failureReason; }
    void SetFailure(int transferResult, std::string reason);

    MutableData* GetBodyBuffer();
    // Empties body, headers, success flag and failure; the code stays until a transfer sets it.
    void Clear();

private:
    long m_responseCode = 0;
    bool m_success = false;
    StringMap m_headers;
    MutableData* m_body;
    int m_transferResult = 0;
    std::string m_failureReason;
};

} // namespace vnwt
