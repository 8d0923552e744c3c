#include "online/service/VNQuorixUser.h"

#include "online/port/QRApi.h"
#include "online/service/ReplyFields.h"
#include "online/xml/XmlDocument.h"

#include <cstdlib>

namespace {

bool Given(char const* text)
{
    return text && *text;
}

std::string Str(char const* text)
{
    return text ? text : "";
}

std::string Num(int value)
{
    return std::to_string(value);
}

} // namespace

VNQuorixUser::VNQuorixUser()
{
    LoadConfig();
    CreateHttp();
}

VNQuorixUser::~VNQuorixUser()
{
    WipeSecret(m_password);
}

std::string VNQuorixUser::UserKey(char const* user, bool byUn)
{
    return Given(user) ? std::string(byUn ? "|un|" : "|n|") + user + "|" : std::string();
}

std::string VNQuorixUser::HeadFor(int functionId, char const* user) const
{
    return "f|" + Num(functionId) + "|i|" + std::to_string(m_vgi) + "|u|" + Str(user) + "|";
}

int VNQuorixUser::SendSecret(int functionId, std::string& text)
{
    int sent = 0;
    if (CanCarrySecrets())
        sent = SendComposed(functionId, text);
    else
        Refuse(functionId, -100);
    WipeSecret(text);
    return sent;
}

void VNQuorixUser::setPassword(char const* password)
{
    WipeSecret(m_password);
    m_password = Str(password);
}

int VNQuorixUser::sendGetUserInfo(char const* user, bool byUn)
{
    std::string const head = Head(81);
    return SendComposed(81, head.substr(0, head.size() - 1) + UserKey(user, byUn));
}

int VNQuorixUser::sendUpdateUserInfo(char const* email, int emailFlag, char const* country, char const* firstName,
                                     char const* lastName, int sex, char const* birthday)
{
    std::string const head = Head(82);
    std::string text = head.substr(0, head.size() - 1);
    std::string const start = text;
    bool fits = true;
    auto piece = [&text, &fits](char const* key, std::string const& value) {
        // Appended in place: GCC's release build warns of a prepend into a temporary.
        std::string p = "|";
        p += key;
        p += '|';
        p += value;
        fits &= AppendPiece(text, p, 127);
    };
    if (Given(email))
        piece("email", email);
    if (emailFlag != -1)
        piece("email_flag", Num(emailFlag));
    if (Given(country))
        piece("country", country);
    if (Given(firstName))
        piece("firstname", firstName);
    if (Given(lastName))
        piece("lastname", lastName);
    if (sex != -1)
        piece("sex", Num(sex));
    if (Given(birthday))
        fits &= AppendPiece(text, std::string("|birthday|") + birthday + "|", 127);
    if (text == start || !fits) {
        Refuse(82, -100);
        return 0;
    }
    return SendComposed(82, text);
}

int VNQuorixUser::sendGetUserState(char const* user, bool byUn)
{
    std::string const head = Head(64);
    return SendComposed(64, head.substr(0, head.size() - 1) + UserKey(user, byUn));
}

int VNQuorixUser::sendSetUserState(int state)
{
    if (state != 2 && state != 3) {
        Refuse(97, -100);
        return 0;
    }
    return SendComposed(97, Head(97) + "a|" + Num(state) + "|");
}

int VNQuorixUser::sendGetReputation(char const* user, bool byUn)
{
    std::string const head = Head(67);
    return SendComposed(67, head.substr(0, head.size() - 1) + UserKey(user, byUn));
}

int VNQuorixUser::sendPointUserReputation(char const* user, int r, bool byUn)
{
    if (!Given(user) || (r != 1 && r != 5)) {
        Refuse(68, -100);
        return 0;
    }
    return SendComposed(68, Head(68) + (byUn ? "un|" : "n|") + user + "|r|" + Num(r) + "|");
}

int VNQuorixUser::sendGetUserBestScore(char const* user, bool byUn)
{
    std::string const head = Head(69);
    return SendComposed(69, head.substr(0, head.size() - 1) + UserKey(user, byUn));
}

int VNQuorixUser::sendGetUserStoreData(char const* k, char const* user, bool byUn)
{
    if (!Given(k)) {
        Refuse(65, -100);
        return 0;
    }
    return SendComposed(65, Head(65) + "k|" + k + UserKey(user, byUn));
}

int VNQuorixUser::sendSetUserStoreData(char const* k, char const* d)
{
    if (!Given(k)) {
        Refuse(66, -100);
        return 0;
    }
    return SendComposed(66, Head(66) + "k|" + k + "|d|" + Str(d) + "|", true);
}

int VNQuorixUser::sendDelUserStoreData(char const* k)
{
    if (!Given(k)) {
        Refuse(72, -100);
        return 0;
    }
    return SendComposed(72, Head(72) + "k|" + k + "|");
}

int VNQuorixUser::sendGetUserGameList(char const* user, int d, int l, bool byUn)
{
    if (d < 0 || l < 0) {
        Refuse(63, -100);
        return 0;
    }
    return SendComposed(63, Head(63) + "d|" + Num(d) + "|l|" + Num(l) + UserKey(user, byUn));
}

int VNQuorixUser::sendGetUsedApp(char const* user)
{
    return SendComposed(57, HeadFor(57, Given(user) ? user : GetUID()));
}

int VNQuorixUser::sendGetUserUID(char const* name, bool byUn)
{
    if (!Given(name)) {
        Refuse(58, -100);
        return 0;
    }
    return SendComposed(58, Head(58) + (byUn ? "un|" : "n|") + name + "|");
}

int VNQuorixUser::sendGetCountry(char const* user, char const* name, int nf)
{
    if (!Given(user)) {
        Refuse(53, -100);
        return 0;
    }
    std::string const named = Given(name) ? std::string("n|") + name + "|" : std::string();
    return SendComposed(53, HeadFor(53, user) + named + "nf|" + Num(nf) + "|");
}

int VNQuorixUser::sendChangeCountry(char const* user, char const* password, char const* newCountry)
{
    if (!Given(user) || !Given(password) || !Given(newCountry)) {
        Refuse(54, -100);
        return 0;
    }
    std::string text = HeadFor(54, user) + "p|" + password + "|nc|" + newCountry + "|";
    return SendSecret(54, text);
}

int VNQuorixUser::sendChangeEmail(char const* user, char const* password, char const* newEmail)
{
    if (!Given(user) || !Given(password) || !Given(newEmail)) {
        Refuse(51, -100);
        return 0;
    }
    std::string text = HeadFor(51, user) + "p|" + password + "|ne|" + newEmail + "|";
    return SendSecret(51, text);
}

int VNQuorixUser::sendChangePassword(char const* user, char const* password, char const* newPassword,
                                     char const* verifyPassword)
{
    if (!Given(user) || !Given(password) || !Given(newPassword) || !Given(verifyPassword) ||
        Str(newPassword) != Str(verifyPassword)) {
        Refuse(50, -100);
        return 0;
    }
    std::string text = HeadFor(50, user) + "p|" + password + "|np|" + newPassword + "|vp|" + verifyPassword + "|";
    return SendSecret(50, text);
}

int VNQuorixUser::sendChangeUserName(char const* user, char const* password, char const* newName, bool o)
{
    if (!Given(user) || !Given(password) || !Given(newName)) {
        Refuse(14, -100);
        return 0;
    }
    std::string text = HeadFor(14, user) + "p|" + password + "|nu|" + newName + "|o|" + (o ? "1" : "0") + "|";
    return SendSecret(14, text);
}

int VNQuorixUser::sendRetrievalPassword(char const* user, int push, char const* udid)
{
    if (!Given(user)) {
        Refuse(52, 46);
        return 0;
    }
    if (push == 1 && Given(udid))
        return SendComposed(52, HeadFor(52, user) + "push|1|udid|" + udid + "|");
    return SendComposed(52, HeadFor(52, user));
}

int VNQuorixUser::sendGetUserAvatar(char const* user, bool byUn)
{
    std::string const key = Given(user) ? std::string(byUn ? "un|" : "n|") + user + "|" : std::string();
    return SendComposed(70, Head(70) + key);
}

int VNQuorixUser::sendUploadUserAvatar(char const* d)
{
    if (!Given(d)) {
        Refuse(71, -100);
        return 0;
    }
    return SendComposed(71, Head(71) + "d|" + d + "|", true);
}

int VNQuorixUser::sendDownloadUserAvatar(char const* d)
{
    return SendComposed(101, Head(101) + "d|" + Str(d) + "|");
}

int VNQuorixUser::sendDelUserAvatar(char const* d)
{
    if (!Given(d)) {
        Refuse(102, -100);
        return 0;
    }
    return SendComposed(102, Head(102) + "d|" + d + "|");
}

int VNQuorixUser::sendGetUserAvatarList()
{
    return SendComposed(103, Head(103));
}

int VNQuorixUser::sendGetGameTrophyList(int p)
{
    return SendComposed(86, Head(86) + (p == -1 ? std::string() : "p|" + Num(p) + "|"));
}

int VNQuorixUser::sendGetUserGameTrophyList(int p, char const* user, bool byUn)
{
    std::string const head = Head(87);
    std::string text = head.substr(0, head.size() - 1);
    if (p != -1)
        text += "|p|" + Num(p);
    return SendComposed(87, text + UserKey(user, byUn));
}

int VNQuorixUser::sendAwardTrophy(int const* ids, int count)
{
    if (!ids || count <= 0) {
        Refuse(85, -100);
        return 0;
    }
    std::string list;
    for (int i = 0; i < count; ++i) {
        std::string piece = i ? "," : "";
        piece += Num(ids[i]);
        if (list.size() + piece.size() > 255)
            break;
        list += piece;
    }
    return SendComposed(85, Head(85) + "t|" + list + "|");
}

int VNQuorixUser::sendGetTrophyIcon(int t, int rt)
{
    if (rt < 0 || rt > 2)
        return 0;
    m_trophyIconKind = rt;
    return SendComposed(84, Head(84) + "t|" + Num(t) + "|rt|" + Num(rt) + "|");
}

int VNQuorixUser::sendGetGameIcon(int p, char const* pn)
{
    std::string text = Head(90);
    if (p != -1)
        text += "p|" + Num(p) + "|";
    if (Given(pn))
        text += std::string("pn|") + pn + "|";
    return SendComposed(90, text);
}

int VNQuorixUser::sendGetOnlineUserCount()
{
    return SendComposed(116, HeadFor(116, "Vantacor"));
}

int VNQuorixUser::sendAppleUserInfo(char const* udid, char const* d, bool free, char const* l)
{
    if (!Given(udid) || !Given(d) || !Given(l)) {
        Refuse(115, 98);
        return 0;
    }
    return SendComposed(115, HeadFor(115, "Vantacor") + "d|" + d + "|udid|" + udid + "|s|" + (free ? "free" : "full") +
                                 "|l|" + l + "|");
}

int VNQuorixUser::sendGetChatWarning()
{
    return SendComposed(99, Head(99));
}

int VNQuorixUser::sendGetGeneralConditions(char const* l)
{
    return SendComposed(98, Head(98) + "l|" + Str(l) + "|", true);
}

int VNQuorixUser::sendGetAdvRSS(int p)
{
    return SendComposed(88, Head(88) + (p == -1 ? std::string() : "p|" + Num(p) + "|"), true);
}

int VNQuorixUser::sendGetAdvAttachment(int a)
{
    return SendComposed(89, Head(89) + "a|" + Num(a) + "|");
}

int VNQuorixUser::sendGetPromoRss(char const* user, int y, int nid, char const* l)
{
    std::string text = "f|204|i|" + std::to_string(m_vgi) + "|y|" + Num(y) + "|nid|" + Num(nid) + "|l|" + Str(l) + "|";
    if (Given(user) && !AppendPiece(text, std::string("u|") + user + "|", 127)) {
        Refuse(204, -100);
        return 0;
    }
    return SendComposed(204, text, true);
}

int VNQuorixUser::sendGetPromoAttachment(char const* user, int a)
{
    std::string text = "f|205|i|" + std::to_string(m_vgi) + "|a|" + Num(a) + "|";
    if (Given(user))
        text += std::string("u|") + user + "|";
    return SendComposed(205, text);
}

int VNQuorixUser::sendGetFirstPlayedGame(char const* user)
{
    if (!Given(user)) {
        Refuse(217, 98);
        return 0;
    }
    std::string const head = HeadFor(217, user);
    return SendComposed(217, head.substr(0, head.size() - 1));
}

int VNQuorixUser::sendDelayedNotification(char const* user, char const* site, int pt, int, char const* const* ids,
                                          int idCount, int id, char const* extra)
{
    if (!Given(user) || !Given(site) || !ids || idCount <= 0 || pt < 0 || pt > 2) {
        Refuse(126, 98);
        return 0;
    }
    std::string text = HeadFor(126, user) + "site|" + site + "|pt|" + Num(pt) + "|id|" + Num(id) + "|ul|";
    for (int i = 0; i < idCount; ++i)
        text += (i ? "," : "") + Str(ids[i]);
    if (Given(extra))
        text += std::string("|extra|") + extra;
    return SendComposed(126, text);
}

void VNQuorixUser::clearUserInformation()
{
    m_userId.clear();
    m_userName.clear();
    m_email.clear();
    m_emailFlag = false;
    m_country.clear();
    m_avatarKey.clear();
    m_avatarLastUpdate.clear();
    m_reputation = 0.0;
    m_firstName.clear();
    m_lastName.clear();
    m_sex = false;
    m_birthday.clear();
    m_onlineTime = 0;
    m_totalTrophy = 0;
}

void VNQuorixUser::clearUserState()
{
    m_state = -1;
    m_stateA = -1;
    m_stateText.clear();
    m_otherName.clear();
}

int VNQuorixUser::OnUpdateSuccess(int functionId)
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    auto field = [payload](int n, int width = kFieldWidth) { return ReplyField(payload, n, width); };
    auto number = [&field](int n) { return QR_API_ATOI(field(n, kTextWidth).c_str()); };
    std::string const first = field(0, kTextWidth);
    bool const prefixed = first == "n" || (functionId == 64 && first == "un");
    int const s = prefixed ? 2 : 0;
    switch (functionId) {
    case 63:
    case 64:
    case 65:
    case 67:
    case 69:
    case 70:
    case 81:
        m_otherName.clear();
        if (prefixed)
            m_otherName = field(1, kShortWidth);
        break;
    case 101:
        if (prefixed)
            m_otherName = field(1, kShortWidth);
        break;
    default:
        break;
    }
    switch (functionId) {
    case 81:
        clearUserInformation();
        m_userId = field(s + 1, kShortWidth);
        m_userName = field(s + 3, kShortWidth);
        m_email = field(s + 5, kTextWidth);
        m_emailFlag = number(s + 7) != 0;
        m_country = field(s + 9, kTextWidth);
        m_avatarKey = field(s + 11, kTextWidth);
        m_avatarLastUpdate = field(s + 13, kTextWidth);
        m_reputation = std::strtod(field(s + 15, kTextWidth).c_str(), nullptr);
        m_firstName = field(s + 17, kTextWidth);
        m_lastName = field(s + 19, kTextWidth);
        m_sex = number(s + 21) != 0;
        m_birthday = field(s + 23, kTextWidth);
        m_onlineTime = number(s + 25);
        m_totalTrophy = number(s + 27);
        break;
    case 64: {
        clearUserState();
        int at = -1;
        if (prefixed) {
            m_otherName = field(1, kShortWidth);
            if (field(2, kTextWidth) == "t") {
                m_state = number(3);
                at = 4;
            } else {
                at = 3;
            }
        } else if (first == "t") {
            m_state = number(1);
            at = 2;
        }
        if (at >= 0) {
            m_stateText = field(at + 1, kStateTextWidth);
            if (field(at + 2, kTextWidth) == "a")
                m_stateA = number(at + 3);
        }
        break;
    }
    case 67: {
        std::string const group = field(s);
        m_reputation = std::strtod(ReplySubField(group, 0, ',').c_str(), nullptr);
        m_badCount = QR_API_ATOI(ReplySubField(group, 1, ',').c_str());
        m_goodCount = QR_API_ATOI(ReplySubField(group, 2, ',').c_str());
        break;
    }
    case 69:
        m_bestScore = number(s);
        break;
    case 65:
        m_userData = field(s, -1);
        break;
    case 63: {
        clearUserGameList();
        int const last = ReplyFieldCount(payload);
        for (int i = s; i < last; ++i) {
            std::string const game = field(i, kGameWidth);
            m_games.push_back(Game{ReplyCut(ReplySubField(game, 0, '^'), kTextWidth),
                                   ReplyCut(ReplySubField(game, 1, '^'), kTextWidth),
                                   QR_API_ATOI(ReplyCut(ReplySubField(game, 2, '^'), 7).c_str())});
        }
        break;
    }
    case 70: {
        std::string& key = prefixed ? m_otherAvatarKey : m_avatarKey;
        std::string& update = prefixed ? m_otherAvatarLastUpdate : m_avatarLastUpdate;
        int test = s;
        if (field(s, kTextWidth) == "d") {
            key = field(s + 1, kAvatarWidth);
            test = s + 2;
        }
        if (field(test, kTextWidth) == "t")
            update = field(test + 1, kAvatarWidth);
        break;
    }
    case 101:
        m_avatarData.clear();
        if (*payload) {
            if (prefixed)
                m_otherAvatarData = field(2, -1);
            else
                m_avatarData = field(0, -1);
        }
        break;
    case 103: {
        clearAvatarList();
        int const count = ReplyCount(payload, '|') + 1;
        for (int i = 0; i < count; ++i) {
            std::string const avatar = field(i, kTextWidth);
            m_avatars.push_back(Avatar{ReplyCut(ReplySubField(avatar, 0, '^'), kAvatarWidth),
                                       ReplyCut(ReplySubField(avatar, 1, '^'), kAvatarWidth),
                                       QR_API_ATOI(ReplySubField(avatar, 2, '^').c_str())});
        }
        break;
    }
    case 58:
        m_lookedUp = payload;
        break;
    case 53:
        m_country = field(1, kTextWidth);
        break;
    case 84:
        if (*payload) {
            if (m_trophyIconKind == 0) {
                m_iconA = payload;
            } else if (m_trophyIconKind == 1) {
                m_iconB = payload;
            } else if (m_trophyIconKind == 2) {
                m_iconB = field(1, -1);
                m_iconA = field(3, -1);
            }
        }
        break;
    case 90:
        if (*payload) {
            m_gameIcon = field(1, -1);
            m_gameIconText = field(3, kIconTextWidth);
            m_gameIconValue = number(5);
        } else {
            m_gameIcon.clear();
            m_gameIconText.clear();
            m_gameIconValue = 0;
        }
        break;
    case 88:
    case 204: {
        slim::XmlDocument document;
        if (document.loadFromMemory(payload, static_cast<unsigned>(QR_API_STRLEN(payload)))) {
            if (slim::XmlNode const* root = document.findChild("rss"))
                (functionId == 88 ? m_advertFeed : m_promoFeed).read(root);
        }
        break;
    }
    case 89:
        m_advertAttachment = payload;
        break;
    case 205:
        m_promoAttachment = payload;
        break;
    case 99:
        m_chatWarning = payload;
        break;
    case 98: {
        char token[kReplyTokenBytes];
        if (IsNextResponseStringToken("d"))
            m_conditionsD = GetNextResponseToken(token, sizeof token);
        if (IsNextResponseStringToken("t"))
            m_conditionsT = GetNextResponseToken(token, sizeof token);
        break;
    }
    case 116:
        m_onlineUsers = GetNextResponseIntToken();
        break;
    case 217:
        m_firstDate.clear();
        m_firstGameId = 0;
        for (int i = 0; i <= 3;) {
            std::string const key = field(i, kTextWidth);
            if (key == "vgi") {
                m_firstGameId = number(i + 1);
                i += 2;
            } else if (key == "cd") {
                m_firstDate = field(i + 1, kTextWidth);
                i += 2;
            } else {
                ++i;
            }
        }
        break;
    default:
        break;
    }
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}
