#pragma once
// What fetching another player's profile needs of the game: the online state and the player's
// own name and profile, a user component of the manager's own, the online profile storage, the
// avatar lists and the menus. The game answers from its online manager; tests script their own.
#include <string>

class PlayerProfileBase;
namespace online {
class VNQuorixObserver;
}

class ProfileRequestHost {
public:
    virtual ~ProfileRequestHost() = default;

    virtual bool IsOnline() const = 0;
    virtual char const* OwnName() const = 0;
    virtual PlayerProfileBase* OwnProfile() const = 0;

    // The manager's own user component, observed by observer; ownUserId may be null.
    virtual bool HasUser() const = 0;
    virtual void CreateUser(online::VNQuorixObserver* observer, char const* ownUserId) = 0;
    virtual void DestroyUser() = 0;
    virtual void UpdateUser(int ms) = 0;
    // The user id looked up for a name; empty when none yet.
    virtual std::string LookedUpUserId() const = 0;
    virtual void SetLookedUpUserId(std::string const& id) = 0;
    virtual char const* OwnUserId() const = 0;
    virtual void SendGetUserUID(char const* name) = 0;
    virtual void SendGetUserInfo(char const* name) = 0;
    // The online-service manager's user component: the user its last reply described.
    virtual char const* OtherUserName() const = 0;
    // The country index of the user the manager's own user component last described; -1 without
    // that component or a known country.
    virtual int UserCountryIndex() const { return -1; }

    // The online profile storage: busy while a transfer runs; its downloaded profile and the user
    // it was fetched for.
    virtual bool IsStorageBusy() const = 0;
    virtual void GetProfileData(int const* keys, int count, char const* userId) = 0;
    virtual PlayerProfileBase const& DownloadedProfile() const = 0;
    virtual std::string StorageTargetUserId() const = 0;

    virtual int AvatarQueueSize() const = 0;
    virtual void LoadAvatar(int list, char const* name) = 0;
    virtual bool IsAvatarDownloaded(int list, char const* name) const = 0;
    virtual void ClearAvatarList(int list) = 0;

    // A menu found by name gets method(arg) (arg null: no argument), or a command.
    virtual void InvokeMenu(char const* menu, char const* method, char const* arg) = 0;
    virtual void MenuCommand(char const* menu, char const* command, char const* arg) = 0;
    virtual std::string GetString(int textId) const = 0;
};
