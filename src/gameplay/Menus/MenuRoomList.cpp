/*
 * Turns room data into what the list screens show, using free functions that keep no state.
 */
#include "Menus/MenuRoomList.h"

#include "Data/Language.h"
#include "Data/MultiplayerMatchSettings.h"

#include <cstdio>

namespace MenuRoomList {

// Index 6 gives "07", so the name holds the slot counted from 1. Beyond 98 two digits no longer
// suffice, and the result is empty.
std::string SlotName(char const* prefix, int index)
{
    if (index < 0 || index > 98)
        return {};
    char digits[3] = {static_cast<char>('0' + (index + 1) / 10), static_cast<char>('0' + (index + 1) % 10), 0};
    return std::string(prefix ? prefix : "") + digits;
}

// Each character is handled once, so the '&' of an inserted entity isn't escaped again.
std::string EscapeHtml(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string RoomLabel(char const* name, int language)
{
    std::string text = name ? name : "";
    bool const longLetters =
        language == LANGUAGE_JP || language == LANGUAGE_KO || language == LANGUAGE_CN || language == LANGUAGE_RU;
    if (longLetters && text.size() > 10) {
        // At most 9 bytes, ending before a letter starts (never inside one).
        std::size_t cut = 9;
        // Six two-byte letters make 12 bytes; byte 9 is inside the fifth, so the cut moves to 8
        // and four letters remain.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    // Escaping comes last, so the cut can't split an entity.
    return EscapeHtml(text);
}

int MapLogoFrame(int mapIndex)
{
    static int const kLogos[] = {1, 2, 3, 4, 5, 5, 5};
    return mapIndex >= 0 && mapIndex < 7 ? kLogos[mapIndex] - 1 : -1;
}

char const* GameModeLabel(int mode)
{
    switch (mode) {
    case MultiplayerMatchSettings::GAME_MODE_DEATHMATCH: return "solo";
    case MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH: return "team";
    case MultiplayerMatchSettings::GAME_MODE_CTF: return "captureflag";
    case MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE: return "defusebomb";
    default: return nullptr;
    }
}

bool MoreRoomsAvailable(int pageIndex, int deviceCount)
{
    // Later pages always offer the button, since it leads back to page 0.
    return (pageIndex + 1) * 10 <= deviceCount || pageIndex != 0;
}

} // namespace MenuRoomList
