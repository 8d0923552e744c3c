/*
 * Builds the bytes of room maps and of room descriptor tables. A room map is written in a fixed
 * order: counted room lists, six dimensions, the cell grid cut into four quadrants, then the
 * masks. The grid is gathered in its own string first because its sizes are 16-bit, while
 * LevelWriter supplies the 32-bit integers around it.
 */
#include "vntools/RoomFile.h"

#include "vntools/LevelFile.h"

namespace vntools::gamedata {

namespace {

void Short(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

std::string RoomMapBytes(RoomMapFile const& file)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(file.lists.size()));
    for (auto const& list : file.lists) {
        // The count takes one byte, so a list may hold at most 255 entries.
        w.Bytes(std::string(1, static_cast<char>(list.size())));
        for (RoomMapEntry const& e : list)
            w.Int(e.room).Int(e.y);
    }
    for (std::int32_t v : {file.width, file.height, file.tileSize, file.originX, file.originY, file.originZ})
        w.Int(v);
    std::string grid;
    int const si = file.width / 2;
    int const sj = file.height / 2;
    Short(grid, si);
    Short(grid, sj);
    // The second half takes the odd row or column: height 3 splits into 1 and 2.
    int const widths[2] = {si, file.width - si};
    int const heights[2] = {sj, file.height - sj};
    for (int k = 0; k < 4; ++k) {
        int const ci = k & 1;
        int const cj = k >> 1;
        std::string cells;
        bool any = false;
        for (int j = 0; j < heights[cj]; ++j) {
            for (int i = 0; i < widths[ci]; ++i) {
                std::size_t const at = static_cast<std::size_t>(cj * sj + j) * static_cast<std::size_t>(file.width) +
                                       static_cast<std::size_t>(ci * si + i);
                // Cells absent from a short array count as 255, the empty value.
                std::uint8_t const c = at < file.cells.size() ? file.cells[at] : 255;
                any = any || c != 255;
                cells.push_back(static_cast<char>(c));
            }
        }
        // A quadrant without a used cell shrinks to a single zero byte, with no sizes or cells.
        if (!any) {
            grid.push_back('\0');
            continue;
        }
        grid.push_back('\1');
        Short(grid, widths[ci]);
        Short(grid, heights[cj]);
        grid += cells;
    }
    w.Bytes(grid);
    for (std::int32_t m : file.masks)
        w.Int(m);
    return w.Data();
}

std::string RoomDescriptorBytes(std::vector<RoomDescriptorRecord> const& records)
{
    LevelWriter w;
    w.Int(static_cast<std::int32_t>(records.size()));
    for (RoomDescriptorRecord const& r : records) {
        for (std::int32_t v : r.words)
            w.Int(v);
        w.Int(static_cast<std::int32_t>(r.name.size())).Bytes(r.name);
    }
    return w.Data();
}

} // namespace vntools::gamedata
