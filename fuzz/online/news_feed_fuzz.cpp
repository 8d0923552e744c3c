// Player-service feed replies from arbitrary bytes: the small XML reader builds its tree inside
// the bytes given, the feed reads its channels and items from it, the tree writes back as text,
// and the texts go through the markup trimmer and the UTF conversions.
#include "online/feed/Rss.h"
#include "online/xml/XmlDocument.h"
#include "online/xml/XmlUtf.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // A copy of exactly the input's size: any read past it is caught.
    std::vector<char> text(data, data + size);
    slim::XmlDocument doc;
    doc.loadFromMemory(text.data(), static_cast<unsigned>(text.size()));
    rss feed;
    feed.read(doc.findChild("rss"));
    for (channel const& c : feed.m_channels)
        for (item const& i : c.m_items)
            if (trimHTMLstr(i.m_description).size() > i.m_description.size())
                std::abort();
    std::string written;
    doc.writeNode(written, -1);
    std::vector<wchar_t> units(size);
    unsigned n = slim::utf8toutf16(text.data(), static_cast<unsigned>(size), units.data(), static_cast<unsigned>(size));
    std::vector<char> back(3 * static_cast<std::size_t>(n) + 1);
    if (slim::utf16toutf8(units.data(), n, back.data(), static_cast<unsigned>(back.size())) > back.size())
        std::abort();
    (void)slim::detectUtf8(text.data(), static_cast<unsigned>(size));
    return 0;
}
