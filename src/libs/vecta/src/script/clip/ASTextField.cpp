/*
 * Gives scripts a text field constructor and two methods that copy formatting out of and into a
 * field. The field keeps lengths in twips, and getTextFormat turns them into pixels on a format
 * object it builds through ASTextFormat::ctor. setTextFormat goes the other way by handing the
 * field an adapter that looks up members of the script object by name. registerClass publishes the
 * constructor and fillMethodMap registers the methods.
 */
#include "vecta/script/clip/ASTextField.h"

#include "vecta/script/object/ASMethodMap.h"

#include "vecta/script/clip/ASStyleSheet.h"
#include "vecta/script/clip/ASTextFormat.h"
#include "vecta/script/object/NativeArgs.h"
#include "vecta/script/Player.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/Font.h"

namespace vecta {

namespace {

// A script object's members as the text field reads them.
class ObjectFieldSource : public FieldValueSource {
public:
    explicit ObjectFieldSource(ASObject* object) : mObject(object) {}
    bool getMember(StringI const& name, FieldValue* out) const override
    {
        ASValue v;
        if (!mObject->getMember(name, &v))
            return false;
        *out = FieldValue::of(v);
        return true;
    }

private:
    // Not counted here, so the caller must keep the object alive while the source is in use.
    ASObject* mObject;
};

// Twenty twips make a pixel: a font height of 240 reads as size 12.
double pixels(float twips)
{
    return static_cast<double>(twips / 20.0f);
}

void setNumber(ASObject* o, char const* name, double value)
{
    o->setMember(name, ASValue(value));
}

} // namespace

void ASTextField::ctor(FunctionCall const& call)
{
    Player* player = callPlayer(call);
    smart_ptr<EditTextCharacterDef> def(create<EditTextCharacterDef>(player, 0, 0));
    setResult(call, ASValue(create<EditTextCharacter>(player, nullptr, def.get_ptr(), 0)));
}

void ASTextField::getTextFormat(FunctionCall const& call)
{
    auto* field = castTo<EditTextCharacter>(call.thisPtr);
    if (!field)
        return;
    // Runs on the same call, so arguments given to getTextFormat land in the new object first;
    // members set below replace those of the same name.
    ASTextFormat::ctor(call);
    ASObject* format = call.result ? call.result->toObject() : nullptr;
    if (!format)
        return;
    Player* player = callPlayer(call);
    setNumber(format, "leftMargin", pixels(field->leftMargin));
    setNumber(format, "indent", pixels(field->indent));
    setNumber(format, "rightMargin", pixels(field->rightMargin));
    setNumber(format, "leading", pixels(field->leading));
    setNumber(format, "letterSpacing", pixels(field->letterSpacing));
    Color const& c = field->textColor;
    // Widened before shifting so that alpha cannot shift into a sign bit. Opaque red packs to 0xFF
    // FF0000, which the signed cast below turns into -65536.
    auto argb = static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
                static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
    setNumber(format, "color", static_cast<std::int32_t>(argb));
    setNumber(format, "size", pixels(field->fontHeight));
    static char const* const alignments[] = {"left", "right", "center", "justify"};
    auto constString = [player](char const* text) {
        return player ? ASValue(*player->getConstString(text)) : ASValue(text);
    };
    // An alignment outside the table sets no "align" member.
    if (field->alignment >= 0 && field->alignment <= 3)
        format->setMember("align", constString(alignments[field->alignment]));
    Font* font = field->font.get_ptr();
    format->setMember("font", ASValue(font ? font->getName() : String()));
    format->setMember("bold", ASValue(font && font->isBold()));
    format->setMember("italic", ASValue(font && font->isItalic()));
    format->setMember("imageWrapping", constString(field->imageWrapWidthOnly ? "widthOnly" : "normal"));
}

void ASTextField::setTextFormat(FunctionCall const& call)
{
    auto* field = castTo<EditTextCharacter>(call.thisPtr);
    auto* format = castTo<ASTextFormat>(call.arg(0).toObject());
    if (!field || call.nargs != 1 || !format)
        return;
    // Covers the bare pointer inside ObjectFieldSource while the field reads from it.
    smart_ptr<ASObject> hold(format);
    field->resetFormat(ObjectFieldSource(format));
}

void ASTextField::registerClass(ASObject* global)
{
    ASCppFunction* textField = create<ASCppFunction>(nullptr, ctor);
    ASValue value(static_cast<ASObject*>(textField));
    // Hung on the constructor itself, so scripts reach it as TextField.StyleSheet.
    addBuiltinNative(textField, "StyleSheet", ASStyleSheet::ctor);
    global->builtinMember("TextField", value);
}

void ASTextField::fillMethodMap()
{
    addBuiltinMethod(kBuiltinTextField, "setTextFormat", setTextFormat);
    addBuiltinMethod(kBuiltinTextField, "getTextFormat", getTextFormat);
}

} // namespace vecta
