// HTML text from arbitrary bytes, laid out in a text field over an embedded fixed-advance font:
// the tag reader, entities, font, size and colour attributes and images; then the same bytes
// as key presses on the field, the stripper of initial texts and the tag reader alone. Nothing
// may read outside the text or split a UTF-8 character in an edit.
#include <cstdint>
#include <cstring>

#include "swfwriter/TextTags.h"
#include "vecta/core/Allocator.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/HtmlReader.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initMemoryAllocator();
    ensureLoadersRegistered();
    {
        swfwriter::FontDefinition font;
        font.id = 1;
        font.hasLayout = true;
        for (int c = 32; c < 127; ++c)
            font.glyphs.push_back({static_cast<std::uint16_t>(c), {}, 512, {}});
        swfwriter::EditText edit;
        edit.id = 2;
        edit.fontId = 1;
        edit.bounds = {0, 2000, 0, 400};
        swfwriter::MovieHeader header;
        swfwriter::Bytes movieBytes = swfwriter::movie(
            header,
            swfwriter::concat({swfwriter::defineFont(font), swfwriter::defineEditText(edit), swfwriter::showFrame(),
                               swfwriter::endTag()}),
            false);
        smart_ptr<Player> player(create<Player>());
        smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player.get_ptr()));
        auto* file = create<File>(File::memory_buffer, static_cast<int>(movieBytes.size()), movieBytes.data());
        if (movie->read(file)) {
            smart_ptr<Character> ch(movie->getCharacterDef(2)->createCharacterInstance(nullptr, 2));
            if (auto* field = dynamic_cast<EditTextCharacter*>(ch.get_ptr())) {
                String text(reinterpret_cast<char const*>(data), static_cast<int>(strnlen(reinterpret_cast<char const*>(data), size)));
                field->setText(text, true);
                EventId focus;
                focus.code = EventId::kSetFocus;
                field->handleEvent(focus);
                for (size_t i = 0; i < size && i < 64; ++i) {
                    EventId key;
                    key.code = EventId::kKeyPress;
                    key.keyCode = data[i] | (i + 1 < size ? data[i + 1] << 8 : 0);
                    field->handleEvent(key);
                }
                String stripped(text);
                removeHTML(stripped);
                hash<StringI, String, stringi_hash_functor> attributes;
                html_reader::parse_tag(attributes, text.c_str(), text.length());
            }
        }
    }
    clearsTagLoaders();
    closeMemoryAllocator();
    return 0;
}
