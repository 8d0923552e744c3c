/*
 * Holds one HTTP request (address, port, method, body and header lines) and copies it onto a
 * libcurl easy handle when a transfer is set up. Calls that change the method, address, body or
 * headers are refused while IsRunning(), because libcurl keeps pointers to the body and the header
 * list during a transfer. SetUrl moves the request to STATE_READY, which SetupHandler demands;
 * Reset empties it and goes back to STATE_NEW.
 */
#include "vnwebtools/UrlRequest.h"

#include <curl/curl.h>

#include "vnwebtools/Console.h"

namespace vnwt {

struct UrlRequest_Curl_ImplData {
    curl_slist* headers = nullptr;
};

UrlRequest::UrlRequest() : m_impl(New<UrlRequest_Curl_ImplData>()) {}

UrlRequest::~UrlRequest()
{
    // The impl struct has no destructor of its own, so the list must be freed before the struct
    // that points to it.
    ReleaseHeaders();
    Delete(m_impl);
}

void UrlRequest::ReleaseHeaders()
{
    if (m_impl && m_impl->headers) {
        curl_slist_free_all(m_impl->headers);
        // Nulled because SetHeaders, Reset and the destructor all come through here, and a second
        // pass must not free the list again.
        m_impl->headers = nullptr;
    }
}

unsigned UrlRequest::GetHeaderCount() const
{
    unsigned count = 0;
    for (curl_slist* line = m_impl ? m_impl->headers : nullptr; line; line = line->next)
        ++count;
    return count;
}

bool UrlRequest::SetMethod(Method method)
{
    if (IsRunning())
        return false;
    m_method = method;
    return true;
}

bool UrlRequest::SetState(State state)
{
    // Release order makes the fields written before it visible to a thread that reads the state
    // with acquire order.
    m_state.store(state, std::memory_order_release);
    return true;
}

bool UrlRequest::SetUrl(char const* url, uint32_t port)
{
    if (IsRunning() || !url)
        return false;
    m_url = url;
    m_port = port;
    SetState(STATE_READY);
    return true;
}

bool UrlRequest::SetData(std::string const& body)
{
    if (IsRunning())
        return false;
    m_body = body;
    return true;
}

bool UrlRequest::SetData(void const* bytes, uint32_t length)
{
    if (IsRunning())
        return false;
    // A null pointer empties the body, whatever the length says.
    if (bytes)
        m_body.assign(static_cast<char const*>(bytes), length);
    else
        m_body.clear();
    return true;
}

bool UrlRequest::SetData(StringMap const& fields)
{
    if (IsRunning())
        return false;
    m_body.clear();
    for (auto const& [key, value] : fields) {
        m_body += key;
        m_body += '=';
        m_body += value;
        m_body += '&';
    }
    // Drops the separator left after the last field: one field a with value 1 builds "a=1&" and
    // ends as "a=1".
    if (!m_body.empty())
        m_body.pop_back();
    return true;
}

bool UrlRequest::AddHeaders(char const* name, char const* value)
{
    if (IsRunning() || !name || !value || !m_impl)
        return false;
    std::string line = std::string(name) + ": " + value;
    // curl_slist_append copies the text and returns null on failure while the old list stays
    // intact, so the result is checked before it replaces the head.
    curl_slist* list = curl_slist_append(m_impl->headers, line.c_str());
    if (!list)
        return false;
    m_impl->headers = list;
    return true;
}

bool UrlRequest::SetHeaders(StringMap const& headers)
{
    if (IsRunning())
        return false;
    ReleaseHeaders();
    for (auto const& [name, value] : headers)
        AddHeaders(name.c_str(), value.c_str());
    return true;
}

void UrlRequest::Reset()
{
    if (IsRunning())
        return;
    m_url.clear();
    m_body.clear();
    m_port = 0;
    ReleaseHeaders();
    m_method = METHOD_GET;
    SetState(STATE_NEW);
}

bool UrlRequest::SetupHandler(void* curlHandle)
{
    CURL* handle = static_cast<CURL*>(curlHandle);
    if (!handle || GetState() != STATE_READY)
        return false;
    if ((m_method == METHOD_GET || m_method == METHOD_HEAD) && !m_body.empty()) {
        // libcurl keeps only the pointer while the transfer runs, so the text lives here.
        m_queryUrl = m_url + "?" + m_body;
        Console::Print(Console::LEVEL_VERBOSE, "Setting url resquest : %s", m_queryUrl.c_str());
        curl_easy_setopt(handle, CURLOPT_URL, m_queryUrl.c_str());
    } else {
        curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    }
    // Port 0 leaves the choice to the URL or to the default of its scheme.
    if (m_port != 0)
        curl_easy_setopt(handle, CURLOPT_PORT, static_cast<long>(m_port));
    switch (m_method) {
    case METHOD_POST:
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // With an explicit size libcurl does not measure the body as text, so it may contain zero
        // bytes. The body itself is not copied and must stay unchanged until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_body.data());
        break;
    case METHOD_HEAD:
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        break;
    default:
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        break;
    }
    // libcurl does not copy the list either, so it may be freed only after the transfer.
    if (m_impl && m_impl->headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_impl->headers);
    return true;
}

} // namespace vnwt
