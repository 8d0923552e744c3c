/*
 * Builds a text format object whose constructor arguments are matched to member names by position.
 */
#include "vecta/script/clip/ASTextFormat.h"

#include "vecta/script/object/NativeArgs.h"

namespace vecta {

char const* const ASTextFormat::kParamNames[kParamCount] = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin", "rightMargin",
    "indent", "leading",
};

// Omitted arguments leave their members unset, and surplus ones are ignored: two arguments set
// font and size.
void ASTextFormat::ctor(FunctionCall const& call)
{
    ASTextFormat* made = create<ASTextFormat>(callPlayer(call));
    ASValue result(made);
    for (int i = 0; i < call.nargs && i < kParamCount; ++i)
        made->setMember(kParamNames[i], call.arg(i));
    setResult(call, result);
}

} // namespace vecta
