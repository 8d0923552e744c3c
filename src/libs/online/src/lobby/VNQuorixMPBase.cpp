/*
 * Keeps the connection, login and error text that a multiplayer client needs at its base. Starting
 * a connection, or a disconnect that waits for its answer, sets m_resultCode to -1; a step
 * finished at once sets 0 and tells the observer, if there is one.
 */
#include "online/lobby/VNQuorixMPBase.h"

#include "online/OnlineClock.h"

#include <cstring>
#include <vector>

namespace online {

VNQuorixMPBase::~VNQuorixMPBase()
{
    if (m_baseConnection)
        m_baseConnection->disconnect();
    m_packet.reset();
    m_errMsg.reset();
}

void VNQuorixMPBase::mpSendEstablishConnection()
{
    if (m_baseConnection)
        m_baseConnection->disconnect();
    // Connection is given a writable, zero-terminated copy of the host name.
    std::vector<char> host(m_host.begin(), m_host.end());
    host.push_back('\0');
    m_baseConnection = std::make_unique<Connection>(host.data(), m_port);
    m_resultCode = -1;
    m_baseConnection->setName(m_name);
    m_connectProgress = 1;
}

void VNQuorixMPBase::mpSendDisconnect()
{
    if (m_baseConnection && m_baseConnection->isConnected()) {
        m_resultCode = -1;
        m_baseConnection->sendFinishConnectionPackage();
        m_requestTime = online::NowMs();
        return;
    }
    mpDisconnect();
    m_resultCode = 0;
    if (m_observer)
        m_observer->OnMPDisconnectSuccess();
}

// Outside state 1 the login is reported as done at once, with a null packet, so the observer must
// accept null.
void VNQuorixMPBase::mpSendLogin(char* text)
{
    // Without its connection nothing could carry the login: it goes as in any other state.
    if (m_state != 1 || !m_baseConnection || !m_baseConnection->isConnected()) {
        m_resultCode = 0;
        if (m_observer)
            m_observer->OnMPLoginSuccess(nullptr);
        return;
    }
    m_baseConnection->sendLoginPackage(text);
    m_requestTime = online::NowMs();
}

void VNQuorixMPBase::setErrMsg(char const* text)
{
    m_errMsg.reset();
    if (text == nullptr)
        return;
    size_t const n = std::strlen(text);
    m_errMsg.reset(new char[n + 1]);
    std::memcpy(m_errMsg.get(), text, n + 1);
}

// Takes the whole body of the current packet as error text, from its first byte and not from the
// read cursor. No packet leaves the text null, an empty body makes it an empty string.
void VNQuorixMPBase::setErrMsg()
{
    m_errMsg.reset();
    if (!m_packet)
        return;
    int const n = m_packet->getMessageLen();
    if (n < 0)
        return;
    m_errMsg.reset(new char[static_cast<size_t>(n) + 1]);
    if (n > 0)
        std::memcpy(m_errMsg.get(), m_packet->getMessageBody(), static_cast<size_t>(n));
    m_errMsg[static_cast<size_t>(n)] = '\0';
}

} // namespace online
