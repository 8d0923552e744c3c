/*
 * Carries requests made of "|"-separated fields to the web service and takes the replies apart. A
 * send adds the user's kept session, encodes the text and starts the transfer; Update, called
 * repeatedly, then detects completion, error or timeout and starts parsing. The parser moves one
 * cursor through the reply, and OnUpdateSuccess or OnUpdateFailure passes what follows the status
 * to the observer. Sessions are shared by all components, while the pending state and cursor
 * belong to one component, which tracks a single request at a time.
 */
#include "online/service/VNQuorixWebComponent.h"

#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"
#include "online/service/ReplyFields.h"
#include "online/service/VNQuorixSereverConfig.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace online {

namespace {

// Session ids by user id; requests are made on the main thread, tests may use several threads.
struct KeptSessions {
    std::mutex lock;
    std::map<std::string, std::string> byUser;
};

KeptSessions& Kept()
{
    static KeptSessions kept;
    return kept;
}

} // namespace

void VNQuorixComponent::SetUID(char const* uid)
{
    // Kept apart from the text so that a null uid can be told from an empty one.
    m_hasUid = uid != nullptr;
    m_uid = uid ? uid : "";
}

void VNQuorixComponent::KeepSession(char const* uid, char const* sid)
{
    if (!uid)
        return;
    KeptSessions& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    auto const found = kept.byUser.find(uid);
    if (found != kept.byUser.end()) {
        // The old id is wiped before its memory is released. Erasing is also required because
        // emplace would not replace an existing entry; a null or empty sid therefore just forgets
        // the user.
        WipeSecret(found->second);
        kept.byUser.erase(found);
    }
    if (sid && *sid)
        kept.byUser.emplace(uid, sid);
}

bool VNQuorixComponent::HasSession(char const* uid)
{
    KeptSessions& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    return uid && kept.byUser.count(uid) != 0;
}

bool VNQuorixWebComponent::IsStoredWrite(char kind, long long number)
{
    // Numbers are compared as they appear in the request, before GetFunctionID shifts the 'g'
    // ones.
    if (kind == 'g')
        return number == 101 || number == 114;
    static long long const writes[] = {59, 60, 62, 66, 72, 77, 78, 85, 94};
    return kind == 'f' && std::find(std::begin(writes), std::end(writes), number) != std::end(writes);
}

std::string VNQuorixWebComponent::WithSession(char const* requestText)
{
    std::string text = requestText;
    // Register and login open a session rather than use one.
    if (text.compare(0, 5, "f|11|") == 0 || text.compare(0, 5, "f|15|") == 0)
        return text;
    // The session goes with the user the request names ("f|id|i|vgi|u|uid|").
    char key[kTokenBytes];
    char user[kTokenBytes];
    QR_API_PARSE_DATA(requestText, key, sizeof key, 4, '|');
    QR_API_PARSE_DATA(requestText, user, sizeof user, 5, '|');
    if (std::strcmp(key, "u") != 0 || !user[0])
        return text;
    // Copied out under the lock, because KeepSession on another thread could erase the entry; the
    // rest then runs unlocked.
    std::string sid;
    {
        KeptSessions& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        auto const found = kept.byUser.find(user);
        if (found == kept.byUser.end())
            return text;
        sid = found->second;
    }
    if (!text.empty() && text.back() != '|')
        text += '|';
    // Taken after the closing bar is added and before the session is, so the same write compares
    // equal with or without that bar and under a renewed session.
    std::string const original = text;
    text += "sid|" + sid + "|";
    WipeSecret(sid);
    char number[kTokenBytes];
    QR_API_PARSE_DATA(requestText, number, sizeof number, 1, '|');
    if (!IsStoredWrite(text[0], QR_API_ATOI(number)))
        return text;
    // Repeating the last write while it is unanswered reuses its request id, so both sends carry
    // the same rid. A different write, or one following an answer, gets a new id: 8 random bytes
    // as 16 hex digits, where 0xa3 becomes "a3".
    if (original != m_lastWrite || m_lastAnswered) {
        unsigned char random[8];
        RAND_bytes(random, sizeof random);
        static char const digits[] = "0123456789abcdef";
        m_lastRequestId.clear();
        for (unsigned char b : random) {
            m_lastRequestId += digits[b >> 4];
            m_lastRequestId += digits[b & 15];
        }
        m_lastWrite = original;
    }
    m_lastAnswered = false;
    return text + "rid|" + m_lastRequestId + "|";
}

VNQuorixWebComponent::~VNQuorixWebComponent()
{
    m_http.reset();
    m_requestStartTime = 0;
    m_requestFunctionId = -1;
}

void VNQuorixWebComponent::SetServiceUrl(char const* url)
{
    m_serviceUrl = url ? url : "";
    char host[256];
    // Splitting at "/" leaves the scheme in field 0, nothing in field 1 between the two slashes,
    // and the host with any port in field 2.
    QR_API_PARSE_DATA(m_serviceUrl.c_str(), host, sizeof host, 2, '/');
    m_host = host;
    char const* path = QR_API_STRCHRFIND(m_serviceUrl.c_str(), '/', 3);
    m_path = path ? std::string("/") + path : std::string();
}

void VNQuorixWebComponent::CreateHttp()
{
    // Uses the values as they stand now, so SetServiceUrl or LoadConfig has to run first.
    m_http = std::make_unique<VNQuorixHttp>(m_host.c_str(), m_phpVersion.c_str(), m_path.c_str(), IsSecureService());
}

int VNQuorixWebComponent::LoadConfig()
{
    SetServiceUrl(VNQuorixSereverConfig::GetQuorixURL());
    m_phpVersion = VNQuorixSereverConfig::GetPhpVer();
    m_vgi = VNQuorixSereverConfig::GetVgi();
    return 1;
}

bool VNQuorixWebComponent::IsLoopbackService() const
{
    std::string host = m_host;
    // An IPv6 host is bracketed because it contains colons itself: "[::1]:8080" yields "::1".
    // Other hosts are cut at the first colon to drop the port.
    if (!host.empty() && host.front() == '[') {
        std::size_t const close = host.find(']');
        host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

bool VNQuorixWebComponent::IsSecureService() const
{
    return m_serviceUrl.compare(0, 8, "https://") == 0;
}

std::string VNQuorixWebComponent::Head(int functionId) const
{
    // WithSession reads "u" at field 4 and the user at field 5, so this order must hold. Function
    // 59 with vgi 7 and user 42 gives "f|59|i|7|u|42|".
    return "f|" + std::to_string(functionId) + "|i|" + std::to_string(m_vgi) + "|u|" + (GetUID() ? GetUID() : "") + "|";
}

int VNQuorixWebComponent::SendComposed(int functionId, std::string const& text, bool post)
{
    // Checks the plain text for both GET and POST. SendByGet measures again, since the session and
    // the encoding change the length.
    if (text.size() > static_cast<std::size_t>(kQueryBytes - 1)) {
        ReportFailure(functionId, -100);
        return 0;
    }
    return post ? SendByPost(text.c_str()) : SendByGet(text.c_str());
}

int VNQuorixWebComponent::GetFunctionID(char kind, int number)
{
    if (kind == 'f')
        return number;
    // Moves 'g' functions into a range of their own so one int identifies either kind: 'g' 101
    // becomes 601, while 'f' 101 stays 101.
    if (kind == 'g')
        return number + 500;
    return -1;
}

int VNQuorixWebComponent::SendByGet(char const* requestText)
{
    if (!requestText || !m_http)
        return 0;
    char field[kTokenBytes];
    QR_API_PARSE_DATA(requestText, field, sizeof field, 1, '|');
    int const functionId = QR_API_ATOI(field);
    std::string withSession = WithSession(requestText);
    std::unique_ptr<char[]> blob(SSEncDec_String2Blob(withSession.c_str()));
    WipeSecret(withSession);
    char query[kQueryBytes];
    // snprintf returns the length it needed, so a result of at least the buffer size means the
    // query did not fit. The pending state is still untouched at this point.
    int const n = std::snprintf(query, sizeof query, "b=%s", blob ? blob.get() : "");
    if (n < 0 || n >= static_cast<int>(sizeof query)) {
        // Refused rather than sent cut short.
        if (m_observer)
            m_observer->OnRequestFailure(functionId, -100);
        return 0;
    }
    // A return of 1 means only that the request was started; the outcome arrives through Update.
    m_isPending = true;
    m_requestFunctionId = functionId;
    m_requestStartTime = QR_API_GET_TIME();
    m_http->sendByGet(m_path.c_str(), query);
    return 1;
}

int VNQuorixWebComponent::SendByPost(char const* requestText)
{
    if (!requestText || !m_http)
        return 0;
    // No start time or function id is recorded here, which is why Update exempts POST requests
    // from the timeout.
    m_isPending = true;
    std::string withSession = WithSession(requestText);
    std::unique_ptr<char[]> blob(SSEncDec_String2Blob(withSession.c_str()));
    WipeSecret(withSession);
    std::string const body = std::string("b=") + (blob ? blob.get() : "");
    m_http->sendByPost(m_path.c_str(), body.c_str());
    return 1;
}

void VNQuorixWebComponent::Update()
{
    if (!m_isPending || !m_http)
        return;
    m_http->UpdateRequest();
    if (m_http->IsInProgress()) {
        if (m_http->IsSendByPost())
            return;
        if (QR_API_GET_TIME() - m_requestStartTime > kTimeoutMs) {
            // Saved because Cancel resets the id to -1. Cancel runs before the callback so that a
            // request started by the observer is not cancelled with the old one.
            int const id = m_requestFunctionId;
            Cancel();
            if (m_observer)
                m_observer->OnRequestTimeout(id);
        }
        return;
    }
    // Cleared before parsing, since a callback may send the next request and set it again.
    m_isPending = false;
    if (m_http->IsErrorOccurred()) {
        Cancel();
        if (m_observer)
            m_observer->OnNetworkError();
        return;
    }
    // Any reply that arrives counts as answered, even one reporting an error code, so the next
    // stored write gets a new request id.
    m_lastAnswered = true;
    OnUpdateParse();
}

void VNQuorixWebComponent::Cancel()
{
    // m_lastAnswered is left alone, so a write repeated after a timeout or cancel keeps its
    // request id.
    m_isPending = false;
    m_replyCursor = nullptr;
    m_replyLength = 0;
    if (m_http)
        m_http->Cancel();
    m_requestStartTime = 0;
    m_requestFunctionId = -1;
}

void VNQuorixWebComponent::StartResponseParser(char* data, int length)
{
    // The reply is not copied: the cursor points into the transport's buffer. Tokens are found by
    // scanning for a bar or the terminating zero, not by m_replyLength.
    m_replyCursor = data;
    m_replyLength = length;
}

char* VNQuorixWebComponent::GetNextResponseToken(char* out, int size)
{
    if (!out || size <= 0)
        return out;
    out[0] = 0;
    if (!m_replyCursor || *m_replyCursor == 0)
        return out;
    // An empty field gives an empty token and uses up its bar. The end of the reply also gives an
    // empty token, so callers cannot tell the two apart.
    if (*m_replyCursor == '|') {
        ++m_replyCursor;
        return out;
    }
    char const* end = std::strchr(m_replyCursor, '|');
    std::size_t const length = end ? static_cast<std::size_t>(end - m_replyCursor) : std::strlen(m_replyCursor);
    // An over-long token is cut to the buffer; the cursor still moves past all of it.
    std::size_t const kept = length < static_cast<std::size_t>(size - 1) ? length : static_cast<std::size_t>(size - 1);
    std::memcpy(out, m_replyCursor, kept);
    out[kept] = 0;
    m_replyCursor += length + (end ? 1 : 0);
    return out;
}

int VNQuorixWebComponent::GetNextResponseIntToken()
{
    char token[kTokenBytes];
    return QR_API_ATOI(GetNextResponseToken(token, sizeof token));
}

bool VNQuorixWebComponent::IsNextResponseIntToken(int value)
{
    // The token is consumed whether or not it matches.
    return GetNextResponseIntToken() == value;
}

bool VNQuorixWebComponent::IsNextResponseStringToken(char const* text)
{
    char token[kTokenBytes];
    return text && std::strcmp(GetNextResponseToken(token, sizeof token), text) == 0;
}

int VNQuorixWebComponent::OnUpdateParse()
{
    StartResponseParser(m_http->GetResponse(), m_http->GetResponseLen());
    if (!m_replyCursor || m_replyLength == 0) {
        if (m_observer)
            m_observer->OnNetworkError();
        return 0;
    }
    char token[kReplyTokenBytes];
    GetNextResponseToken(token, sizeof token);
    char const kind = std::strcmp(token, "f") == 0 ? 'f' : std::strcmp(token, "g") == 0 ? 'g' : 0;
    if (!kind) {
        if (m_observer)
            m_observer->OnNetworkError();
        return 1;
    }
    // For "g|101|r|s|data" this yields 601, and after the "r" and "s" checks the cursor stands at
    // "data".
    int const functionId = GetFunctionID(kind, QR_API_ATOI(GetNextResponseToken(token, sizeof token)));
    if (!IsNextResponseStringToken("r")) {
        if (m_observer)
            m_observer->OnNetworkError();
        return 1;
    }
    GetNextResponseToken(token, sizeof token);
    if (std::strcmp(token, "s") == 0)
        return OnUpdateSuccess(functionId);
    if (std::strcmp(token, "e") == 0)
        return OnUpdateFailure(functionId);
    return 1;
}

int VNQuorixWebComponent::OnUpdateSuccess(int functionId)
{
    // The observer gets a pointer into the reply buffer at the first unread field, so tokens an
    // override has consumed are not included.
    if (m_observer)
        m_observer->OnRequestSuccess(functionId, m_replyCursor, QR_API_STRLEN(m_replyCursor));
    return 1;
}

int VNQuorixWebComponent::OnUpdateFailure(int functionId)
{
    // The field after "e" is the error code: "f|59|r|e|12|" reports 12 for function 59.
    int const code = GetNextResponseIntToken();
    if (m_observer)
        m_observer->OnRequestFailure(functionId, code);
    return 1;
}

} // namespace online
