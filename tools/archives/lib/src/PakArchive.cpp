/*
 * Builds PAK archives in memory in two steps: the members are laid out into one data block with
 * matching records, then header, data and directory are joined. WritePakArchive checks the limits
 * before running both; the steps themselves check nothing, so they can also build damaged
 * archives.
 */
#include "vntools/PakArchive.h"

#include "vnf/base/ByteWriter.h"

#include <limits>

namespace vntools {

std::vector<PakRecord> LayOutPakMembers(std::vector<ArchiveMember> const& members,
                                        std::string& data)
{
    data.clear();
    std::vector<PakRecord> records;
    records.reserve(members.size());
    for (ArchiveMember const& member : members) {
        PakRecord record;
        record.name = member.name;
        // Taken before the member is appended: members of 5 and 3 bytes get offsets 12 and 17.
        record.offset = static_cast<std::int32_t>(kPakHeaderBytes + data.size());
        record.size = static_cast<std::int32_t>(member.data.size());
        data += member.data;
        records.push_back(std::move(record));
    }
    return records;
}

std::string AssemblePakArchive(std::string const& data, std::vector<PakRecord> const& records,
                               std::optional<std::int32_t> directoryOffset,
                               std::optional<std::int32_t> directoryLength,
                               std::string const& tag)
{
    std::string out;
    vnf::ByteWriter w(out);
    // Cut or zero-padded to exactly four bytes, since the offsets count on a 12-byte header.
    std::string head = tag.substr(0, 4);
    head.resize(4, '\0');
    w.bytes(head);
    w.i32(directoryOffset.value_or(static_cast<std::int32_t>(kPakHeaderBytes + data.size())));
    w.i32(directoryLength.value_or(static_cast<std::int32_t>(records.size() * kPakRecordBytes)));
    w.bytes(data);
    for (PakRecord const& record : records) {
        // Cutting first keeps the padding length below from wrapping round; a 56-byte name gets no
        // zeros.
        std::string name = record.name.substr(0, kPakNameBytes);
        w.bytes(name);
        w.zeros(kPakNameBytes - name.size());
        w.i32(record.offset);
        w.i32(record.size);
    }
    return out;
}

bool WritePakArchive(std::vector<ArchiveMember> const& members, std::string& out,
                     std::string* error)
{
    // Summed in 64 bits and checked before anything is built, so the later casts to 32 bits cannot
    // overflow. On failure `out` is left unchanged.
    std::uint64_t total = kPakHeaderBytes;
    for (ArchiveMember const& member : members) {
        if (member.name.size() > kPakNameBytes) {
            if (error)
                *error = "member name longer than 56 bytes: " + member.name;
            return false;
        }
        total += member.data.size() + kPakRecordBytes;
    }
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        if (error)
            *error = "archive would exceed 2 GiB";
        return false;
    }
    std::string data;
    std::vector<PakRecord> records = LayOutPakMembers(members, data);
    out = AssemblePakArchive(data, records);
    return true;
}

} // namespace vntools
