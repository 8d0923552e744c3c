/*
 * Loads a small movie with one font and one text field, and hands the field to a test as a live
 * character. field() writes the tags, loads them, creates the instance without a parent and keeps
 * a reference in the fixture, so the raw pointer it returns stays valid until TearDown. lines()
 * and texts() read the laid-out records back as strings and offsets, which lets tests compare line
 * breaks as text such as "[aaa][bbb]".
 */
#pragma once
// Text fields over a fixed-advance font: every printable ASCII code (and e-acute) is one glyph
// of half an em, 120 twips at the default 12 px.
#include <string>
#include <vector>

#include "TextFixture.h"
#include "vecta/text/EditTextCharacter.h"

namespace vectatest {

inline swfwriter::FontDefinition fixedFont(std::int16_t descent = 0)
{
    swfwriter::FontDefinition f;
    f.id = 1;
    f.name = "Fixed";
    f.hasLayout = true;
    f.descent = descent;
    swfwriter::Bytes box = swfwriter::glyphShape({{0, 0}, {400, 0}, {400, -600}, {0, -600}});
    for (int c = 32; c < 127; ++c)
        f.glyphs.push_back({static_cast<std::uint16_t>(c), box, 512, {0, 400, -600, 0}});
    f.glyphs.push_back({0xE9, box, 512, {}});
    return f;
}

class TextFieldFixture : public TextFixture {
protected:
    void TearDown() override
    {
        // The characters and the movie go first, because the base TearDown drops the player and
        // context they were made with.
        fields.clear();
        movie = nullptr;
        TextFixture::TearDown();
    }

    vecta::EditTextCharacter* field(swfwriter::EditText e, std::int16_t descent = 0)
    {
        // The caller's ids are overwritten: the font id has to match fixedFont(), and the lookup
        // below uses 2.
        e.id = 2;
        e.fontId = 1;
        movie = load(swf(swfwriter::concat(
            {swfwriter::defineFont(fixedFont(descent)), swfwriter::defineEditText(e), swfwriter::showFrame(),
             swfwriter::endTag()})));
        vecta::CharacterDef* def = movie->getCharacterDef(2);
        if (!def)
            return nullptr;
        vecta::smart_ptr<vecta::Character> ch(def->createCharacterInstance(nullptr, 2));
        fields.push_back(ch);
        return dynamic_cast<vecta::EditTextCharacter*>(ch.get_ptr());
    }

    static swfwriter::EditText box(std::int32_t width)
    {
        swfwriter::EditText e;
        e.bounds = {0, width, 0, 400};
        e.multiline = true;
        return e;
    }

    struct Line {
        std::string text;
        float x;
        float y;
    };
    static std::vector<Line> lines(vecta::EditTextCharacter* f)
    {
        std::vector<Line> out;
        for (auto const& r : f->getRecords()) {
            std::string t;
            // Codes from 128 up show as '?', so the string has one char for each glyph.
            for (auto const& g : r.glyphs)
                t += g.code < 128 ? static_cast<char>(g.code) : '?';
            out.push_back({t, r.xOffset, r.yOffset});
        }
        return out;
    }
    static std::string texts(vecta::EditTextCharacter* f)
    {
        std::string joined;
        for (auto const& l : lines(f))
            joined += "[" + l.text + "]";
        return joined;
    }

    std::vector<vecta::smart_ptr<vecta::Character>> fields;
    vecta::smart_ptr<vecta::MovieDefImpl> movie;
};

} // namespace vectatest
