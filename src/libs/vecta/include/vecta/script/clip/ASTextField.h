#pragma once
// The script side of text fields: the "TextField" constructor (with its "StyleSheet" member)
// and the methods that move a field's format to and from a TextFormat object.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

class ASTextField {
public:
    // "TextField": a field of zero size in no display list.
    static void ctor(FunctionCall const& call);
    // A TextFormat describing the field.
    static void getTextFormat(FunctionCall const& call);
    // Applies a TextFormat object; anything else is ignored.
    static void setTextFormat(FunctionCall const& call);

    // Publishes "TextField" with its "StyleSheet" member on the global object.
    static void registerClass(ASObject* global);
    // Puts the text-field methods into the built-in map of text fields.
    static void fillMethodMap();
};

} // namespace vecta
