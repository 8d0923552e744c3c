#pragma once
// The four lists a player picks his kill signature from: texts, backgrounds, pictures and
// sounds. An entry is available when its condition is 0 or the player's counter for it has
// reached the entry's value.
#include <cstdint>

class PlayerProfileBase;

class KillSignaturesMP {
public:
    static constexpr int kStrings = 64;
    static constexpr int kBackgrounds = 10;
    static constexpr int kPictures = 64;
    static constexpr int kSounds = 11;

    struct Entry {
        int condition;
        int value;
        int id; // text id, background index or picture index
    };
    struct SoundEntry {
        int condition;
        int value;
        int soundId; // -1: no sound
        int textId;
    };

    static Entry const killSignaturesString[kStrings];
    static Entry const killSignaturesBackground[kBackgrounds];
    static Entry const killSignaturesPicture[kPictures];
    static SoundEntry const killSignaturesSound[kSounds];

    // Bit i set when entry i of the list is available to the profile.
    static std::uint64_t StringMask(PlayerProfileBase const* profile);
    static std::uint64_t BackgroundMask(PlayerProfileBase const* profile);
    static std::uint64_t PictureMask(PlayerProfileBase const* profile);
    static std::uint64_t SoundMask(PlayerProfileBase const* profile);
};
