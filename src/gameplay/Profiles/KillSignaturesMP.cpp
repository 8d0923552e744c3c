/*
 * Holds the tables of strings, backgrounds, pictures and sounds for kill signatures and reports
 * which entries a profile may use. Each of the four mask methods runs its table through MaskOf,
 * which asks UnlockConditionsMP about every entry and sets the bit of that entry's position. The
 * position in a table is therefore the entry's number to callers, and moving an entry changes what
 * a bit means.
 */
#include "Profiles/KillSignaturesMP.h"

#include "Profiles/UnlockConditionsMP.h"

// Every shipped entry is available from the start (condition 0).
KillSignaturesMP::Entry const KillSignaturesMP::killSignaturesString[kStrings] = {
    {0, 0, 131381}, {0, 0, 131382}, {0, 0, 131383}, {0, 0, 131384},
    {0, 0, 131385}, {0, 0, 131386}, {0, 0, 131387}, {0, 0, 131388},
    {0, 0, 131389}, {0, 0, 131390}, {0, 0, 131391}, {0, 0, 131392},
    {0, 0, 131393}, {0, 0, 131394}, {0, 0, 131395}, {0, 0, 131396},
    {0, 0, 131397}, {0, 0, 131398}, {0, 0, 131399}, {0, 0, 131400},
    {0, 0, 131401}, {0, 0, 131402}, {0, 0, 131403}, {0, 0, 131404},
    {0, 0, 131405}, {0, 0, 131406}, {0, 0, 131407}, {0, 0, 131408},
    {0, 0, 131409}, {0, 0, 131410}, {0, 0, 131411}, {0, 0, 131412},
    {0, 0, 131413}, {0, 0, 131414}, {0, 0, 131415}, {0, 0, 131416},
    {0, 0, 131417}, {0, 0, 131418}, {0, 0, 131419}, {0, 0, 131420},
    {0, 0, 131421}, {0, 0, 131422}, {0, 0, 131423}, {0, 0, 131424},
    {0, 0, 131425}, {0, 0, 131426}, {0, 0, 131427}, {0, 0, 131428},
    {0, 0, 131429}, {0, 0, 131439}, {0, 0, 131431}, {0, 0, 131435},
    {0, 0, 131433}, {0, 0, 131432}, {0, 0, 131434}, {0, 0, 131436},
    {0, 0, 131441}, {0, 0, 131438}, {0, 0, 131430}, {0, 0, 131440},
    {0, 0, 131437}, {0, 0, 131442}, {0, 0, 131444}, {0, 0, 131443},
};

// The third value repeats the entry's own position, here and in the pictures.
KillSignaturesMP::Entry const KillSignaturesMP::killSignaturesBackground[kBackgrounds] = {
    {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4},
    {0, 0, 5}, {0, 0, 6}, {0, 0, 7}, {0, 0, 8}, {0, 0, 9},
};

KillSignaturesMP::Entry const KillSignaturesMP::killSignaturesPicture[kPictures] = {
    {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}, {0, 0, 7},
    {0, 0, 8}, {0, 0, 9}, {0, 0, 10}, {0, 0, 11}, {0, 0, 12}, {0, 0, 13}, {0, 0, 14}, {0, 0, 15},
    {0, 0, 16}, {0, 0, 17}, {0, 0, 18}, {0, 0, 19}, {0, 0, 20}, {0, 0, 21}, {0, 0, 22}, {0, 0, 23},
    {0, 0, 24}, {0, 0, 25}, {0, 0, 26}, {0, 0, 27}, {0, 0, 28}, {0, 0, 29}, {0, 0, 30}, {0, 0, 31},
    {0, 0, 32}, {0, 0, 33}, {0, 0, 34}, {0, 0, 35}, {0, 0, 36}, {0, 0, 37}, {0, 0, 38}, {0, 0, 39},
    {0, 0, 40}, {0, 0, 41}, {0, 0, 42}, {0, 0, 43}, {0, 0, 44}, {0, 0, 45}, {0, 0, 46}, {0, 0, 47},
    {0, 0, 48}, {0, 0, 49}, {0, 0, 50}, {0, 0, 51}, {0, 0, 52}, {0, 0, 53}, {0, 0, 54}, {0, 0, 55},
    {0, 0, 56}, {0, 0, 57}, {0, 0, 58}, {0, 0, 59}, {0, 0, 60}, {0, 0, 61}, {0, 0, 62}, {0, 0, 63},
};

// The last two values move together although the rows are not in numeric order: 733 goes with
// 131271 and 741 with 131279. Keep each pair whole when editing. The first entry has -1 in place
// of a sound number.
KillSignaturesMP::SoundEntry const KillSignaturesMP::killSignaturesSound[kSounds] = {
    {0, 0, -1, 131270},
    {0, 0, 733, 131271},
    {0, 0, 734, 131272},
    {0, 0, 741, 131279},
    {0, 0, 742, 131280},
    {0, 0, 737, 131275},
    {0, 0, 738, 131276},
    {0, 0, 739, 131277},
    {0, 0, 740, 131278},
    {0, 0, 735, 131273},
    {0, 0, 736, 131274},
};

namespace {

// Reads only condition and value, so it serves both Entry and SoundEntry. N is taken from the
// table and must not exceed 64, the number of bits in the mask.
template <class E, int N>
std::uint64_t MaskOf(E const (&table)[N], PlayerProfileBase const* profile)
{
    // If only entries 0 and 3 were unlocked, the result would be 1 | 8 = 9.
    std::uint64_t mask = 0;
    for (int i = 0; i < N; ++i)
        if (UnlockConditionsMP::IsUnlocked(table[i].condition, table[i].value, profile))
            mask |= std::uint64_t{1} << i;
    // An entry that fails its condition leaves a 0 bit, so a mask of 0 means that nothing is
    // unlocked.
    return mask;
}

} // namespace

// The 64 strings use every bit of the mask, so a narrower type would lose entries from 32 on.
std::uint64_t KillSignaturesMP::StringMask(PlayerProfileBase const* profile)
{
    return MaskOf(killSignaturesString, profile);
}

// Ten entries: only bits 0-9 can be set, at most 0x3FF.
std::uint64_t KillSignaturesMP::BackgroundMask(PlayerProfileBase const* profile)
{
    return MaskOf(killSignaturesBackground, profile);
}

// As with the strings, 64 entries fill the whole mask.
std::uint64_t KillSignaturesMP::PictureMask(PlayerProfileBase const* profile)
{
    return MaskOf(killSignaturesPicture, profile);
}

// Eleven entries, so at most 0x7FF. Bit 0 stands for the entry without a sound number.
std::uint64_t KillSignaturesMP::SoundMask(PlayerProfileBase const* profile)
{
    return MaskOf(killSignaturesSound, profile);
}
