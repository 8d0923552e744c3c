/*
 * Builds the account requests, such as user data, avatars, trophies, feeds and password changes,
 * and stores what their replies carry in members. Each send method checks its arguments; where it
 * calls refuse, it then returns 0 and sends nothing. SendRequest takes only the parameters, while
 * SendComposed takes a whole text that starts with Head or headFor. OnUpdateSuccess then picks the
 * fields out by position, after allowing for a leading user name that marks a reply about somebody
 * else. Texts that hold a password go through sendSecret, which wipes them.
 */
#include "online/service/VNQuorixUser.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/OnlineCodes.h"
#include "online/port/QRApi.h"
#include "online/service/ReplyFields.h"
#include "online/xml/XmlDocument.h"

#include <cstdlib>

namespace online {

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

// Starts with its own '|', so it must follow text that does not end in one: "k|slot" plus
// "|n|bob|" gives "k|slot|n|bob|". Without a user it is empty, and the text before it then stays
// without a closing bar.
std::string VNQuorixUser::userKey(char const* user, bool byUn)
{
    return Given(user) ? std::string(byUn ? "|un|" : "|n|") + user + "|" : std::string();
}

// Used where the caller names the user: function 54, VGI 7 and user bob give "f|54|i|7|u|bob|". A
// null user leaves the u field empty.
std::string VNQuorixUser::headFor(int functionId, char const* user) const
{
    return "f|" + Num(functionId) + "|i|" + std::to_string(m_vgi) + "|u|" + Str(user) + "|";
}

// Takes the text by reference to wipe the caller's string itself, whether it was sent or refused.
// After the call the text must not be used again. If CanCarrySecrets says no, the request is
// refused with -100.
int VNQuorixUser::sendSecret(int functionId, std::string& text)
{
    int sent = 0;
    if (CanCarrySecrets())
        sent = SendComposed(functionId, text);
    else
        refuse(functionId, -100);
    WipeSecret(text);
    return sent;
}

// The old password is wiped before the assignment, which could otherwise release its buffer with
// the text still in it. For the same reason the argument must not point into m_password.
void VNQuorixUser::setPassword(char const* password)
{
    WipeSecret(m_password);
    m_password = Str(password);
}

int VNQuorixUser::sendGetUserInfo(char const* user, bool byUn)
{
    // The head ends in '|' and userKey begins with one, so the last character is dropped to avoid
    // an empty field between them.
    std::string const head = Head(QuorixFunction::GET_USER_INFO);
    return SendComposed(QuorixFunction::GET_USER_INFO, head.substr(0, head.size() - 1) + userKey(user, byUn));
}

// Sends only the fields that are given; null, empty text and -1 mean "leave unchanged". Country FR
// and sex 1 append "|country|FR|sex|1" to the shortened head.
int VNQuorixUser::sendUpdateUserInfo(char const* email, int emailFlag, char const* country, char const* firstName,
                                     char const* lastName, int sex, char const* birthday)
{
    std::string const head = Head(QuorixFunction::UPDATE_USER_INFO);
    std::string text = head.substr(0, head.size() - 1);
    std::string const start = text;
    // Collects the result of each AppendPiece call, so one piece that fails to append stops the
    // whole update instead of sending part of it.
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
    // Birthday is the last field and, unlike the others, closes the text with a bar.
    if (Given(birthday))
        fits &= AppendPiece(text, std::string("|birthday|") + birthday + "|", 127);
    // An unchanged text means no field was given, which is refused like a piece that did not fit.
    if (text == start || !fits) {
        refuse(82, -100);
        return 0;
    }
    return SendComposed(QuorixFunction::UPDATE_USER_INFO, text);
}

int VNQuorixUser::sendGetUserState(char const* user, bool byUn)
{
    std::string const head = Head(QuorixFunction::GET_USER_STATE);
    return SendComposed(QuorixFunction::GET_USER_STATE, head.substr(0, head.size() - 1) + userKey(user, byUn));
}

int VNQuorixUser::sendSetUserState(int state)
{
    // Only states 2 and 3 can be set from here; any other value is refused before a request is
    // made.
    if (state != 2 && state != 3) {
        refuse(97, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::SET_USER_STATE, "a|" + Num(state) + "|");
}

int VNQuorixUser::sendGetReputation(char const* user, bool byUn)
{
    std::string const head = Head(QuorixFunction::GET_REPUTATION);
    return SendComposed(QuorixFunction::GET_REPUTATION, head.substr(0, head.size() - 1) + userKey(user, byUn));
}

int VNQuorixUser::sendPointUserReputation(char const* user, int r, bool byUn)
{
    // The rating must be 1 or 5, and a target user is required.
    if (!Given(user) || (r != 1 && r != 5)) {
        refuse(68, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::POINT_USER_REPUTATION, std::string(byUn ? "un|" : "n|") + user + "|r|" + Num(r) + "|");
}

int VNQuorixUser::sendGetUserBestScore(char const* user, bool byUn)
{
    std::string const head = Head(QuorixFunction::GET_USER_BEST_SCORE);
    return SendComposed(QuorixFunction::GET_USER_BEST_SCORE, head.substr(0, head.size() - 1) + userKey(user, byUn));
}

int VNQuorixUser::sendGetUserStoreData(char const* k, char const* user, bool byUn)
{
    if (!Given(k)) {
        refuse(65, -100);
        return 0;
    }
    // The k field carries no closing bar because userKey supplies one when a user is given.
    return SendRequest(QuorixFunction::GET_USER_STORE_DATA, std::string("k|") + k + userKey(user, byUn));
}

int VNQuorixUser::sendSetUserStoreData(char const* k, char const* d)
{
    if (!Given(k)) {
        refuse(66, -100);
        return 0;
    }
    // Only the key is required: a null d is sent as an empty field.
    return SendRequest(QuorixFunction::SET_USER_STORE_DATA, std::string("k|") + k + "|d|" + Str(d) + "|", true);
}

int VNQuorixUser::sendDelUserStoreData(char const* k)
{
    if (!Given(k)) {
        refuse(72, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::DEL_USER_STORE_DATA, std::string("k|") + k + "|");
}

int VNQuorixUser::sendGetUserGameList(char const* user, int d, int l, bool byUn)
{
    if (d < 0 || l < 0) {
        refuse(63, -100);
        return 0;
    }
    // The last number is followed directly by userKey: d 0, l 10 and user bob give
    // "d|0|l|10|n|bob|".
    return SendRequest(QuorixFunction::GET_USER_GAME_LIST, "d|" + Num(d) + "|l|" + Num(l) + userKey(user, byUn));
}

int VNQuorixUser::sendGetUsedApp(char const* user)
{
    // Without a user the request falls back to the current UID, and headFor turns a null one into
    // an empty field.
    return SendComposed(QuorixFunction::GET_USED_APP,
                        headFor(QuorixFunction::GET_USED_APP, Given(user) ? user : GetUID()));
}

int VNQuorixUser::sendGetUserUID(char const* name, bool byUn)
{
    if (!Given(name)) {
        refuse(58, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::GET_USER_UID, std::string(byUn ? "un|" : "n|") + name + "|");
}

int VNQuorixUser::sendGetCountry(char const* user, char const* name, int nf)
{
    if (!Given(user)) {
        refuse(53, -100);
        return 0;
    }
    // The name is optional and drops out completely, key included, when it is not given.
    std::string const named = Given(name) ? std::string("n|") + name + "|" : std::string();
    return SendComposed(QuorixFunction::GET_COUNTRY,
                        headFor(QuorixFunction::GET_COUNTRY, user) + named + "nf|" + Num(nf) + "|");
}

int VNQuorixUser::sendChangeCountry(char const* user, char const* password, char const* newCountry)
{
    if (!Given(user) || !Given(password) || !Given(newCountry)) {
        refuse(54, -100);
        return 0;
    }
    // Built as a local, modifiable string because it contains the password and sendSecret wipes it
    // in place. The other password requests below follow the same pattern.
    std::string text = headFor(QuorixFunction::CHANGE_COUNTRY, user) + "p|" + password + "|nc|" + newCountry + "|";
    return sendSecret(54, text);
}

int VNQuorixUser::sendChangeEmail(char const* user, char const* password, char const* newEmail)
{
    if (!Given(user) || !Given(password) || !Given(newEmail)) {
        refuse(51, -100);
        return 0;
    }
    std::string text = headFor(QuorixFunction::CHANGE_EMAIL, user) + "p|" + password + "|ne|" + newEmail + "|";
    return sendSecret(51, text);
}

// The new password and its repetition are compared here, so a mismatch is refused with -100 before
// anything is sent. Both are still sent, as np and vp.
int VNQuorixUser::sendChangePassword(char const* user, char const* password, char const* newPassword,
                                     char const* verifyPassword)
{
    if (!Given(user) || !Given(password) || !Given(newPassword) || !Given(verifyPassword) ||
        Str(newPassword) != Str(verifyPassword)) {
        refuse(50, -100);
        return 0;
    }
    std::string text = headFor(QuorixFunction::CHANGE_PASSWORD, user) + "p|" + password + "|np|" + newPassword +
                       "|vp|" + verifyPassword + "|";
    return sendSecret(50, text);
}

int VNQuorixUser::sendChangeUserName(char const* user, char const* password, char const* newName, bool o)
{
    if (!Given(user) || !Given(password) || !Given(newName)) {
        refuse(14, -100);
        return 0;
    }
    std::string text = headFor(QuorixFunction::CHANGE_USER_NAME, user) + "p|" + password + "|nu|" + newName + "|o|" +
                       (o ? "1" : "0") + "|";
    return sendSecret(14, text);
}

// The text holds no password, so it goes through SendComposed. The push fields are added only when
// push is 1 and a udid is given; otherwise the plain form is sent, without a refusal.
int VNQuorixUser::sendRetrievalPassword(char const* user, int push, char const* udid)
{
    if (!Given(user)) {
        refuse(52, OnlineError::NO_USER_NAME);
        return 0;
    }
    if (push == 1 && Given(udid))
        return SendComposed(QuorixFunction::RETRIEVE_PASSWORD,
                            headFor(QuorixFunction::RETRIEVE_PASSWORD, user) + "push|1|udid|" + udid + "|");
    return SendComposed(QuorixFunction::RETRIEVE_PASSWORD, headFor(QuorixFunction::RETRIEVE_PASSWORD, user));
}

int VNQuorixUser::sendGetUserAvatar(char const* user, bool byUn)
{
    // Built by hand because this key opens the parameters, where the leading bar of userKey would
    // add an empty field.
    std::string const key = Given(user) ? std::string(byUn ? "un|" : "n|") + user + "|" : std::string();
    return SendRequest(QuorixFunction::GET_USER_AVATAR, key);
}

int VNQuorixUser::sendUploadUserAvatar(char const* d)
{
    if (!Given(d)) {
        refuse(71, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::UPLOAD_USER_AVATAR, std::string("d|") + d + "|", true);
}

int VNQuorixUser::sendDownloadUserAvatar(char const* d)
{
    return SendRequest(QuorixFunction::DOWNLOAD_USER_AVATAR, "d|" + Str(d) + "|");
}

int VNQuorixUser::sendDelUserAvatar(char const* d)
{
    if (!Given(d)) {
        refuse(102, -100);
        return 0;
    }
    return SendRequest(QuorixFunction::DEL_USER_AVATAR, std::string("d|") + d + "|");
}

int VNQuorixUser::sendGetUserAvatarList()
{
    return SendRequest(QuorixFunction::GET_USER_AVATAR_LIST, "");
}

int VNQuorixUser::sendGetGameTrophyList(int p)
{
    // A p of -1 means no p field at all, so the parameters are empty.
    return SendRequest(QuorixFunction::GET_GAME_TROPHY_LIST, (p == -1 ? std::string() : "p|" + Num(p) + "|"));
}

int VNQuorixUser::sendGetUserGameTrophyList(int p, char const* user, bool byUn)
{
    std::string const head = Head(QuorixFunction::GET_USER_GAME_TROPHY_LIST);
    std::string text = head.substr(0, head.size() - 1);
    // Added without a closing bar, since userKey may follow: p 7 and user bob give "|p|7|n|bob|".
    if (p != -1)
        text += "|p|" + Num(p);
    return SendComposed(QuorixFunction::GET_USER_GAME_TROPHY_LIST, text + userKey(user, byUn));
}

// Sends as many ids as fit in 255 characters and leaves out the rest, cutting only between ids.
// With six-digit ids the first takes 6 characters and each further one 7, so 36 ids fill 251 and a
// 37th would not fit.
int VNQuorixUser::sendAwardTrophy(int const* ids, int count)
{
    if (!ids || count <= 0) {
        refuse(85, -100);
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
    return SendRequest(QuorixFunction::AWARD_TROPHY, "t|" + list + "|");
}

// The reply is laid out by the kind that was asked for, so rt is remembered for OnUpdateSuccess. A
// second call before the reply replaces it. An rt outside 0 to 2 returns 0 without calling refuse.
int VNQuorixUser::sendGetTrophyIcon(int t, int rt)
{
    if (rt < 0 || rt > 2)
        return 0;
    m_trophyIconKind = rt;
    return SendRequest(QuorixFunction::GET_TROPHY_ICON, "t|" + Num(t) + "|rt|" + Num(rt) + "|");
}

int VNQuorixUser::sendGetGameIcon(int p, char const* pn)
{
    // Either, both or neither of p and pn may be given; the head already ends in a bar, so each
    // field brings only its closing one.
    std::string text = Head(QuorixFunction::GET_GAME_ICON);
    if (p != -1)
        text += "p|" + Num(p) + "|";
    if (Given(pn))
        text += std::string("pn|") + pn + "|";
    return SendComposed(QuorixFunction::GET_GAME_ICON, text);
}

int VNQuorixUser::sendGetOnlineUserCount()
{
    // A fixed name fills the user field, so the request does not depend on a user id.
    return SendComposed(QuorixFunction::GET_ONLINE_USER_COUNT,
                        headFor(QuorixFunction::GET_ONLINE_USER_COUNT, "Vantacor"));
}

int VNQuorixUser::sendAppleUserInfo(char const* udid, char const* d, bool free, char const* l)
{
    if (!Given(udid) || !Given(d) || !Given(l)) {
        refuse(115, 98);
        return 0;
    }
    return SendComposed(QuorixFunction::APPLE_USER_INFO, headFor(QuorixFunction::APPLE_USER_INFO, "Vantacor") + "d|" +
                                                             d + "|udid|" + udid + "|s|" + (free ? "free" : "full") +
                                                             "|l|" + l + "|");
}

int VNQuorixUser::sendGetChatWarning()
{
    return SendRequest(QuorixFunction::GET_CHAT_WARNING, "");
}

int VNQuorixUser::sendGetGeneralConditions(char const* l)
{
    return SendRequest(QuorixFunction::GET_GENERAL_CONDITIONS, "l|" + Str(l) + "|", true);
}

int VNQuorixUser::sendGetAdvRSS(int p)
{
    return SendRequest(QuorixFunction::GET_ADV_RSS, (p == -1 ? std::string() : "p|" + Num(p) + "|"), true);
}

int VNQuorixUser::sendGetAdvAttachment(int a)
{
    return SendRequest(QuorixFunction::GET_ADV_ATTACHMENT, "a|" + Num(a) + "|");
}

int VNQuorixUser::sendGetPromoRss(char const* user, int y, int nid, char const* l)
{
    // The head is written out here because headFor would include a u field even without a user;
    // here that field comes last and only when there is one.
    std::string text = "f|204|i|" + std::to_string(m_vgi) + "|y|" + Num(y) + "|nid|" + Num(nid) + "|l|" + Str(l) + "|";
    if (Given(user) && !AppendPiece(text, std::string("u|") + user + "|", 127)) {
        refuse(204, -100);
        return 0;
    }
    return SendComposed(QuorixFunction::GET_PROMO_RSS, text, true);
}

int VNQuorixUser::sendGetPromoAttachment(char const* user, int a)
{
    std::string text = "f|205|i|" + std::to_string(m_vgi) + "|a|" + Num(a) + "|";
    if (Given(user))
        text += std::string("u|") + user + "|";
    return SendComposed(QuorixFunction::GET_PROMO_ATTACHMENT, text);
}

int VNQuorixUser::sendGetFirstPlayedGame(char const* user)
{
    if (!Given(user)) {
        refuse(217, 98);
        return 0;
    }
    // The user name is the last value in this request, so the closing bar of the head is taken
    // off.
    std::string const head = headFor(QuorixFunction::GET_FIRST_PLAYED_GAME, user);
    return SendComposed(QuorixFunction::GET_FIRST_PLAYED_GAME, head.substr(0, head.size() - 1));
}

// The unnamed int is accepted but not used. A user, a site, at least one id and a pt from 0 to 2
// are required, otherwise function 126 is refused with 98.
int VNQuorixUser::sendDelayedNotification(char const* user, char const* site, int pt, int, char const* const* ids,
                                          int idCount, int id, char const* extra)
{
    if (!Given(user) || !Given(site) || !ids || idCount <= 0 || pt < 0 || pt > 2) {
        refuse(126, 98);
        return 0;
    }
    std::string text = headFor(QuorixFunction::DELAYED_NOTIFICATION, user) + "site|" + site + "|pt|" + Num(pt) +
                       "|id|" + Num(id) + "|ul|";
    // Joins the ids with commas, so three ids a, b and c give "|ul|a,b,c". A null entry becomes an
    // empty item and keeps its place in the list.
    for (int i = 0; i < idCount; ++i)
        text += (i ? "," : "") + Str(ids[i]);
    if (Given(extra))
        text += std::string("|extra|") + extra;
    return SendComposed(QuorixFunction::DELAYED_NOTIFICATION, text);
}

// Run before a user info reply is stored, so fields missing from the new reply do not keep values
// from an earlier user. It also resets m_avatarKey and m_reputation, which other replies fill as
// well.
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

// Uses -1 for both states to mark that the reply carried none. It clears m_otherName too, so the
// state case has to set that name again afterwards.
void VNQuorixUser::clearUserState()
{
    m_state = -1;
    m_stateA = -1;
    m_stateText.clear();
    m_otherName.clear();
}

// Stores a reply in two steps: the first switch notes whose data it is, the second reads the
// fields. Positions count from the start of the payload, and a missing payload is treated as empty
// text.
int VNQuorixUser::OnUpdateSuccess(int functionId)
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    auto field = [payload](int n, int width = kFieldWidth) { return ReplyField(payload, n, width); };
    auto number = [&field](int n) { return QR_API_ATOI(field(n, kTextWidth).c_str()); };
    std::string const first = field(0, kTextWidth);
    bool const prefixed = first == "n" || (functionId == QuorixFunction::GET_USER_STATE && first == "un");
    // A reply about another user begins with two extra fields, such as "n|bob", so all later
    // positions move by 2. The "un" form counts as such a prefix only in a state reply.
    int const s = prefixed ? 2 : 0;
    switch (functionId) {
    case QuorixFunction::GET_USER_GAME_LIST:
    case QuorixFunction::GET_USER_STATE:
    case QuorixFunction::GET_USER_STORE_DATA:
    case QuorixFunction::GET_REPUTATION:
    case QuorixFunction::GET_USER_BEST_SCORE:
    case QuorixFunction::GET_USER_AVATAR:
    case QuorixFunction::GET_USER_INFO:
        // Cleared first, so that an empty name tells the caller the reply was about the own
        // account.
        m_otherName.clear();
        if (prefixed)
            m_otherName = field(1, kShortWidth);
        break;
    case QuorixFunction::DOWNLOAD_USER_AVATAR:
        if (prefixed)
            m_otherName = field(1, kShortWidth);
        break;
    default:
        break;
    }
    switch (functionId) {
    case QuorixFunction::GET_USER_INFO:
        clearUserInformation();
        // Keys and values alternate and only the values are read: the id is field 1 without a
        // prefix and field 3 behind "n|bob".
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
    case QuorixFunction::GET_USER_STATE: {
        clearUserState();
        // Marks the field before the state text and stays -1 when the reply has neither a name nor
        // a "t", in which case the cleared values remain. For "t|2|x|away|a|5" the state is 2, at
        // is 2, the text is "away" and m_stateA becomes 5.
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
    case QuorixFunction::GET_REPUTATION: {
        // The three numbers share one field: "4.5,2,9" gives a reputation of 4.5, a bad count of 2
        // and a good count of 9.
        std::string const group = field(s);
        m_reputation = std::strtod(ReplySubField(group, 0, ',').c_str(), nullptr);
        m_badCount = QR_API_ATOI(ReplySubField(group, 1, ',').c_str());
        m_goodCount = QR_API_ATOI(ReplySubField(group, 2, ',').c_str());
        break;
    }
    case QuorixFunction::GET_USER_BEST_SCORE:
        m_bestScore = number(s);
        break;
    case QuorixFunction::GET_USER_STORE_DATA:
        m_userData = field(s, -1);
        break;
    case QuorixFunction::GET_USER_GAME_LIST: {
        clearUserGameList();
        int const last = ReplyFieldCount(payload);
        // Each field from s onward is one game, with its three values separated by '^'.
        for (int i = s; i < last; ++i) {
            std::string const game = field(i, kGameWidth);
            m_games.push_back(Game{ReplyCut(ReplySubField(game, 0, '^'), kTextWidth),
                                   ReplyCut(ReplySubField(game, 1, '^'), kTextWidth),
                                   QR_API_ATOI(ReplyCut(ReplySubField(game, 2, '^'), 7).c_str())});
        }
        break;
    }
    case QuorixFunction::GET_USER_AVATAR: {
        // The prefix also selects the target, so a reply about another user does not overwrite the
        // own avatar key.
        std::string& key = prefixed ? m_otherAvatarKey : m_avatarKey;
        std::string& update = prefixed ? m_otherAvatarLastUpdate : m_avatarLastUpdate;
        // Both parts are optional. In "d|k1|t|99" the key takes fields 0 and 1 and the check for
        // "t" moves to field 2; without a "d" it stays at the start.
        int test = s;
        if (field(s, kTextWidth) == "d") {
            key = field(s + 1, kAvatarWidth);
            test = s + 2;
        }
        if (field(test, kTextWidth) == "t")
            update = field(test + 1, kAvatarWidth);
        break;
    }
    case QuorixFunction::DOWNLOAD_USER_AVATAR:
        m_avatarData.clear();
        if (*payload) {
            if (prefixed)
                m_otherAvatarData = field(2, -1);
            else
                m_avatarData = field(0, -1);
        }
        break;
    case QuorixFunction::GET_USER_AVATAR_LIST: {
        clearAvatarList();
        // Entries are counted by the bars between them, so "a^b^1|c^d^2" holds one bar and two
        // avatars.
        int const count = ReplyCount(payload, '|') + 1;
        for (int i = 0; i < count; ++i) {
            std::string const avatar = field(i, kTextWidth);
            m_avatars.push_back(Avatar{ReplyCut(ReplySubField(avatar, 0, '^'), kAvatarWidth),
                                       ReplyCut(ReplySubField(avatar, 1, '^'), kAvatarWidth),
                                       QR_API_ATOI(ReplySubField(avatar, 2, '^').c_str())});
        }
        break;
    }
    case QuorixFunction::GET_USER_UID:
        m_lookedUp = payload;
        break;
    case QuorixFunction::GET_COUNTRY:
        m_country = field(1, kTextWidth);
        break;
    case QuorixFunction::GET_TROPHY_ICON:
        if (*payload) {
            // Kinds 0 and 1 return a single icon that is the whole payload. Kind 2 returns both in
            // one reply, with m_iconB in field 1 and m_iconA in field 3. An empty payload keeps
            // the icons already held.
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
    case QuorixFunction::GET_GAME_ICON:
        // Unlike the trophy icons, an empty reply here clears the previous icon, its text and its
        // value.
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
    case QuorixFunction::GET_ADV_RSS:
    case QuorixFunction::GET_PROMO_RSS: {
        slim::XmlDocument document;
        // Both feeds share this code and differ only in the target. A payload that does not parse
        // or has no rss element leaves the earlier feed in place. The document ends with this
        // block, so nothing may keep a pointer to root.
        if (document.loadFromMemory(payload, static_cast<unsigned>(QR_API_STRLEN(payload)))) {
            if (slim::XmlNode const* root = document.findChild("rss"))
                (functionId == QuorixFunction::GET_ADV_RSS ? m_advertFeed : m_promoFeed).read(root);
        }
        break;
    }
    case QuorixFunction::GET_ADV_ATTACHMENT:
        m_advertAttachment = payload;
        break;
    case QuorixFunction::GET_PROMO_ATTACHMENT:
        m_promoAttachment = payload;
        break;
    case QuorixFunction::GET_CHAT_WARNING:
        m_chatWarning = payload;
        break;
    case QuorixFunction::GET_GENERAL_CONDITIONS: {
        char token[kReplyTokenBytes];
        // These tokens are read in sequence through the base class, not by position, so "d" has to
        // be tested before "t". Either may be absent.
        if (IsNextResponseStringToken("d"))
            m_conditionsD = GetNextResponseToken(token, sizeof token);
        if (IsNextResponseStringToken("t"))
            m_conditionsT = GetNextResponseToken(token, sizeof token);
        break;
    }
    case QuorixFunction::GET_ONLINE_USER_COUNT:
        m_onlineUsers = GetNextResponseIntToken();
        break;
    case QuorixFunction::GET_FIRST_PLAYED_GAME:
        m_firstDate.clear();
        m_firstGameId = 0;
        // Scans the first four fields for the two keys in either order. In "vgi|12|cd|D" the id is
        // read at 0, i moves to 2, the date is read from field 3 and the loop ends at 4; an
        // unknown field is passed over singly.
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
    // Runs last, so that whatever the base class triggers finds the members already filled.
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}

} // namespace online
