/*
 * Lays out the members one after another and notes where each one's data begins. The notes then
 * fill the optional table behind the members and the caller's offset list, so the member loop must
 * finish first.
 */
#include "vntools/SoundArchive.h"

namespace vntools {

namespace {
void Put16(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
} // namespace

std::string SoundArchive(std::vector<SoundArchiveMember> const& members,
                         SoundArchiveOptions const& options, std::vector<std::int32_t>* offsets)
{
    std::string out;
    std::vector<std::int32_t> at;
    for (auto const& m : members) {
        Put32(out, m.signature);
        Put16(out, 10);
        Put16(out, m.flags);
        Put16(out, m.method);
        Put16(out, 0);
        Put16(out, 0);
        // The CRC-32 field of a zip local header, left zero.
        Put32(out, 0);
        Put32(out, static_cast<std::uint32_t>(m.data.size()));
        Put32(out, static_cast<std::uint32_t>(m.data.size()));
        // An override changes just the number; the name itself is still written in full.
        Put16(out, m.headerNameLength.value_or(static_cast<std::uint16_t>(m.name.size())));
        Put16(out, static_cast<std::uint32_t>(m.extra.size()));
        out += m.name;
        out += m.extra;
        // Taken after name and extra, so it points at the data, not the header: a first member
        // "a.wav" without extra gives 30 + 5 = 35.
        at.push_back(static_cast<std::int32_t>(out.size()));
        out += m.data;
    }
    if (options.withTable) {
        std::string table;
        Put32(table, static_cast<std::uint32_t>(members.size()));
        for (std::size_t i = 0; i < members.size(); ++i) {
            auto const& m = members[i];
            Put32(table, static_cast<std::uint32_t>(
                             m.tableNameLength.value_or(static_cast<std::int32_t>(m.name.size()))));
            table += m.name;
            Put32(table, static_cast<std::uint32_t>(at[i]));
            Put16(table, m.flags);
            Put16(table, m.method);
            Put32(table, static_cast<std::uint32_t>(m.data.size()));
            Put32(table, static_cast<std::uint32_t>(m.data.size()));
            // The table gives the extra field's length but not its bytes.
            Put16(table, static_cast<std::uint32_t>(m.extra.size()));
        }
        out += table;
        out += "ZET_";
        // The total includes "ZET_" and this word, so stepping back that far from the end reaches
        // the table. One member "a.wav" gives 31 + 8 = 39.
        Put32(out, static_cast<std::uint32_t>(
                       options.tableTotal.value_or(static_cast<std::int32_t>(table.size() + 8))));
    }
    if (offsets)
        *offsets = at;
    return out;
}

} // namespace vntools
