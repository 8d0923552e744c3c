#pragma once
// The player's session with the player service: login with the typed name and password, the
// session values the reply carries, a keep-alive every 90 s while the session is open, logout,
// and the lobby server's address. A password travels only over TLS (an https service) or to a
// service on this machine; elsewhere the login is refused (failure -100) rather than sent in the
// clear. Passwords, session ids and tokens are kept in memory only and never logged.
#include "online/service/VNQuorixWebComponent.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixLogin : public VNQuorixWebComponent {
public:
    static constexpr int kKeepAliveMs = 90000;
    // Each optional piece of a login or register request.
    static constexpr std::size_t kPieceWidth = 255;
    static constexpr int kSessionIdWidth = 127;
    static constexpr int kAddressWidth = 31;
    static constexpr int kPathWidth = 255;
    static constexpr int kProductFieldWidth = 511;
    static constexpr int kFailureNameWidth = 15;
    static constexpr int kFailureTextWidth = 49;

    VNQuorixLogin();
    ~VNQuorixLogin() override;

    int SendLogin(char const* user, char const* password, char const* udid, int o, char const* d,
                  char const* language, bool vnlive, char const* sid);
    int sendRegister(char const* user, char const* password, char const* email, char const* country, bool emailFlag,
                     char const* udid, bool o, char const* d, bool vnlive);
    int SendLogout();
    int SendKeepAlive();
    int SendGetLobbyServer();
    int SendGetLobbyServerWithGameCenter(char const* user, char const* hu, char const* ver);
    int SendGameInvitationGetLobbyServer(char const* cn);
    int SendGetProductInfo(char const* language);
    int SendGetAPNSInfo(int t);

    void Update() override;
    void KeepAlive();
    bool ShouldSendKeepAlive() const;
    bool IsLoggedIn() const { return m_loggedIn; }
    int GetT() const { return m_t; }
    int GetTkeSeconds() const { return m_tkeSeconds; }
    bool HasSessionId() const { return !m_sessionId.empty(); }

    char const* getAPNSIP() const { return Text(m_apnsIp); }
    int getAPNSPort() const { return m_apnsPort; }
    char const* getAPNSFeedBackIP() const { return Text(m_feedbackIp); }
    int getAPNSFeedBackPort() const { return m_feedbackPort; }
    char const* getAPNSPublicPemPath() const { return Text(m_publicPem); }
    char const* getAPNSPrivateKeyPemPath() const { return Text(m_privatePem); }
    char const* getAPNSPrivateKeyPassword() const { return Text(m_privatePassword); }
    int getProductListCount() const { return static_cast<int>(m_products.size()); }
    int getProductVGI(int i) const { return HasProduct(i) ? m_products[static_cast<std::size_t>(i)].vgi : -1; }
    int getProductID(int i) const { return HasProduct(i) ? m_products[static_cast<std::size_t>(i)].id : -1; }
    char const* getProductName(int i) const
    {
        return HasProduct(i) ? m_products[static_cast<std::size_t>(i)].name.c_str() : nullptr;
    }
    char const* getRegisterFailureName() const { return m_registerFailureName.c_str(); }
    void clearProductInfo() { m_products.clear(); }

    int OnUpdateSuccess(int functionId) override;
    int OnUpdateFailure(int functionId) override;

private:
    struct Product {
        int vgi = 0;
        int id = 0;
        std::string name;
    };
    struct Optional {
        bool set = false;
        std::string value;
    };

    static char const* Text(Optional const& o) { return o.set ? o.value.c_str() : nullptr; }
    bool HasProduct(int i) const { return i >= 0 && i < static_cast<int>(m_products.size()); }
    int ReadLogin();
    void ForgetSecrets();

    int m_t = 0;
    bool m_loggedIn = false;
    int m_keepAliveTime = 0;
    Optional m_apnsIp, m_feedbackIp, m_publicPem, m_privatePem, m_privatePassword;
    int m_apnsPort = 0;
    int m_feedbackPort = 0;
    std::vector<Product> m_products;
    std::string m_n, m_un, m_language, m_gct, m_tk;
    std::string m_registerFailureName;
    int m_tkeSeconds = 0;
    std::string m_sessionId;
    std::string m_failureText[2];
};

} // namespace online
