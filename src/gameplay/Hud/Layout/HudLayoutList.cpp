/*
 * Reads the layout ids of both hands into one list and maps indices and control schemes onto it.
 * Parse stores equally long halves, which is what lets GetCount halve the size and IndexOf add
 * that count to reach the left-handed twin.
 */
#include "Hud/Layout/HudLayoutList.h"

#include <vnf/base/ByteReader.h>

#include <cstdio>

namespace {

bool ReadIds(vnf::ByteReader& in, std::vector<int>& ids)
{
    int const n = in.i32();
    // The count is checked against the bytes left before the loop: a count of 3 needs 12 bytes.
    // Testing n < 1 first keeps a negative count from becoming huge in the cast.
    if (!in.ok() || n < 1 || n > HudLayoutList::kMaxLayouts || static_cast<std::size_t>(n) > in.remaining() / 4)
        return false;
    for (int i = 0; i < n; ++i)
        ids.push_back(in.i32());
    return in.ok();
}

} // namespace

bool HudLayoutList::Parse(std::string_view bytes)
{
    m_ids.clear();
    vnf::ByteReader in(bytes);
    std::vector<int> right, left;
    if (!ReadIds(in, right) || !ReadIds(in, left) || left.size() < right.size()) {
        std::fprintf(stderr, "HUD layout list refused\n");
        return false;
    }
    m_ids = right;
    // Surplus left-handed ids are dropped: 3 right and 4 left ids give a list of 6.
    m_ids.insert(m_ids.end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(right.size()));
    return true;
}

int HudLayoutList::Wrap(int index) const
{
    int const total = static_cast<int>(m_ids.size());
    if (total == 0)
        return -1;
    int const r = index % total;
    // The remainder keeps the sign of the index: with 6 entries, -1 gives -1 and then 5.
    return r < 0 ? r + total : r;
}

int HudLayoutList::GetResource(int index) const
{
    int const i = Wrap(index);
    return i < 0 ? -1 : m_ids[static_cast<std::size_t>(i)];
}

int HudLayoutList::IndexOf(int scheme, bool leftHanded) const
{
    int const n = GetCount();
    if (n == 0)
        return -1;
    // With 3 layouts per hand, scheme -1 wraps to 2, and left-handed it becomes index 5.
    int const layout = (scheme % n + n) % n;
    return layout + (leftHanded ? n : 0);
}
