/*
 * Builds a zet archive as one byte string: the signature, the members' bytes back to back, a table
 * with one record per member, and a trailer. LayOutZetMembers fills the data part and notes where
 * each member landed, then AssembleZetArchive appends table and trailer to a copy of that data.
 * WriteZetArchive checks the total size first, because both helpers cast sizes to 32-bit integers
 * unchecked.
 */
#include "vntools/ZetArchive.h"

#include "vnf/base/ByteWriter.h"

#include <limits>

namespace vntools {

namespace {

// Offsets and sizes are stored as signed 32-bit integers, so a whole archive within this limit
// keeps each of those casts exact.
constexpr std::uint64_t kMaxArchiveBytes = std::numeric_limits<std::int32_t>::max();

} // namespace

std::vector<ZetRecord> LayOutZetMembers(std::vector<ArchiveMember> const& members,
                                        std::string& data)
{
    data.assign(kZetSignature, sizeof kZetSignature);
    std::vector<ZetRecord> records;
    records.reserve(members.size());
    for (ArchiveMember const& member : members) {
        ZetRecord record;
        record.name = member.name;
        record.nameLength = static_cast<std::int32_t>(member.name.size());
        // Taken before the append, and counted from the signature's first byte, so the first
        // member's offset is the signature's size.
        record.offset = static_cast<std::int32_t>(data.size());
        record.size = static_cast<std::int32_t>(member.data.size());
        data += member.data;
        records.push_back(std::move(record));
    }
    return records;
}

std::string AssembleZetArchive(std::string const& data, std::vector<ZetRecord> const& records,
                               std::optional<std::int32_t> count,
                               std::optional<std::int32_t> tableSpan)
{
    std::string out = data;
    vnf::ByteWriter w(out);
    std::size_t tableStart = out.size();
    w.i32(count.value_or(static_cast<std::int32_t>(records.size())));
    for (ZetRecord const& record : records) {
        w.i32(record.nameLength);
        w.bytes(record.name);
        w.i32(record.offset);
        w.i16(0).i16(0).i32(0);
        w.i32(record.size);
        w.i16(0);
    }
    // The span runs from the count field to the end of the file; the 8 adds the trailer tag and
    // the span field itself.
    std::size_t span = out.size() - tableStart + 8;
    w.bytes(kZetTrailerTag, sizeof kZetTrailerTag);
    w.i32(tableSpan.value_or(static_cast<std::int32_t>(span)));
    return out;
}

bool WriteZetArchive(std::vector<ArchiveMember> const& members, std::string& out,
                     std::string* error)
{
    std::uint64_t total = sizeof kZetSignature + 12;
    for (ArchiveMember const& member : members) {
        if (member.name.size() > 1023) {
            if (error)
                *error = "member name longer than 1023 bytes: " + member.name.substr(0, 64);
            return false;
        }
        // 22 is a record's fixed part: 4 + 4 + 2 + 2 + 4 + 4 + 2 bytes around the name.
        total += member.data.size() + member.name.size() + 22;
    }
    if (total > kMaxArchiveBytes) {
        if (error)
            *error = "archive would exceed 2 GiB";
        return false;
    }
    std::string data;
    std::vector<ZetRecord> records = LayOutZetMembers(members, data);
    out = AssembleZetArchive(data, records);
    return true;
}

} // namespace vntools
