/*
 * Builds the text of message requests and turns their replies into counts, a header list and a
 * body that callers read afterwards. The Send methods join keys and values with '|' and hand them
 * to the base class; when a reply arrives, OnUpdateSuccess picks the parser by function id. Inbox
 * and sent headers share one list, so a reply of either kind replaces what the other left there.
 * The id given to a read request is remembered, and getCurrentMsgPosition looks it up in that
 * list.
 */
#include "online/service/VNQuorixMessage.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/port/QRApi.h"
#include "online/service/ReplyFields.h"

#include <cstring>

namespace online {

VNQuorixMessage::VNQuorixMessage()
{
    LoadConfig();
    CreateHttp();
}

// Turns a bit mask into the comma list the request carries: types 5 with bitCount 5 gives "1,4".
// Bits at or above bitCount are dropped, and a mask with no listed bit set gives an empty string.
std::string VNQuorixMessage::TypeList(int types, int bitCount)
{
    std::string list;
    for (int bit = 0; bit < bitCount; ++bit) {
        int const value = 1 << bit;
        if (types & value)
            list += std::to_string(value) + ",";
    }
    if (!list.empty())
        list.pop_back();
    return list;
}

// A types value of -1 asks without a filter, and r is then not sent. Five bits are listed here, so
// type 32 is left out of the filter, while the header request lists six.
int VNQuorixMessage::SendGetMessageCount(int types, int r)
{
    if (types == -1)
        return SendRequest(QuorixFunction::GET_MESSAGE_COUNT, "");
    return SendRequest(QuorixFunction::GET_MESSAGE_COUNT, "t|" + TypeList(types, 5) + "|r|" + std::to_string(r) + "|");
}

int VNQuorixMessage::SendGetMessageHeader(int types, int r, int a, int c)
{
    std::string const paging = "r|" + std::to_string(r) + "|a|" + std::to_string(a) + "|c|" + std::to_string(c) + "|";
    if (types == -1)
        return SendRequest(QuorixFunction::GET_MESSAGE_HEADER, paging);
    return SendRequest(QuorixFunction::GET_MESSAGE_HEADER, "t|" + TypeList(types, 6) + "|" + paging);
}

int VNQuorixMessage::SendReadMessage(int m)
{
    // Set before the reply is known, so getCurrentMsgPosition follows the last message asked for,
    // not the last one received.
    m_currentId = m;
    return SendRequest(QuorixFunction::READ_MESSAGE, "m|" + std::to_string(m) + "|");
}

// Type 8 needs only a recipient; l and o may be null there, because empty fields are sent for
// them. Other types need a non-null l and a non-empty o, and type 1 is refused. A refused call
// reports function 77 with -100 and returns 0 without sending.
int VNQuorixMessage::SendOnlineMessage(char const* recipient, int type, char const* l, char const* o, int level,
                                       bool byUn)
{
    bool const invitation = type == 8;
    bool const complete = recipient && *recipient &&
                          (invitation || (type != 1 && l && o && *o));
    if (!complete) {
        ReportFailure(77, -100);
        return 0;
    }
    std::string text = Head(QuorixFunction::SEND_ONLINE_MESSAGE) + "t|" + std::to_string(type) + "|l|" +
                       (invitation ? "" : l) + "|o|" + (invitation ? "" : o) + "|" + (byUn ? "un|" : "n|") + recipient +
                       "|";
    if (level != -1)
        text += "level|" + std::to_string(level) + "|";
    return SendComposed(QuorixFunction::SEND_ONLINE_MESSAGE, text);
}

int VNQuorixMessage::SendDeleteMessage(int m)
{
    return SendRequest(QuorixFunction::DELETE_MESSAGE, "m|" + std::to_string(m) + "|");
}

int VNQuorixMessage::SendGetMySentMessageCount()
{
    return SendRequest(QuorixFunction::GET_MY_SENT_MESSAGE_COUNT, "");
}

int VNQuorixMessage::SendGetMySentMessageHeader(int a, int c)
{
    return SendRequest(QuorixFunction::GET_MY_SENT_MESSAGE_HEADER,
                       "a|" + std::to_string(a) + "|c|" + std::to_string(c) + "|");
}

int VNQuorixMessage::SendReadMySentMessage(int m)
{
    m_currentId = m;
    return SendRequest(QuorixFunction::READ_MY_SENT_MESSAGE, "m|" + std::to_string(m) + "|");
}

int VNQuorixMessage::SendDelMySentMessage(int m)
{
    return SendRequest(QuorixFunction::DEL_MY_SENT_MESSAGE, "m|" + std::to_string(m) + "|");
}

// The type must be exactly one of the six bit values, so a mask such as 3 gives -1, as does a
// column outside 0 to 2. The order of kTypes must match the row order that OnUpdateSuccess fills.
int VNQuorixMessage::getMsgCount(int type, int column) const
{
    static constexpr int kTypes[6] = {1, 2, 4, 8, 16, 32};
    if (column < 0 || column > 2)
        return -1;
    for (int row = 0; row < 6; ++row)
        if (kTypes[row] == type)
            return m_counts[row][column];
    return -1;
}

// The caller owns the returned array and frees it with delete[]. The buffer is zero-filled, so the
// copied text is terminated as long as kRecipientWidth stays below 16.
char* VNQuorixMessage::Item(std::string const& list, int n)
{
    std::string const item = ReplyCut(ReplySubField(list, n, ','), kRecipientWidth);
    char* out = new char[16]();
    std::memcpy(out, item.data(), item.size());
    return out;
}

char* VNQuorixMessage::getMsgDesUserName(int i, int n) const
{
    return Has(i) ? Item(At(i).names, n) : nullptr;
}

char* VNQuorixMessage::getMsgDesUserNumber(int i, int n) const
{
    return Has(i) ? Item(At(i).numbers, n) : nullptr;
}

int VNQuorixMessage::getCurrentMsgPosition() const
{
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].id == m_currentId)
            return static_cast<int>(i);
    return -1;
}

void VNQuorixMessage::clearMsgCount()
{
    for (auto& row : m_counts)
        for (int& count : row)
            count = 0;
}

void VNQuorixMessage::ReadHeaders(char const* payload, bool inbox)
{
    clearMessageList();
    if (!*payload)
        return;
    // Field 1 holds the count and the headers start at field 3, hence the 3 taken off below. With
    // 5 fields present and a claim of 10, two headers are read; a zero or negative result reads
    // none.
    int const claimed = QR_API_ATOI(ReplyField(payload, 1, kTextWidth).c_str());
    // A claimed count sizes nothing beyond the header fields present.
    int const present = ReplyFieldCount(payload) - 3;
    int const count = claimed < present ? claimed : present;
    for (int i = 0; i < count; ++i) {
        std::string const field = ReplyField(payload, i + 3, kHeaderWidth);
        auto sub = [&field](int n) { return ReplyCut(ReplySubField(field, n, '^'), kTextWidth); };
        Header h;
        h.id = QR_API_ATOI(sub(0).c_str());
        // The two kinds of header order their sub-fields differently: inbox entries carry type,
        // sender and read flag, while sent ones carry comma lists of numbers and names, which Item
        // later splits.
        if (inbox) {
            h.type = QR_API_ATOI(sub(1).c_str());
            h.title = sub(2);
            h.sender = sub(3);
            h.senderNumber = sub(4);
            h.created = sub(5);
            h.read = QR_API_ATOI(sub(6).c_str()) != 0 ? 1 : 0;
        } else {
            h.title = sub(1);
            h.numbers = sub(2);
            h.names = sub(3);
            h.created = sub(4);
        }
        m_list.push_back(std::move(h));
    }
}

int VNQuorixMessage::OnUpdateSuccess(int functionId)
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    switch (functionId) {
    case QuorixFunction::GET_MESSAGE_COUNT:
        clearMsgCount();
        if (*payload) {
            for (int row = 0; row < 6; ++row) {
                std::string const field = ReplyField(payload, row, kCountFieldWidth);
                // Sub-field 0 of each row is skipped, so column 0 comes from sub-field 1.
                for (int column = 0; column < 3; ++column)
                    m_counts[row][column] =
                        QR_API_ATOI(ReplyCut(ReplySubField(field, column + 1, '^'), kCountWidth).c_str());
            }
        }
        break;
    case QuorixFunction::GET_MESSAGE_HEADER:
        ReadHeaders(payload, true);
        break;
    case QuorixFunction::GET_MY_SENT_MESSAGE_HEADER:
        ReadHeaders(payload, false);
        break;
    case QuorixFunction::READ_MESSAGE:
    case QuorixFunction::READ_MY_SENT_MESSAGE:
        m_body = payload;
        m_hasBody = true;
        break;
    case QuorixFunction::GET_MY_SENT_MESSAGE_COUNT:
        m_sentCount = QR_API_ATOI(ReplyField(payload, 0, kTextWidth).c_str());
        break;
    default:
        break;
    }
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}

} // namespace online
