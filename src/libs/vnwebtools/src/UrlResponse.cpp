/*
 * Collects what one transfer brings back: body bytes in a growing buffer, header fields in a map,
 * and the outcome. Clear makes the object ready for another transfer.
 */
#include "vnwebtools/UrlResponse.h"

#include "vnwebtools/Memory.h"

namespace vnwt {

namespace {
constexpr uint32_t kBodyGrowthStep = 16;
}

UrlResponse::UrlResponse() : m_body(New<MutableData>(kBodyGrowthStep)) {}

UrlResponse::~UrlResponse()
{
    Delete(m_body);
}

MutableData* UrlResponse::GetBodyBuffer()
{
    // Makes up for an allocation that failed in the constructor; null is still possible if this
    // one fails too.
    if (!m_body)
        m_body = New<MutableData>(kBodyGrowthStep);
    return m_body;
}

bool UrlResponse::AddData(void const* bytes, uint32_t length)
{
    MutableData* body = GetBodyBuffer();
    return body && body->AppendData(bytes, length);
}

bool UrlResponse::GetData(uint8_t const*& data, uint32_t& size) const
{
    if (!m_body)
        return false;
    return m_body->GetData(data, size);
}

std::string UrlResponse::GetBodyText() const
{
    uint8_t const* data = nullptr;
    uint32_t size = 0;
    // A missing body and an empty one both give an empty string.
    if (!GetData(data, size) || !data)
        return {};
    return std::string(reinterpret_cast<char const*>(data), size);
}

bool UrlResponse::AddHeaderField(char const* name, char const* value)
{
    if (!name || !value)
        return false;
    m_headers[name] = value;
    return true;
}

char const* UrlResponse::GetHeaderField(char const* name) const
{
    if (!name)
        return nullptr;
    auto found = m_headers.find(name);
    // The pointer belongs to m_headers and ends when the field is overwritten or Clear runs.
    return found == m_headers.end() ? nullptr : found->second.c_str();
}

void UrlResponse::SetFailure(int transferResult, std::string reason)
{
    m_transferResult = transferResult;
    m_failureReason = std::move(reason);
}

void UrlResponse::Clear()
{
    // The buffer object is kept and only emptied, so a pointer from GetBodyBuffer stays usable.
    if (m_body)
        m_body->Resize(0);
    m_headers.clear();
    m_success = false;
    m_transferResult = 0;
    m_failureReason.clear();
}

} // namespace vnwt
