#pragma once
// A small scanner for the class rules of CSS text (".name { prop: value; ... }"). It keeps each
// property's value as raw text. Other rules are passed over character by character, so a "."
// inside them starts a selector. A missing brace ends the scan with what was read so far.
#include "vecta/core/String.h"

namespace vecta {

class ASStyleSheet;

class CSSReader {
public:
    // Empties the sheet, then reads the text (of the given length in bytes) into it.
    static void parse(ASStyleSheet* sheet, char const* text, int length);
    static void parse(ASStyleSheet* sheet, String const& text) { parse(sheet, text.c_str(), text.length()); }
};

} // namespace vecta
