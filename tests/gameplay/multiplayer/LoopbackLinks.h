#pragma once
// Keeps every match link of a test on 127.0.0.1: hosts bind there, searches go there.
#include "Multiplayer/Net/CWlanIPhone.h"

#include <string>

namespace commstest {

struct LoopbackLinks {
    std::string oldDiscovery = CWlanIPhone::s_discoveryAddress;
    std::string oldBind = CWlanIPhone::s_bindAddress;
    LoopbackLinks()
    {
        CWlanIPhone::s_discoveryAddress = "127.0.0.1";
        CWlanIPhone::s_bindAddress = "127.0.0.1";
    }
    ~LoopbackLinks()
    {
        CWlanIPhone::s_discoveryAddress = oldDiscovery;
        CWlanIPhone::s_bindAddress = oldBind;
    }
};

} // namespace commstest
