/*
 * Carries one HTTP-style exchange over a socket as a state machine that the caller advances by
 * calling Run repeatedly. Start resets the transfer, then each Run does one step of resolving,
 * connecting, sending or receiving and returns. The request comes from the observer, which also
 * gets the header, the growing body length and finally the whole body. A body ends at its
 * Content-Length or, without one, when the server closes, and at that point a chunked body is
 * decoded. Failures end in STATE_ERROR.
 */
#include "online/net/VNQuorixSocket.h"

#include "online/port/QRApi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace online {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of a header line, found by its name in any letter case; npos when absent.
std::size_t FindHeader(std::string const& header, char const* name, std::string& value)
{
    // The added line breaks let the first and last lines match like the others, and the break in
    // the key ties the name to a line start, so "x-content-length" is not taken for
    // "content-length". The name must be passed in lower case, and the value comes back in lower
    // case with its leading blanks.
    std::string const lower = "\r\n" + Lower(header) + "\r\n";
    std::string const key = std::string("\r\n") + name + ":";
    std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return std::string::npos;
    std::size_t start = at + key.size();
    std::size_t end = lower.find("\r\n", start);
    value = lower.substr(start, end - start);
    return at;
}

// A hexadecimal chunk size ended by a space or the line's end; -1 when it is not one.
long ChunkSize(std::string const& line)
{
    std::string digits = line.substr(0, line.find(' ', 1));
    char* end = nullptr;
    // strtol stops at the first character that is not a hex digit, so "1a;name=x" still gives 26.
    long size = std::strtol(digits.c_str(), &end, 16);
    if (end == digits.c_str() || size < 0 || size > INT_MAX)
        return -1;
    return size;
}

} // namespace

VNQuorixSocket::VNQuorixSocket(char const* host, int port, VNQuorixSocketObserver* observer)
    : m_port(port), m_hostName(host ? host : ""), m_hasHost(host != nullptr), m_observer(observer)
{
}

VNQuorixSocket::~VNQuorixSocket() = default;

void VNQuorixSocket::Start()
{
    // A transfer restarted while one is open would leak its descriptor.
    if (m_socket >= 0)
        CloseSocket();
    std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
    m_state = STATE_RESOLVING;
    m_lookupStartTime = QR_API_GET_TIME();
    // Forces a fresh lookup even when the same object is started again.
    m_hostEntry = nullptr;
    m_socket = -1;
    m_connectState = CONNECT_NONE;
    m_response.clear();
}

void VNQuorixSocket::Fail()
{
    CloseSocket();
    m_state = STATE_ERROR;
}

void VNQuorixSocket::Deliver()
{
    // The pointer is good only during this call, since m_response is cleared right after it; an
    // observer must copy what it wants to keep.
    if (m_observer)
        m_observer->SetResponseData(m_response.data(), static_cast<int>(m_response.size()));
    m_response.clear();
    m_state = STATE_DONE;
}

void VNQuorixSocket::Run()
{
    switch (m_state) {
    case STATE_RESOLVING:
        if (!m_hostEntry) {
            m_hostEntry = GetHostByName(m_hasHost ? m_hostName.c_str() : nullptr);
            if (!m_hostEntry) {
                // A null entry counts as "not yet": the lookup is asked again on each Run until
                // the limit has passed.
                if (QR_API_GET_TIME() - m_lookupStartTime > kLookupLimitMs) {
                    AbandonLookup();
                    m_state = STATE_ERROR;
                }
                return;
            }
        }
        // When no socket can be created the state stays, and the next Run finds m_hostEntry set
        // and retries only this step.
        if (CreateSocket())
            m_state = STATE_CONNECTING;
        return;
    case STATE_CONNECTING:
        if (Connect()) {
            m_bytesSent = 0;
            m_sendPercentage = 0;
            m_connectState = CONNECT_NONE;
            m_state = STATE_SENDING;
        } else if (m_connectState != CONNECT_PENDING) {
            // A Connect that returns 0 is a failure unless it left CONNECT_PENDING, which means
            // try again on the next Run.
            Fail();
            m_connectState = CONNECT_NONE;
        }
        return;
    case STATE_SENDING: {
        int const ready = Select(XSOCKET_SELECT_WRITE);
        if (ready < 0) {
            Fail();
            return;
        }
        if (ready == 0)
            return;
        int const length = m_observer ? m_observer->GetRequestLength() : 0;
        char const* data = m_observer ? m_observer->GetRequestData() : nullptr;
        int const piece = std::min(kPieceBytes, length - m_bytesSent);
        if (piece > 0 && data) {
            // A result of 0 means nothing was accepted; m_bytesSent stays and the same piece is
            // offered again.
            int const sent = Send(data + m_bytesSent, piece);
            if (sent < 0) {
                Fail();
                return;
            }
            m_bytesSent += sent;
        }
        if (length > 0)
            m_sendPercentage = static_cast<int>(static_cast<long long>(m_bytesSent) * 100 / length);
        if (m_bytesSent >= length || !data) {
            m_response.clear();
            // These flags are reset here, before the first read, so nothing from an earlier
            // response decides how this one ends.
            m_headerPending = true;
            m_lengthKnown = false;
            m_chunked = false;
            m_state = STATE_RECEIVING;
        }
        return;
    }
    case STATE_RECEIVING: {
        if (Select(XSOCKET_SELECT_READ) < 1)
            return;
        std::memset(m_recvBuffer, 0, sizeof m_recvBuffer);
        int const got = Recv(m_recvBuffer, kPieceBytes);
        if (got < 0) {
            Fail();
            if (m_observer)
                m_observer->SetResponseLen(0);
            return;
        }
        if (got == 0) {
            // The server closed: a body without a length ends here.
            if (!m_lengthKnown && m_chunked)
                m_response = ParseChunkedContent(m_response);
            CloseSocket();
            Deliver();
            return;
        }
        m_response.append(m_recvBuffer, static_cast<std::size_t>(got));
        // Until the header is cut off, its bytes count towards this limit too.
        if (m_response.size() > static_cast<std::size_t>(kMaxResponseBytes)) {
            Fail();
            if (m_observer)
                m_observer->SetResponseLen(0);
            return;
        }
        if (m_headerPending) {
            // Searches all that has been collected, as the blank line may arrive split across two
            // reads.
            std::size_t const end = m_response.find("\r\n\r\n");
            if (end == std::string::npos || end == 0)
                return;
            std::string const header = m_response.substr(0, end);
            int const total = CalculateTotalLength(header);
            m_lengthKnown = total >= 0;
            m_totalLength = std::max(total, 0);
            m_chunked = IsChunked(header);
            // Must come before the erase, because the pointer looks into m_response; the length
            // includes the blank line.
            if (m_observer)
                m_observer->SetResponseHeader(m_response.c_str(), static_cast<int>(end + 4));
            m_response.erase(0, end + 4);
            m_headerPending = false;
        }
        if (m_observer)
            m_observer->SetResponseLen(static_cast<int>(m_response.size()));
        // A Content-Length of 0 finishes as soon as the header is in. Bytes beyond the stated
        // length are cut off.
        if (m_lengthKnown && m_response.size() >= static_cast<std::size_t>(m_totalLength)) {
            m_response.resize(static_cast<std::size_t>(m_totalLength));
            m_state = STATE_RECEIVED;
        }
        return;
    }
    case STATE_RECEIVED:
        CloseSocket();
        Deliver();
        return;
    default:
        return;
    }
}

void VNQuorixSocket::Cancel()
{
    if (m_state == STATE_IDLE || m_state == STATE_DONE || m_state == STATE_ERROR)
        return;
    // Run does nothing in this state, so the observer gets no further calls until Start is called
    // again.
    m_state = STATE_CANCELLED;
    m_connectState = CONNECT_NONE;
    CloseSocket();
}

int VNQuorixSocket::CalculateTotalLength(std::string const& header)
{
    std::string value;
    // Run takes -1 as "length unknown" and reads until the server closes. That covers a missing
    // header, one without digits and a number above INT_MAX.
    if (FindHeader(header, "content-length", value) == std::string::npos)
        return -1;
    std::size_t i = value.find_first_not_of(" \t");
    long long length = 0;
    bool digits = false;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        length = length * 10 + (value[i] - '0');
        digits = true;
        // Checked after each digit, so the long long itself cannot overflow however long the
        // number is.
        if (length > INT_MAX)
            return -1;
    }
    return digits ? static_cast<int>(length) : -1;
}

bool VNQuorixSocket::IsChunked(std::string const& header)
{
    std::string value;
    // A substring test on the lower-cased value, so "gzip, Chunked" counts as well.
    return FindHeader(header, "transfer-encoding", value) != std::string::npos &&
           value.find("chunked") != std::string::npos;
}

std::string VNQuorixSocket::ParseChunkedContent(std::string const& body)
{
    std::string out;
    std::size_t line = 0;
    while (line < body.size()) {
        std::size_t const eol = body.find("\r\n", line);
        if (eol == std::string::npos || eol == line)
            break;
        long const size = ChunkSize(body.substr(line, eol - line));
        if (size < 1)
            break;
        std::size_t const data = eol + 2;
        std::size_t const take = std::min(static_cast<std::size_t>(size), body.size() - std::min(data, body.size()));
        out.append(body, std::min(data, body.size()), take);
        // Steps over the data and its line break. For "4\r\nping\r\n0\r\n\r\n" the data starts at
        // 3 and the next size line at 3 + 4 + 2 = 9, where size 0 ends the loop with "ping". A
        // chunk cut short contributes the bytes that are there.
        line = data + static_cast<std::size_t>(size) + 2;
        if (line + 2 > body.size())
            break;
    }
    return out;
}

} // namespace online
