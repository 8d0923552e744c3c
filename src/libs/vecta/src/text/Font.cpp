#include "vecta/text/Font.h"

#include "vecta/swf/Stream.h"

namespace vecta {

void Font::read(Stream* in, int code)
{
    if (code != 48 && code != 75)
        return;
    std::uint8_t flags = in->readU8();
    in->readU8(); // language
    in->readStringWithLength(&mName);
    mItalic = (flags & 0x02) != 0;
    mBold = (flags & 0x01) != 0;
}

void Font::readFontInfo(Stream* in, int)
{
    in->readStringWithLength(&mName);
    std::uint8_t flags = in->readU8();
    mItalic = (flags & 0x04) != 0;
    mBold = (flags & 0x02) != 0;
}

void Font::setName(String const& name)
{
    mName = name;
    mName.resetHash();
}

} // namespace vecta
