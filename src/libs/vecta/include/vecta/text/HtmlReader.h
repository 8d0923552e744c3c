#pragma once
// The HTML subset of text fields: p, span, font (face, color, size), b, i, u and img; other
// tags are read and ignored. A stack of text styles starts with the field's own style, which a
// closing tag never removes. HTML text is outside input: a '<' without '>' ends the reading,
// malformed attributes end that tag's attributes, and no tag or text is copied into a fixed
// buffer.
#include "vecta/core/Hash.h"
#include "vecta/core/String.h"
#include "vecta/text/EditTextCharacter.h"

namespace vecta {

class Player;

class html_reader {
public:
    void parse(EditTextCharacter* field);
    // The tag's name under "name" and its quoted attributes; false for a closing tag or
    // malformed attributes (what was read stays).
    static bool parse_tag(hash<StringI, String, stringi_hash_functor>& attributes, char const* tag, int length);

private:
    static void applyClass(Player* player, EditTextCharacter* field, String const& className,
                           EditTextCharacter::TextAttributes& style);

    array<EditTextCharacter::TextAttributes> mStack;
};

// Of markup keeps only the text right before the first closing tag; a text without "</" stays.
void removeHTML(String& text);

// The text with '&', '<' and '>' written as entities, for text from other players or servers
// shown in an HTML field.
String escapeHTML(String const& text);

// "#RGB"-style colours: the characters after the first read as hexadecimal from the last one
// backwards.
std::uint32_t parseHexColor(char const* value);

} // namespace vecta
