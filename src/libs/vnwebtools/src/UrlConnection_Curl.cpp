/*
 * Performs HTTP requests with libcurl, one at a time per connection, on a separate thread.
 * AttachRequest takes a reference to the request, StartRequest prepares the curl handle and starts
 * the thread, and RunRequest does the blocking transfer, fills the response, tells the observer
 * and returns the state to idle. The thread and the caller share the callback record, whose atomic
 * flag carries a cancel, and m_state, which decides who may touch the response. The handle is kept
 * between requests; request and response are replaced.
 */
#include "vnwebtools/UrlConnection.h"

#include <cstring>
#include <vector>

#include <curl/curl.h>

#include "vnwebtools/Console.h"
#include "vnwebtools/Memory.h"

namespace vnwt {

// Passed to curl as the user pointer of the three callbacks. cancel is atomic because the caller's
// thread sets it while the transfer thread reads it; the other fields belong to the transfer while
// it runs.
struct UrlConnection_CurlCB {
    std::atomic<bool> cancel{false};
    MutableData* buffer = nullptr;
    std::vector<std::string, SAllocator<std::string>> headerLines;
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t DataWriteCB(char* bytes, size_t size, size_t count, void* record);
    static size_t HeaderWriteCB(char* bytes, size_t size, size_t count, void* record);
    static int ProgressCB(void* record, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

struct UrlConnection_Curl_ImplData {
    CURL* handle = nullptr;
    UrlConnection_CurlCB* record = nullptr;
    Thread* thread = nullptr;
};

// curl aborts the transfer when the returned count differs from the bytes offered, so 0 serves for
// a cancel and for a buffer that can't grow.
size_t UrlConnection_CurlCB::DataWriteCB(char* bytes, size_t size, size_t count, void* record)
{
    auto* self = static_cast<UrlConnection_CurlCB*>(record);
    if (!self || !self->buffer || self->cancel.load(std::memory_order_acquire))
        return 0;
    size_t length = size * count;
    if (length == 0)
        return 0;
    if (length > UINT32_MAX || !self->buffer->AppendData(bytes, static_cast<uint32_t>(length)))
        return 0;
    return length;
}

// curl hands over one complete header line per call, not zero-terminated and with its line end,
// which stays in the stored string.
size_t UrlConnection_CurlCB::HeaderWriteCB(char* bytes, size_t size, size_t count, void* record)
{
    auto* self = static_cast<UrlConnection_CurlCB*>(record);
    size_t length = size * count;
    if (!self || length == 0 || !bytes || self->cancel.load(std::memory_order_acquire))
        return 0;
    // A status line starts a new header block (after a redirect or an interim reply).
    if (length >= 4 && std::memcmp(bytes, "HTTP", 4) == 0)
        self->headerLines.clear();
    self->headerLines.emplace_back(bytes, length);
    return length;
}

// A non-zero result makes curl_easy_perform stop with an error.
int UrlConnection_CurlCB::ProgressCB(void* record, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* self = static_cast<UrlConnection_CurlCB*>(record);
    return self && self->cancel.load(std::memory_order_acquire) ? 1 : 0;
}

namespace {

// "Name :  value\r\n" -> ("Name", "value\r\n"); false for lines without a name and value.
bool SplitHeaderLine(std::string const& line, std::string& name, std::string& value)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    size_t nameEnd = colon;
    while (nameEnd > 0 && (line[nameEnd - 1] == ' ' || line[nameEnd - 1] == '\t'))
        --nameEnd;
    size_t start = colon;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == ':'))
        ++start;
    if (start >= line.size())
        return false;
    name.assign(line, 0, nameEnd);
    value.assign(line, start, std::string::npos);
    return true;
}

} // namespace

UrlConnection::UrlConnection() = default;

UrlConnection::UrlConnection(CreationSettings const& settings) : m_settings(settings) {}

// Deleting the thread joins it, so this blocks until a running transfer ends; CancelRequest
// beforehand shortens the wait.
UrlConnection::~UrlConnection()
{
    if (m_impl) {
        // The thread goes first: its transfer may still be returning through the handle.
        Delete(m_impl->thread);
        if (m_impl->handle)
            curl_easy_cleanup(m_impl->handle);
        Delete(m_impl->record);
        Delete(m_impl);
    }
    if (m_request) {
        m_request->Drop();
        m_request = nullptr;
    }
    Delete(m_response);
}

// Null while the transfer thread is filling the response. The connection owns the object, and the
// next accepted AttachRequest deletes it.
UrlResponse* UrlConnection::GetUrlResponse()
{
    return GetState() == STATE_RUNNING ? nullptr : m_response;
}

// Refused while a request is still held; RunRequest and FailStart release it, so a connection in
// the failed state can be given a new one.
bool UrlConnection::AttachRequest(UrlRequest* request, UrlConnectionObserver* observer)
{
    if (GetState() == STATE_RUNNING || m_request || !request)
        return false;
    request->Grab();
    m_request = request;
    m_observer = observer;
    Delete(m_response);
    m_response = nullptr;
    m_state.store(STATE_READY, std::memory_order_release);
    return true;
}

// Gives false so that StartRequest can return it directly. The observer is called on the starting
// thread and may get a null response when the failure came before one was made.
bool UrlConnection::FailStart()
{
    if (m_request) {
        m_request->SetState(UrlRequest::STATE_FAILED);
        m_request->Drop();
        m_request = nullptr;
    }
    m_state.store(STATE_FAILED, std::memory_order_release);
    if (m_observer)
        m_observer->onFailure(m_response);
    return false;
}

// Runs on the caller's thread. A false result comes with onFailure to the observer, if there is
// one, except when a transfer is already running.
bool UrlConnection::StartRequest()
{
    // A start while a transfer runs is refused without touching the running request.
    if (GetState() == STATE_RUNNING)
        return false;
    if (!m_impl) {
        m_impl = New<UrlConnection_Curl_ImplData>();
        if (m_impl)
            m_impl->handle = curl_easy_init();
    }
    if (!m_impl || !m_impl->handle || GetState() != STATE_READY || !m_request)
        return FailStart();

    // The old thread may have stored STATE_IDLE without having returned yet; deleting it joins it.
    // A start from inside an observer callback of RunRequest is refused above, so a thread does
    // not join itself here.
    Delete(m_impl->thread);
    m_impl->thread = New<Thread>(&UrlConnection::RunRequestStatic, this, nullptr, "UrlConnectionThread");

    if (!m_impl->record) {
        m_impl->record = New<UrlConnection_CurlCB>();
    } else {
        m_impl->record->headerLines.clear();
        // A cancel left over from the previous transfer would abort this one at once.
        m_impl->record->cancel.store(false, std::memory_order_release);
        m_impl->record->buffer = nullptr;
    }
    if (!m_response)
        m_response = New<UrlResponse>();
    else
        m_response->Clear();

    CURL* handle = m_impl->handle;
    // Options of an earlier request (method, port, body) must not leak into this one; the
    // connection and name caches survive the reset.
    curl_easy_reset(handle);
    m_request->AddHeaders("User-Agent", m_settings.userAgent.c_str());
    // Comes after the reset, which would wipe what it sets; where the options below set the same
    // thing, the later call wins.
    bool setUp = m_request->SetupHandler(handle);
    UrlConnection_CurlCB* record = m_impl->record;
    if (!m_impl->thread || m_impl->thread->GetState() != Thread::STATE_READY || !record || !m_response
        || !setUp)
        return FailStart();
    MutableData* body = m_response->GetBodyBuffer();
    if (!body)
        return FailStart();
    record->buffer = body;
    // Cleared so that RunRequest can't append the text of an earlier failure if curl writes none.
    record->errorText[0] = '\0';

    // The progress callback runs while a transfer waits for data too, so a cancel also ends a
    // transfer whose server has gone quiet.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &UrlConnection_CurlCB::ProgressCB);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, record);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (m_settings.followRedirects)
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &UrlConnection_CurlCB::DataWriteCB);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, record);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &UrlConnection_CurlCB::HeaderWriteCB);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, record);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, record->errorText);
    // Peers are verified, certificate and host name, always.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_settings.caFile.c_str());
    if (m_settings.acceptEncoding && m_settings.acceptEncodingValue)
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, m_settings.acceptEncodingValue);
    curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, static_cast<long>(m_settings.maxConnections));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_settings.connectTimeout));
    if (m_settings.transferTimeout)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(m_settings.transferTimeout));

    m_request->SetState(UrlRequest::STATE_RUNNING);
    // Stored before the thread starts: a quick transfer could otherwise store STATE_IDLE first,
    // and this line would then leave the connection running for good.
    m_state.store(STATE_RUNNING, std::memory_order_release);
    m_impl->thread->Start(m_settings.threadPriority);
    if (m_impl->thread->GetState() == Thread::STATE_FAILED) {
        // The platform refused the thread: nothing runs, so the start failed.
        m_request->SetState(UrlRequest::STATE_READY);
        m_state.store(STATE_READY, std::memory_order_release);
        return FailStart();
    }
    return true;
}

// Raises a flag; the transfer ends at its next callback, and the state stays running until
// RunRequest has finished.
void UrlConnection::CancelRequest()
{
    if (GetState() == STATE_RUNNING && m_impl && m_impl->record)
        m_impl->record->cancel.store(true, std::memory_order_release);
}

void UrlConnection::RunRequestStatic(void* connection, void*)
{
    if (connection)
        static_cast<UrlConnection*>(connection)->RunRequest();
}

void UrlConnection::RunRequest()
{
    if (!m_impl || !m_impl->handle || !m_impl->record || !m_response || !m_request)
        return;
    UrlConnection_CurlCB* record = m_impl->record;
    CURLcode result = curl_easy_perform(m_impl->handle);

    long code = 0;
    curl_easy_getinfo(m_impl->handle, CURLINFO_RESPONSE_CODE, &code);
    m_response->SetResponseCode(code);

    std::string name;
    std::string value;
    for (std::string const& line : record->headerLines) {
        if (!SplitHeaderLine(line, name, value))
            continue;
        Console::Print(Console::LEVEL_VERBOSE, "Adding Header %s = %s", name.c_str(), value.c_str());
        m_response->AddHeaderField(name.c_str(), value.c_str());
    }

    // Read after the transfer, so a cancel that came too late to stop it still silences the
    // observer.
    bool cancelled = record->cancel.load(std::memory_order_acquire);
    bool failed = false;
    if (result != CURLE_OK) {
        // No status, a broken or cut body, a time-out, a refused peer: never a success.
        std::string reason = curl_easy_strerror(result);
        if (record->errorText[0]) {
            reason += ": ";
            reason += record->errorText;
        }
        m_response->SetFailure(static_cast<int>(result), reason);
        Console::Print(Console::LEVEL_MINOR, "Transfer failed: %s", reason.c_str());
        failed = true;
    } else if (m_settings.failOnError && code >= 400) {
        // Here the transfer itself worked, so the error page stays in the response body; without
        // failOnError a 404 counts as a success.
        m_response->SetFailure(0, "HTTP status " + std::to_string(code));
        failed = true;
    }

    UrlRequest* request = m_request;
    m_response->SetSuccess(!failed);
    // The state is still running here, so GetUrlResponse gives null inside the callback and the
    // observer works with its argument.
    if (m_observer && !cancelled) {
        if (failed)
            m_observer->onFailure(m_response);
        else
            m_observer->onSuccess(m_response);
    }
    request->SetState(failed ? UrlRequest::STATE_FAILED : UrlRequest::STATE_READY);
    m_request = nullptr;
    request->Drop();
    // Last, because from here on another thread may attach a new request, which deletes the
    // response.
    m_state.store(STATE_IDLE, std::memory_order_release);
}

} // namespace vnwt
