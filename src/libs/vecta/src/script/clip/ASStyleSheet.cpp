/*
 * Holds CSS styles for scripts and fills them from text or from a file. load() and parseCSS() both
 * hand their text to CSSReader with the sheet to fill, and getStyle() and findClassStyle() look
 * the results up. Styles and their properties sit in arrays with a separate index from name to
 * position; entries are appended or overwritten in place, so the positions in the index stay
 * right.
 */
#include "vecta/script/clip/ASStyleSheet.h"

#include "vecta/core/Log.h"
#include "vecta/script/clip/CSSReader.h"
#include "vecta/script/object/NativeArgs.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieLibrary.h"

namespace vecta {

void ASStyleSheet::Style::set(String const& name, String const& value)
{
    int i = -1;
    if (mIndex.get(StringI(name), &i)) {
        properties[i].value = value;
        return;
    }
    // The index entry is added first because the size before the push is the position the new
    // property will get.
    mIndex.add(StringI(name), properties.size());
    properties.push_back(Property{name, value});
}

String const* ASStyleSheet::Style::get(char const* name) const
{
    int i = -1;
    return mIndex.get(StringI(name), &i) ? &properties[i].value : nullptr;
}

ASStyleSheet::ASStyleSheet(Player* player) : ASObject(player)
{
    ASValue c;
    c.setASCppFunction(ctor);
    setCtor(c);
}

ASStyleSheet::~ASStyleSheet()
{
    clearStyles();
}

void ASStyleSheet::setStyle(Style const& style)
{
    int i = -1;
    if (mIndex.get(StringI(style.selector), &i)) {
        // The new properties replace the old ones; the first spelling of the selector stays.
        String selector = mStyles[i].selector;
        // The assignment also copies the selector, so the old spelling is saved before it and put
        // back after.
        mStyles[i] = style;
        mStyles[i].selector = selector;
        return;
    }
    mIndex.add(StringI(style.selector), mStyles.size());
    mStyles.push_back(style);
}

ASStyleSheet::Style const* ASStyleSheet::getStyle(char const* selector) const
{
    int i = -1;
    // Points into the style array, so it should not be kept across a later setStyle(), which may
    // move or overwrite the entry.
    return mIndex.get(StringI(selector), &i) ? &mStyles[i] : nullptr;
}

// Reads the object's styleSheet member and looks the class up there. Null for a missing object, an
// empty name, a member that is no style sheet or an unknown class.
ASStyleSheet::Style const* ASStyleSheet::findClassStyle(ASObject* object, char const* className)
{
    ASValue v;
    if (!object || !className || !*className || !object->getMember("styleSheet", &v))
        return nullptr;
    auto* sheet = castTo<ASStyleSheet>(v.toObject());
    return sheet ? sheet->getStyle(className) : nullptr;
}

void ASStyleSheet::ctor(FunctionCall const& call)
{
    ASStyleSheet* sheet = create<ASStyleSheet>(callPlayer(call));
    ASValue result(sheet);
    addBuiltinNative(sheet, "load", load);
    addBuiltinNative(sheet, "parseCSS", parseCSS);
    setResult(call, result);
}

void ASStyleSheet::parseCSS(FunctionCall const& call)
{
    ASStyleSheet* sheet = castTo<ASStyleSheet>(call.thisPtr);
    if (sheet && call.nargs == 1)
        CSSReader::parse(sheet, call.arg(0).toString());
    // True even when nothing was parsed, for example with a wrong number of arguments.
    setResult(call, ASValue(true));
}

void ASStyleSheet::load(FunctionCall const& call)
{
    // Every early return below leaves this false as the answer.
    setResult(call, ASValue(false));
    ASStyleSheet* sheet = castTo<ASStyleSheet>(call.thisPtr);
    if (!sheet || call.nargs != 1)
        return;
    smart_ptr<ASObject> hold(sheet);
    char const* name = call.arg(0).toCStr();
    // A movie names files inside the game's folders only.
    if (!isSafeMovieUrl(name)) {
        logError("error: refusing to load the style sheet '%s': not a relative path\n", name);
        return;
    }
    File file(name, "rb");
    if (!file.isOpen())
        return;
    file.seekToEnd();
    int size = file.tell();
    file.seek(0);
    // Checked before the buffer is sized, so a failed tell() or an oversized file never reaches
    // resize().
    if (size < 0 || size > kMaxFileSize) {
        logError("error: style sheet '%s' of %d bytes is refused\n", call.arg(0).toCStr(), size);
        return;
    }
    array<char> bytes;
    bytes.resize(size);
    int got = size > 0 ? file.read(bytes.data(), size) : 0;
    // Only the bytes really read are parsed. An empty file or a failed read parses as empty text,
    // and the call still answers true.
    CSSReader::parse(sheet, got > 0 ? bytes.data() : "", got);
    setResult(call, ASValue(true));
}

} // namespace vecta
