#pragma once
// Messages between players: counts per type, a page of inbox or sent-box headers, reading and
// deleting, and sending a message or a game invitation. Keeps the last counts, header list and
// body; every field a reply gives is cut to its width and a claimed header count never sizes more
// records than the reply holds.
#include "online/service/VNQuorixWebComponent.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixMessage : public VNQuorixWebComponent {
public:
    static constexpr int kTextWidth = 127;
    static constexpr int kHeaderWidth = 255;
    static constexpr int kCountFieldWidth = 31;
    static constexpr int kCountWidth = 7;
    static constexpr int kRecipientWidth = 15;

    VNQuorixMessage();

    int SendGetMessageCount(int types, int r);
    int SendGetMessageHeader(int types, int r, int a, int c);
    int SendReadMessage(int m);
    int SendOnlineMessage(char const* recipient, int type, char const* l, char const* o, int level, bool byUn);
    int SendDeleteMessage(int m);
    int SendGetMySentMessageCount();
    int SendGetMySentMessageHeader(int a, int c);
    int SendReadMySentMessage(int m);
    int SendDelMySentMessage(int m);

    int getMsgCount(int type, int column) const;
    int getMySentMsgCount() const { return m_sentCount; }
    int getMsgListCount() const { return static_cast<int>(m_list.size()); }
    int getMsgID(int i) const { return Has(i) ? At(i).id : -1; }
    int getMsgType(int i) const { return Has(i) ? At(i).type : -1; }
    int getMsgReadState(int i) const { return Has(i) ? At(i).read : 0; }
    char const* getMsgTitle(int i) const { return Has(i) ? At(i).title.c_str() : nullptr; }
    char const* getMsgSender(int i) const { return Has(i) ? At(i).sender.c_str() : nullptr; }
    char const* getMsgSenderNumber(int i) const { return Has(i) ? At(i).senderNumber.c_str() : nullptr; }
    char const* getMsgDesUserNumberList(int i) const { return Has(i) ? At(i).numbers.c_str() : nullptr; }
    char const* getMsgDesUserNameList(int i) const { return Has(i) ? At(i).names.c_str() : nullptr; }
    char const* getMsgCreatedTime(int i) const { return Has(i) ? At(i).created.c_str() : nullptr; }
    // Item n of a sent header's recipients, a new text (delete[]) of at most 15 characters.
    char* getMsgDesUserName(int i, int n) const;
    char* getMsgDesUserNumber(int i, int n) const;
    char const* getMsgBody() const { return m_hasBody ? m_body.c_str() : nullptr; }
    int getCurrentMsgID() const { return m_currentId; }
    int getCurrentMsgPosition() const;
    void clearMsgCount();
    void clearMessageList() { m_list.clear(); }

    int OnUpdateSuccess(int functionId) override;

    // Builds the comma-separated list of the set bits among the first bitCount of 1, 2, 4, ...
    static std::string TypeList(int types, int bitCount);

private:
    struct Header {
        int id = -1;
        int type = -1;
        unsigned char read = 0;
        std::string title, sender, senderNumber, numbers, names, created;
    };

    bool Has(int i) const { return i >= 0 && i < static_cast<int>(m_list.size()); }
    Header const& At(int i) const { return m_list[static_cast<std::size_t>(i)]; }
    void ReadHeaders(char const* payload, bool inbox);
    static char* Item(std::string const& list, int n);

    int m_counts[6][3] = {};
    int m_sentCount = 0;
    std::vector<Header> m_list;
    std::string m_body;
    bool m_hasBody = false;
    int m_currentId = -1;
};

} // namespace online
