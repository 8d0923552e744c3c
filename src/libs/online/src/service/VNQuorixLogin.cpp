/*
 * Logs the player in and out, registers accounts, keeps the session alive and fetches lobby,
 * product and push-notification data. Requests are composed as "key|value|" text, and replies come
 * back through OnUpdateSuccess or OnUpdateFailure. A successful login fills the session members
 * and sets m_loggedIn, which lets Update send keep-alives. Strings holding passwords or session
 * data are overwritten with zeros when they are dropped or replaced.
 */
#include "online/service/VNQuorixLogin.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/OnlineCodes.h"
#include "online/port/QRApi.h"
#include "online/service/ReplyFields.h"
#include "online/service/VNQuorixSereverConfig.h"

#include <map>

namespace online {

namespace {

bool Given(char const* text)
{
    return text && *text;
}

void Wipe(std::string& secret)
{
    WipeSecret(secret);
}

} // namespace

VNQuorixLogin::VNQuorixLogin()
{
    LoadConfig();
    CreateHttp();
}

VNQuorixLogin::~VNQuorixLogin()
{
    m_loggedIn = false;
    m_t = 0;
    m_keepAliveTime = 0;
    ForgetSecrets();
}

// Covers the members that hold credentials; the user id and the other login values are not
// touched.
void VNQuorixLogin::ForgetSecrets()
{
    Wipe(m_sessionId);
    Wipe(m_tk);
    Wipe(m_gct);
    Wipe(m_privatePassword.value);
}

// Returns 0 without sending when the user or password is missing, the connection may not carry
// secrets, or an optional piece is too long. Each of these cases also reports a failure, so the
// caller hears of it through the same route as a failed reply.
int VNQuorixLogin::SendLogin(char const* user, char const* password, char const* udid, int o, char const* d,
                             char const* language, bool vnlive, char const* sid)
{
    if (!Given(user)) {
        ReportFailure(15, OnlineError::NO_USER_NAME);
        return 0;
    }
    if (!Given(password)) {
        ReportFailure(15, OnlineError::NO_PASSWORD);
        return 0;
    }
    if (!CanCarrySecrets()) {
        _QR_DEBUG_OUT("login refused: the player service is not reached over a secure connection");
        ReportFailure(15, -100);
        return 0;
    }
    std::string text = "f|15|i|" + std::to_string(m_vgi) + "|u|" + user + "|p|" + password + "|";
    // Collects the result of each AppendPiece. One piece that is too long refuses the whole login,
    // instead of sending it with that piece left out. User and password are not subject to this
    // width.
    bool fits = true;
    if (o > 0)
        text += "o|" + std::to_string(o) + "|";
    if (Given(d))
        fits &= AppendPiece(text, std::string("d|") + d + "|", kPieceWidth);
    text += "un|1|n|1|";
    if (Given(language)) {
        // Stored before the request is known to fit, so a refused login changes m_language too.
        m_language = language;
        fits &= AppendPiece(text, std::string("l|") + language + "|", kPieceWidth);
    }
    // m_t comes from an earlier login or keep-alive reply; until one has supplied a positive
    // value, the field is left out.
    if (m_t > 0)
        text += "t|" + std::to_string(m_t) + "|";
    if (Given(udid))
        fits &= AppendPiece(text, std::string("udid|") + udid + "|", kPieceWidth);
    text += std::string("vnlive|") + (vnlive ? "1" : "0") + "|";
    char const* version = VNQuorixSereverConfig::GetGameVersion();
    if (Given(version))
        fits &= AppendPiece(text, std::string("ver|") + version + "|", kPieceWidth);
    if (Given(sid))
        fits &= AppendPiece(text, std::string("sid|") + sid + "|", kPieceWidth);
    int const sent = fits ? SendComposed(QuorixFunction::LOGIN, text) : 0;
    if (!fits)
        ReportFailure(15, -100);
    // The composed text contains the password, so it is erased whether or not it was sent.
    Wipe(text);
    return sent;
}

int VNQuorixLogin::sendRegister(char const* user, char const* password, char const* email, char const* country,
                                bool emailFlag, char const* udid, bool o, char const* d, bool vnlive)
{
    // Unlike SendLogin, all missing inputs and an unsuitable connection share the single code
    // -100.
    if (!Given(user) || !Given(password) || !Given(email) || !Given(country) || !CanCarrySecrets()) {
        ReportFailure(11, -100);
        return 0;
    }
    std::string text = "f|11|i|" + std::to_string(m_vgi) + "|u|" + user + "|p|" + password + "|e|" + email + "|c|" +
                       country + "|ef|" + (emailFlag ? "1" : "0") + "|o|" + (o ? "1" : "0") + "|";
    bool fits = true;
    if (Given(d))
        fits &= AppendPiece(text, std::string("d|") + d + "|", kPieceWidth);
    if (Given(udid))
        fits &= AppendPiece(text, std::string("udid|") + udid + "|", kPieceWidth);
    char const* version = VNQuorixSereverConfig::GetGameVersion();
    if (Given(version))
        fits &= AppendPiece(text, std::string("ver|") + version + "|", kPieceWidth);
    text += std::string("vnlive|") + (vnlive ? "1" : "0") + "|";
    int const sent = fits ? SendComposed(QuorixFunction::REGISTER, text) : 0;
    if (!fits)
        ReportFailure(11, -100);
    Wipe(text);
    return sent;
}

int VNQuorixLogin::SendLogout()
{
    // Cleared before the reply arrives, so Update sends no keep-alives after this point, even if
    // the logout fails.
    m_loggedIn = false;
    int const sent = SendRequest(QuorixFunction::LOGOUT, "");
    // The logout carries the session; nothing after it may.
    KeepSession(GetUID(), nullptr);
    return sent;
}

int VNQuorixLogin::SendKeepAlive()
{
    m_keepAliveTime = QR_API_GET_TIME();
    return SendRequest(QuorixFunction::KEEP_ALIVE, "");
}

// Restarts the keep-alive timer as well, so the next keep-alive is due a full kKeepAliveMs after
// this request.
int VNQuorixLogin::SendGetLobbyServer()
{
    m_keepAliveTime = QR_API_GET_TIME();
    return SendRequest(QuorixFunction::GET_LOBBY_SERVER, "");
}

int VNQuorixLogin::SendGetLobbyServerWithGameCenter(char const* user, char const* hu, char const* ver)
{
    m_keepAliveTime = QR_API_GET_TIME();
    // Composes the whole request itself because the user comes from the argument and not from
    // GetUID().
    std::string text = "f|107|i|" + std::to_string(m_vgi) + "|u|" + (user ? user : "") + "|";
    if (Given(ver))
        text += std::string("ver|") + ver + "|";
    if (Given(hu))
        text += std::string("hu|") + hu + "|";
    return SendComposed(QuorixFunction::GET_LOBBY_SERVER, text);
}

int VNQuorixLogin::SendGameInvitationGetLobbyServer(char const* cn)
{
    m_keepAliveTime = QR_API_GET_TIME();
    return SendRequest(QuorixFunction::GET_INVITATION_LOBBY_SERVER, std::string("cn|") + (cn ? cn : "") + "|");
}

int VNQuorixLogin::SendGetProductInfo(char const* language)
{
    return SendRequest(QuorixFunction::GET_PRODUCT_INFO,
                       (Given(language) ? std::string("l|") + language + "|" : std::string()));
}

int VNQuorixLogin::SendGetAPNSInfo(int t)
{
    return SendRequest(QuorixFunction::GET_APNS_INFO, "t|" + std::to_string(t) + "|");
}

bool VNQuorixLogin::ShouldSendKeepAlive() const
{
    // A keep-alive never replaces a request still waiting for its reply: that reply would be lost.
    return m_loggedIn && !m_isPending && QR_API_GET_TIME() - m_keepAliveTime > kKeepAliveMs;
}

void VNQuorixLogin::KeepAlive()
{
    if (ShouldSendKeepAlive())
        SendKeepAlive();
}

void VNQuorixLogin::Update()
{
    // Runs ahead of the base update, so m_isPending is judged as it stood when this pass began.
    KeepAlive();
    VNQuorixWebComponent::Update();
}

// Reads key and value tokens in turn until an empty key. Both "u" and "t" must be present,
// otherwise failure 40 is reported and m_loggedIn keeps its value. It notifies the observer
// itself, since OnUpdateSuccess returns from here without calling the base class.
int VNQuorixLogin::ReadLogin()
{
    std::map<std::string, std::string> pairs;
    for (;;) {
        char key[kTokenBytes];
        GetNextResponseToken(key, sizeof key);
        if (!key[0])
            break;
        char value[kTokenBytes];
        GetNextResponseToken(value, sizeof value);
        // An empty value is dropped, so that key counts as missing. If a key occurs twice, emplace
        // keeps the first value.
        if (value[0])
            pairs.emplace(key, value);
    }
    auto const u = pairs.find("u");
    if (u == pairs.end()) {
        ReportFailure(15, 40);
        return 1;
    }
    // The id is set before "t" is checked, so a reply with only "u" still changes it although the
    // login fails.
    SetUID(u->second.c_str());
    auto const t = pairs.find("t");
    if (t == pairs.end()) {
        ReportFailure(15, 40);
        return 1;
    }
    m_t = QR_API_ATOI(t->second.c_str());
    // Replaces a member only if the reply has the key; otherwise the old value stays. The old text
    // is zeroed first because the assignment may release its buffer.
    auto take = [&pairs](char const* key, std::string& into, int width) {
        auto const found = pairs.find(key);
        if (found != pairs.end()) {
            Wipe(into);
            into = ReplyCut(found->second, width);
        }
    };
    take("un", m_un, -1);
    take("n", m_n, -1);
    take("gct", m_gct, -1);
    take("tk", m_tk, -1);
    auto const tke = pairs.find("tke");
    if (tke != pairs.end())
        m_tkeSeconds = QR_API_ATOI(tke->second.c_str()) * 60;
    // Without "sid", m_sessionId keeps its old text, but KeepSession is given null instead of that
    // text.
    take("sid", m_sessionId, kSessionIdWidth);
    // A new login replaces whatever session the user had.
    KeepSession(GetUID(), pairs.count("sid") ? m_sessionId.c_str() : nullptr);
    // Done after the last use of the pairs, because the map holds copies of the tokens and the
    // session id.
    for (auto& pair : pairs)
        Wipe(pair.second);
    m_loggedIn = true;
    if (m_observer)
        m_observer->OnRequestSuccess(15, m_replyCursor, QR_API_STRLEN(m_replyCursor));
    return 1;
}

int VNQuorixLogin::OnUpdateSuccess(int functionId)
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    switch (functionId) {
    case QuorixFunction::LOGIN:
        return ReadLogin();
    case QuorixFunction::LOGOUT:
        m_loggedIn = false;
        break;
    case QuorixFunction::KEEP_ALIVE: {
        char token[kTokenBytes];
        // The first token is skipped; the second becomes m_t, which the next login sends as "t".
        GetNextResponseToken(token, sizeof token);
        m_t = GetNextResponseIntToken();
        break;
    }
    case QuorixFunction::GET_APNS_INFO:
        // An empty reply leaves the stored settings as they are.
        if (*payload) {
            auto set = [payload](Optional& into, int n, int width) {
                // Marked as set even when the field is missing or empty, so set means that a reply
                // was read, not that there is a value.
                into.set = true;
                into.value = ReplyField(payload, n, width);
            };
            // Zeroed before set() assigns the new password over it.
            Wipe(m_privatePassword.value);
            set(m_apnsIp, 0, kAddressWidth);
            m_apnsPort = QR_API_ATOI(ReplyField(payload, 1, kAddressWidth).c_str());
            set(m_feedbackIp, 2, kAddressWidth);
            m_feedbackPort = QR_API_ATOI(ReplyField(payload, 3, kAddressWidth).c_str());
            set(m_publicPem, 4, kPathWidth);
            set(m_privatePem, 5, kPathWidth);
            set(m_privatePassword, 6, kPathWidth);
        }
        break;
    case QuorixFunction::GET_PRODUCT_INFO:
        if (*payload) {
            clearProductInfo();
            // Products are separated by bars and their parts by '^': "1^2^A|3^4^B" has one bar and
            // gives 2 products, the first with vgi 1, id 2 and name "A".
            int const count = ReplyCount(payload, '|') + 1;
            m_products.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                // The whole record is cut to its width before it is split, so an overlong one
                // loses its tail, which is the name first.
                std::string const field = ReplyField(payload, i, kProductFieldWidth);
                Product& p = m_products[static_cast<std::size_t>(i)];
                p.vgi = QR_API_ATOI(ReplySubField(field, 0, '^').c_str());
                p.id = QR_API_ATOI(ReplySubField(field, 1, '^').c_str());
                p.name = ReplyCut(ReplySubField(field, 2, '^'), kPathWidth);
            }
        }
        break;
    default:
        break;
    }
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}

int VNQuorixLogin::OnUpdateFailure(int functionId)
{
    // The code must be read first: it decides whether further tokens follow and what they mean.
    int const code = GetNextResponseIntToken();
    char token[kTokenBytes];
    if (functionId == QuorixFunction::REGISTER && code == 48) {
        // The name follows only after a "u" token; without it the earlier m_registerFailureName
        // stays.
        if (IsNextResponseStringToken("u"))
            m_registerFailureName = ReplyCut(GetNextResponseToken(token, sizeof token), kFailureNameWidth);
    } else if (functionId == QuorixFunction::LOGIN && code == 206) {
        // Takes one token per slot, in order.
        for (std::string& text : m_failureText)
            text = ReplyCut(GetNextResponseToken(token, sizeof token), kFailureTextWidth);
    }
    // Called after the texts are stored, so whoever is told of the failure can already read them.
    ReportFailure(functionId, code);
    return 1;
}

} // namespace online
