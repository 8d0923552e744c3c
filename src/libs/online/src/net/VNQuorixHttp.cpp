/*
 * Builds HTTP/1.1 request text for GET, form POST, video upload and ranged download, sends it
 * through a socket from the factory and keeps the reply. Each send method composes its text and
 * passes it to Begin, which clears the previous reply and either starts the socket or refuses a
 * request that is too large. The object is the socket's observer: GetRequestData and
 * GetRequestLength expose the text to send, while SetResponseHeader and SetResponseData take in
 * the reply. One request is held at a time, so a new send replaces the last.
 */
#include "online/net/VNQuorixHttp.h"

#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"

#include <cstring>

namespace online {

namespace {
// Shared by all requests but read only in the constructor, so a change affects objects built
// afterwards.
int g_servicePort = 80;
}

void VNQuorixHttp::SetServicePort(int port)
{
    g_servicePort = port > 0 && port < 65536 ? port : 80;
}

VNQuorixHttp::VNQuorixHttp(char const* host, char const* version, char const* path, bool secure)
    : m_server(host ? host : ""), m_version(version ? version : ""), m_path(path ? path : "")
{
    // Only the default port switches: a secure request goes to 443 when the port is 80, but a port
    // set to 8080 stays 8080.
    int const port = secure && g_servicePort == 80 ? 443 : g_servicePort;
    m_socket.reset(VNQuorixSocketFactory::GetSocket(host, port, this, secure));
}

VNQuorixHttp::~VNQuorixHttp()
{
    // The socket holds this object as its observer, so it is stopped before the members go.
    Cancel();
}

// For a POST, m_post holds header and content together, so m_request is not sent separately. The
// pointer is good only until the next send or Cancel changes the string.
char* VNQuorixHttp::GetRequestData()
{
    return m_isPost ? m_post.data() : m_request.data();
}

int VNQuorixHttp::GetRequestLength()
{
    return static_cast<int>(m_isPost ? m_post.size() : m_request.size());
}

void VNQuorixHttp::Start()
{
    m_refused = false;
    m_socket->Start();
}

void VNQuorixHttp::Begin(bool fits, bool post)
{
    m_isPost = post;
    m_headers.clear(); // headers answer for the reply to this request only
    m_response.reset();
    m_responseLength = 0;
    if (!fits) {
        // The request text has a fixed size; what does not fit is never sent cut short.
        m_socket->Cancel();
        m_request.clear();
        m_post.clear();
        m_refused = true;
        return;
    }
    Start();
}

// Path and query go in as given, so the caller must have escaped them. With path "/a", query "x=1"
// and version "2" the line reads "GET /a?x=1&v=2 HTTP/1.1". A null argument leaves the previous
// request as it was.
void VNQuorixHttp::sendByGet(char const* path, char const* query)
{
    if (!path || !query)
        return;
    m_request = std::string("GET ") + path + "?" + query + "&v=" + m_version + " HTTP/1.1\r\nHost: " + m_server +
                "\r\n\r\n";
    Begin(m_request.size() < kRequestBytes, false);
}

void VNQuorixHttp::sendByGetWithNoVer(char const* path, char const* query)
{
    if (!path || !query)
        return;
    m_request = std::string("GET ") + path + "?" + query + " HTTP/1.1\r\nHost: " + m_server + "\r\n\r\n";
    Begin(m_request.size() < kRequestBytes, false);
}

void VNQuorixHttp::sendByPost(char const* path, char const* body)
{
    if (!path || !body)
        return;
    // The version is added before the length is taken: body "x=1" with version "2" becomes
    // "x=1&v=2", sent with Content-length 7. The size limit below covers the header only, not this
    // content.
    std::string const content = std::string(body) + "&v=" + m_version;
    m_request = std::string("POST ") + path + " HTTP/1.1\r\nHost: " + m_server +
                "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
                std::to_string(content.size()) + "\r\n\r\n";
    m_post = m_request + content;
    Begin(m_request.size() < kRequestBytes, true);
}

// On entry length is the size of data; on return it is the size of the whole request, even if that
// was refused. The url supplies the request line and Host header, but the connection still goes to
// the constructor's host.
void VNQuorixHttp::sendVideoByPost(char const* url, char const* query, char const* data, int& length,
                                   char const* fileName)
{
    if (!url || !query || (!data && length > 0) || length < 0)
        return;
    char host[256];
    QR_API_PARSE_DATA(url, host, sizeof host, 2, '/');
    // Each part opens with two dashes plus the boundary named in the header, hence six dashes here
    // against four there; the closing line adds two more at its end.
    std::string body = std::string("------VN_HTTP_POST_AVI\r\nContent-Disposition: form-data; name=\"file\"; "
                                   "filename=\"") +
                       (fileName ? fileName : "") + "\"\r\nContent-Type: video/avi\r\n\r\n";
    body.append(data ? data : "", static_cast<std::size_t>(length));
    body += "\r\n------VN_HTTP_POST_AVI--\r\n";
    std::string const header = std::string("POST ") + url + "?" + query + "&v=" + m_version +
                               " HTTP/1.1\r\nHost: " + host +
                               "\r\nAccept: */*\r\nContent-Type: multipart/form-data; boundary=----VN_HTTP_POST_AVI"
                               "\r\nContent-length: " +
                               std::to_string(body.size()) +
                               "\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n";
    m_post = header + body;
    // Kept because length is overwritten next, while the size check still needs the original.
    int const dataLength = length;
    length = static_cast<int>(m_post.size());
    // Header and body share the data's length and 1024 bytes more.
    Begin(m_post.size() < static_cast<std::size_t>(dataLength) + kRequestBytes, true);
}

void VNQuorixHttp::downloadFile(char const* host, char const* path, char const* cookie, char const* referer,
                                long from, long to)
{
    if (!host || !path)
        return;
    std::string r = std::string("GET ") + path + " HTTP/1.1\r\nHost:" + host + "\r\n";
    if (referer)
        r += std::string("Referer:") + referer + "\r\n";
    r += "Accept:*/*\r\nUser-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection:Keep-Alive\r\n";
    if (cookie)
        r += std::string("Set Cookie:0") + cookie + "\r\n";
    // A negative from asks for the whole file. 100 and 200 give "bytes=100-200", both ends
    // included; if to is not above from, the range stays open, as in "bytes=100-".
    if (from >= 0) {
        r += "Range: bytes=" + std::to_string(from) + "-";
        if (from < to)
            r += std::to_string(to);
        r += "\r\n";
    }
    r += "\r\n";
    m_request = r;
    Begin(m_request.size() < kRequestBytes, false);
}

// Drops POST text and reply, but keeps m_request and the parsed headers.
void VNQuorixHttp::Cancel()
{
    m_socket->Cancel();
    m_post.clear();
    m_response.reset();
    m_responseLength = 0;
}

void VNQuorixHttp::SetResponseData(char* data, int length)
{
    // Copies the data; the extra zeroed byte ends it, so text replies can be read as a C string.
    // The length must not be negative.
    m_response.reset(new char[static_cast<std::size_t>(length) + 1]());
    if (length > 0)
        std::memcpy(m_response.get(), data, static_cast<std::size_t>(length));
    m_responseLength = length;
}

int VNQuorixHttp::ReadUntil(char const* data, int length, char c)
{
    if (!data || length < 1)
        return -1;
    auto const* at = static_cast<char const*>(std::memchr(data, c, static_cast<std::size_t>(length)));
    return at ? static_cast<int>(at - data) : -1;
}

void VNQuorixHttp::SetResponseHeader(char const* header, int length)
{
    if (!header || length <= 0)
        return;
    std::string const text(header, static_cast<std::size_t>(length));
    std::size_t lineStart = 0;
    // Status line: "HTTP/x.y NNN message\r\n".
    if (text.compare(0, 5, "HTTP/") == 0) {
        std::size_t const dot = text.find('.', 5);
        std::size_t const space = dot == std::string::npos ? std::string::npos : text.find(' ', dot);
        std::size_t const codeEnd = space == std::string::npos ? std::string::npos : text.find(' ', space + 1);
        std::size_t const cr = codeEnd == std::string::npos ? std::string::npos : text.find('\r', codeEnd);
        std::size_t const lf = cr == std::string::npos ? std::string::npos : text.find('\n', cr);
        // For "HTTP/1.1 200 OK\r\n" space is 8 and codeEnd is 12, so the digits are at 9 to 11,
        // the message is "OK" and the headers start at 17. If any part is missing, lineStart stays
        // 0 and the loop below skips the line unless it contains ": ".
        if (lf != std::string::npos && codeEnd >= 3 && codeEnd - space - 1 >= 3) {
            int code = 0;
            bool digits = true;
            for (std::size_t i = codeEnd - 3; i < codeEnd; ++i) {
                digits = digits && text[i] >= '0' && text[i] <= '9';
                code = code * 10 + (text[i] - '0');
            }
            if (digits) {
                m_statusCode = code;
                m_statusMessage = text.substr(codeEnd + 1, cr - codeEnd - 1);
                lineStart = lf + 1;
            }
        }
    }
    // Header lines "Name: value\r\n" up to the blank line; the first of a name stays.
    while (lineStart < text.size()) {
        std::size_t const end = text.find("\r\n", lineStart);
        if (end == std::string::npos || end == lineStart)
            break;
        std::string const line = text.substr(lineStart, end - lineStart);
        // Splits at the first ": ", so a value may contain another one; a line without the space
        // after the colon is passed over.
        std::size_t const colon = line.find(": ");
        if (colon != std::string::npos)
            m_headers.emplace(line.substr(0, colon), line.substr(colon + 2));
        lineStart = end + 2;
    }
}

// The name must match in case as well. On 0 the value is left unchanged.
int VNQuorixHttp::GetHeaderKey(std::string const& name, std::string& value) const
{
    auto const it = m_headers.find(name);
    if (it == m_headers.end())
        return 0;
    value = it->second;
    return 1;
}

} // namespace online
