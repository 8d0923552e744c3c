/*
 * Turns the client's results into virtual calls on its owner, so request code and game code meet
 * only here. The client takes the observer at construction and holds it as a plain pointer, so the
 * observer has to outlive the client. Packets come from a pointer the client owns and resets,
 * which is why a kept one would dangle.
 */
#pragma once
// What the lobby client tells its owner: replies, pushes and errors. The first eleven must be
// answered; the rest do nothing unless the owner cares. A packet handed over is the client's:
// read its remaining fields during the call, never keep it.
#include "online/lobby/DataPacket.h"

namespace online {

enum LobbyVersion : int { LOBBY_VERSION_0 = 0, LOBBY_VERSION_1 = 1, LOBBY_VERSION_2 = 2 };

class VNQuorixMPBaseObserver {
public:
    virtual ~VNQuorixMPBaseObserver() = default;

    virtual void OnMPNetworkError(int code) = 0;
    virtual void OnMPFunctionError(char* text, int code) = 0;
    virtual void OnMPEstablishConnectionSuccess() = 0;
    // Can arrive from inside mpSendDisconnect itself, which reports at once when there is no
    // default-format connection.
    virtual void OnMPDisconnectSuccess() = 0;
    // The default-format login can report success with no packet (any state but 1), so check
    // before reading.
    virtual void OnMPLoginSuccess(DataPacket* packet) = 0;
    virtual void OnMPCreateSessionSuccess(DataPacket* packet) = 0;
    virtual void OnMPListSessionSuccess(DataPacket* packet, LobbyVersion version) = 0;
    virtual void OnMPJoinSessionSuccess(DataPacket* packet) = 0;
    virtual void OnMPLeaveSessionSuccess() = 0;
    virtual void OnMPKickOutPlayerSuccess() = 0;
    virtual void OnMPStartGameSuccess(DataPacket* packet) = 0;
    // From here on the bodies are empty, so an override whose signature differs compiles as a new
    // function and the event is silently lost; mark overrides with override.
    virtual void OnMPFinishGameSuccess() {}
    virtual void OnMPuPnPTestSuccess() {}
    virtual void OnMPLeaveGameSuccess() {}
    virtual void OnMPSetParamSuccess(int) {}
    virtual void OnMPProcessPushMessages(DataPacket*, int) {}
    virtual void OnMPRejoinLobbySuccess(DataPacket*, bool) {}
    virtual void OnMPGetLobbyInfo(DataPacket*) {}
    virtual void OnMPStartGameFailed(int) {}
    // Unlike the list reply, this carries no version, though the request takes one.
    virtual void OnMPGetLobbyForName(DataPacket*) {}
    virtual void OnMPGetLobbyForFriend(DataPacket*) {}
    // Overrides must repeat this spelling exactly.
    virtual void OnMPAutoMatchRequeset(int) {}
    virtual void OnMPAutoMatchRequesetCancel() {}
    virtual void OnMPGetPlayerCounterSuccess(DataPacket*) {}
    virtual void OnMPJoinPreDefinedRoomSessionSuccess(DataPacket*) {}
    virtual void OnMPJoinRandedGameSessionSuccess(DataPacket*) {}
    virtual void OnMPCreateTeamSessionSuccess(DataPacket*) {}
    virtual void OnMPJoinTeamSessionSuccess(DataPacket*) {}
    virtual void OnMPLeaveTeamSessionSuccess(DataPacket*) {}
    virtual void OnMPStartGameAsTeamSessionSuccess() {}
    virtual void OnMPStartGameAsSingleSessionSuccess() {}
    virtual void OnMPPushUserJoinSessionSuccess(DataPacket*) {}
    virtual void OnMPPushLeaveTeamSessionSuccess(DataPacket*) {}
    virtual void OnMPPushDropTeamSessionSuccess(DataPacket*) {}
    virtual void OnMPPushTeamGameRoomSessionSuccess(DataPacket*) {}
};

} // namespace online
