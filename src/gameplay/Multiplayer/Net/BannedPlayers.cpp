/*
 * Decides whether a player name is banned by comparing it with a list read from a text resource.
 * The first question loads the list through Reload and LoadFile, and Unload makes the next
 * question load it again.
 */
#include "Multiplayer/Net/BannedPlayers.h"

#include "Core/Sys.h"
#include "Data/ResourcePath.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

std::vector<std::string> BannedPlayers::m_bannedPlayerList;
bool BannedPlayers::m_isLoaded = false;

bool BannedPlayers::IsBanned(char const* name)
{
    if (!m_isLoaded)
        Reload();
    if (name == nullptr)
        return false;
    for (auto const& banned : m_bannedPlayerList)
        if (strcasecmp(banned.c_str(), name) == 0)
            return true;
    return false;
}

void BannedPlayers::Reload()
{
    // Set before the attempt, so a missing file costs one try instead of one for each name asked
    // about.
    m_isLoaded = true;
    char const* path = resources::GetResourcePath(kResourceId);
    if (path == nullptr || !LoadFile(path))
        sys::println("BannedPlayers: no banned-name file, nobody is banned");
}

bool BannedPlayers::LoadFile(char const* path)
{
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return false;
    // Read a character at a time: an overlong word is skipped without ever being held whole.
    std::string word;
    bool overlong = false;
    auto const endWord = [&] {
        if (!word.empty() && !overlong)
            m_bannedPlayerList.push_back(word);
        word.clear();
        overlong = false;
    };
    for (int c; (c = std::fgetc(in)) != EOF;) {
        // fgetc returns a value from 0 to 255 or EOF, so isspace gets an argument it accepts.
        if (std::isspace(c)) {
            endWord();
            continue;
        }
        // A 15-character word is kept; the 16th character marks it as overlong and endWord then
        // drops it.
        if (word.size() >= kMaxNameLength)
            overlong = true;
        else
            word.push_back(static_cast<char>(c));
    }
    // The last name may end at the end of the file without white space after it.
    endWord();
    std::fclose(in);
    return true;
}

void BannedPlayers::Unload()
{
    m_bannedPlayerList.clear();
    m_isLoaded = false;
}
