#pragma once
// Player names kept out of matches, read once from the banned-name resource (plain text,
// names separated by white space; a word of more than 15 characters is no name and skipped).
// Frame thread only.
#include <string>
#include <vector>

class BannedPlayers {
public:
    static constexpr int kResourceId = 13693;
    static constexpr size_t kMaxNameLength = 15;

    // Loads the list on first use; compares without regard to case.
    static bool IsBanned(char const* name);
    // Reads the resource; a missing file leaves the list empty and is not looked for again.
    static void Reload();
    // Reads the names of one file; false when it cannot be opened.
    static bool LoadFile(char const* path);
    // Frees the names; the next question reads the resource again.
    static void Unload();
    static bool IsLoaded() { return m_isLoaded; }

    static std::vector<std::string> m_bannedPlayerList;
    static bool m_isLoaded;
};
