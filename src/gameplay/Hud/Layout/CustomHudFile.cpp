/*
 * Turns a HUD arrangement into bytes and back. Write emits the version and resource id, then three
 * floats per record; Read accepts bytes only when that header matches and enough records follow.
 * No control names are stored, so writer and reader must list the controls in the same order.
 */
#include "Hud/Layout/CustomHudFile.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <cmath>
#include <cstdio>

namespace {

bool Refuse(char const* why)
{
    std::fprintf(stderr, "custom HUD file refused: %s\n", why);
    return false;
}

} // namespace

std::string CustomHudFile::FileName(std::string const& saveFolder, bool dualScreen, int layoutIndex)
{
    return saveFolder + "CustomHud" + (dualScreen ? "DualScreen" : "") + std::to_string(layoutIndex) + ".bin";
}

std::string CustomHudFile::Write(int resource, std::vector<Record> const& records)
{
    std::string bytes;
    vnf::ByteWriter out(bytes);
    out.i32(kVersion).i32(resource);
    for (Record const& r : records)
        out.f32(r.x).f32(r.y).f32(r.scale);
    return bytes;
}

bool CustomHudFile::Read(std::string_view bytes, int resource, std::size_t count, std::vector<Record>& records)
{
    vnf::ByteReader in(bytes);
    int const version = in.i32();
    int const fileResource = in.i32();
    if (!in.ok())
        return Refuse("no header");
    if (version != kVersion)
        return Refuse("unknown version");
    // Written for another layout (or before the layout changed): the positions do not fit.
    if (fileResource != resource)
        return Refuse("another layout");
    // Dividing the remaining bytes, rather than multiplying count, cannot overflow. Five controls
    // need 60 bytes: with 59 left, 59 / 12 gives 4 and the file is refused. Surplus bytes are
    // ignored.
    if (count > in.remaining() / kRecordSize)
        return Refuse("fewer records than the layout has controls");
    // Filled aside, so a refusal midway leaves the caller's records as they were.
    std::vector<Record> read(count);
    for (Record& r : read) {
        r.x = in.f32();
        r.y = in.f32();
        r.scale = in.f32();
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.scale))
            return Refuse("a value that is not a number");
    }
    records = std::move(read);
    return true;
}
