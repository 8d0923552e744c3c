/*
 * Answers which index an attachment item id has and how that attachment ranks, groups and fits
 * weapons, all from constant tables. GetAttachmentIndex gives the index that the other lookups
 * take. Those check it themselves, so its -1 for an unknown id can be passed straight on and
 * yields 0 or false.
 */
#include "Profiles/AttachmentsMP.h"

#include <initializer_list>

int const AttachmentsMP::m_attachments[kAttachmentCount] = {28, 29, 34, 35, 36, 37, 38, 39, 40, 45};

namespace {

// Holds each place 0-9 once: index 6 comes first and index 0 last.
constexpr int kRank[AttachmentsMP::kAttachmentCount] = {9, 5, 6, 1, 3, 8, 0, 2, 4, 7};
constexpr int kCategory[AttachmentsMP::kAttachmentCount] = {3, 1, 2, 0, 0, 3, 0, 0, 1, 2};

// The attachments each weapon takes, bit a = attachment a.
constexpr unsigned Bits(std::initializer_list<int> attachments)
{
    unsigned mask = 0;
    for (int a : attachments)
        mask |= 1u << a;
    return mask;
}

// The tests run upwards and each relies on the ones before it, so their order matters. A negative
// weapon would pass the first test, which is why the caller checks the range beforehand.
unsigned FitOf(int weapon)
{
    if (weapon <= 6)
        return Bits({0, 1, 2, 3, 4, 5, 6, 7, 8});
    if (weapon <= 8)
        return Bits({0, 3, 6, 9});
    if (weapon == 9)
        return Bits({0, 3, 5, 6, 9});
    if (weapon <= 12)
        return 0x3FFu & ~Bits({2});
    if (weapon <= 14)
        return Bits({0, 1, 2, 3, 4, 5, 6, 7});
    if (weapon <= 16)
        return Bits({0, 1, 4, 5, 7, 8, 9});
    if (weapon == 18)
        return Bits({3, 6});
    if (weapon == 19 || weapon == 20)
        return Bits({0, 5, 8});
    if (weapon == 21)
        return Bits({0});
    return 0; // 17 and 22-25 take none
}

bool InRange(int index)
{
    return index >= 0 && index < AttachmentsMP::kAttachmentCount;
}

} // namespace

int AttachmentsMP::GetAttachmentIndex(int itemId)
{
    for (int i = 0; i < kAttachmentCount; ++i)
        if (m_attachments[i] == itemId)
            return i;
    return -1;
}

int AttachmentsMP::GetAttachmentRank(int index)
{
    return InRange(index) ? kRank[index] : 0;
}

int AttachmentsMP::GetAttachmentCategory(int index)
{
    return InRange(index) ? kCategory[index] : 0;
}

bool AttachmentsMP::IsAttachmentCompatibleWithWeapon(int attachment, int weapon)
{
    if (!InRange(attachment) || weapon < 0 || weapon >= kWeaponCount)
        return false;
    // The shift binds tighter than the &. Weapon 18 has mask 0x48, so attachment 3 gives 0x48 >> 3
    // = 9, whose lowest bit is set: it fits.
    return (FitOf(weapon) >> attachment & 1u) != 0;
}
