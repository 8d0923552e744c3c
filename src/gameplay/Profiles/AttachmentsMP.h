#pragma once
// The ten weapon attachments. An attachment's position in the item-id list is its index
// everywhere else: profile counters, rank masks and loadouts.
class AttachmentsMP {
public:
    static constexpr int kAttachmentCount = 10;
    static constexpr int kWeaponCount = 26;
    static int const m_attachments[kAttachmentCount];

    // The index whose item id matches, or -1.
    static int GetAttachmentIndex(int itemId);
    // The armory's list order; indexes 0-9 only (0 outside).
    static int GetAttachmentRank(int index);
    // 0 for an index outside 0-9.
    static int GetAttachmentCategory(int index);
    // Whether the attachment fits the weapon; false outside attachments 0-9 and weapons 0-25.
    static bool IsAttachmentCompatibleWithWeapon(int attachment, int weapon);
};
