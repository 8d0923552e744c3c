/*
 * Implements the script value, a tagged union whose mKind says which payload is live and what must
 * be released. Setters that take a counted payload add the new reference before dropping the old
 * one, since the old one may be all that keeps the new alive. Conversions, comparison and member
 * reads branch on the kind. A property is stored without a target, is bound when read from an
 * object, and is converted by running its getter. Number parsing and formatting do not depend on
 * the process locale.
 */
#include "vecta/script/object/ASValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/builtins/ASNumber.h"
#include "vecta/script/builtins/ASStringMethods.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

String const& emptyString()
{
    static String const s_empty;
    return s_empty;
}

bool isSpace(char c)
{
    // A fixed set of characters, because the library's isspace depends on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Casting a double outside the target's range is undefined in C++, so the limits are handled
// first. NaN gives 0, 3e9 gives 2147483647 and -3.9 is cut to -3.
std::int32_t toInt32Sat(double d)
{
    if (d != d)
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int before the minus sign is
    // applied.
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(d);
}

std::uint32_t toUInt32Sat(double d)
{
    // NaN and negative numbers both give 0; they do not wrap around.
    if (d != d || d <= 0.0)
        return 0;
    if (d >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(d);
}

// Succeeds only if the whole text after leading spaces is a number, and writes *out only then. "
// 12" gives 12 and "0x1F" gives 31, while "12px", "12 " and an empty text fail.
bool parseNumber(char const* text, double* out)
{
    // As strtod reads it, but in the C locale whatever the process runs under.
    while (isSpace(*text))
        ++text;
    char const* end = text + std::strlen(text);
    bool negative = *text == '-';
    char const* digits = (*text == '+' || negative) ? text + 1 : text;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        char const* hex = digits + 2;
        // from_chars would take a minus sign after the prefix itself, so "0x-5" has to be turned
        // away here.
        if (hex == end || *hex == '-' || *hex == '+')
            return false;
        double value = 0;
        // The hex format does not accept the 0x prefix, which is why parsing starts behind it and
        // the sign is applied afterwards.
        auto [ptr, ec] = std::from_chars(hex, end, value, std::chars_format::hex);
        if ((ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != end)
            return false;
        *out = negative ? -value : value;
        return true;
    }
    // from_chars does not accept a leading plus, so it is skipped by hand. The check on the next
    // character rejects "+-5", which would otherwise be read as -5.
    if (*text == '+') {
        if (*digits == '-' || *digits == '+')
            return false;
        text = digits;
    }
    if (text == end)
        return false;
    double value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() && ec != std::errc::result_out_of_range)
        return false;
    // Characters left over mean that only a prefix was a number.
    if (ptr != end)
        return false;
    *out = value;
    return true;
}

// Fourteen significant digits hide small rounding errors: 0.1 + 0.2 gives "0.3", while 1e15 has
// too many digits and gives "1e+15".
void formatNumber(double d, String& out)
{
    if (d != d) {
        out = "NaN";
        return;
    }
    // The "%.14g" text of the C locale, whatever locale the process runs under.
    char buffer[64];
    // to_chars writes no terminator, so one byte is held back for it.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, d, std::chars_format::general, 14);
    *(ec == std::errc() ? end : buffer) = 0;
    out = buffer;
}

// ---- property ---------------------------------------------------------------------------------

ASProperty::ASProperty(ASValue const& getter, ASValue const& setter)
{
    // A value that is not a function gives null, meaning no accessor on that side. The pointers
    // are plain ones, so references are counted by hand and dropped in the destructor.
    mGetter = getter.toFunction();
    mSetter = setter.toFunction();
    if (mGetter)
        mGetter->addRef();
    if (mSetter)
        mSetter->addRef();
}

ASProperty::~ASProperty()
{
    if (mGetter)
        mGetter->dropRef();
    if (mSetter)
        mSetter->dropRef();
}

void ASProperty::get(ASObject* target, ASValue* out) const
{
    // Without a getter *out is left as it was, so callers pass in a value that is already
    // undefined.
    if (!mGetter)
        return;
    // The getter may drop the last other reference to the target while it runs.
    smart_ptr<ASObject> keep(target);
    ASEnvironment env(target ? target->getPlayer() : nullptr);
    ASValue thisValue(target ? ASValue(target) : ASValue::null());
    FunctionCall call{out, target, thisValue, &env, 0, 0, "get"};
    (*mGetter)(call);
}

// Runs the getter for a this value that need not be an object, such as a string. thisPtr is then
// null, the getter works from the value, and the environment has no player.
void ASProperty::get(ASValue const& thisValue, ASValue* out) const
{
    if (!mGetter)
        return;
    ASEnvironment env(nullptr);
    FunctionCall call{out, thisValue.toObject(), thisValue, &env, 0, 0, "get"};
    (*mGetter)(call);
}

void ASProperty::set(ASObject* target, ASValue const& value)
{
    smart_ptr<ASObject> keep(target);
    ASEnvironment env(target ? target->getPlayer() : nullptr);
    env.push(value);
    if (!mSetter)
        return;
    ASValue thisValue(target ? ASValue(target) : ASValue::null());
    // The value was pushed last, so the first-argument index is the top of the stack.
    FunctionCall call{nullptr, target, thisValue, &env, 1, env.getStackSize() - 1, "set"};
    (*mSetter)(call);
}

// ---- value ------------------------------------------------------------------------------------

ASValue::ASValue(std::uint16_t const* text)
{
    // Makes the owned string that the encoder then writes into.
    setString("");
    String::encodeUTF8FromWchar(mOwned, text);
}

ASValue::ASValue(std::uint32_t const* text)
{
    setString("");
    String::encodeUTF8FromWchar(mOwned, text);
}

ASValue ASValue::null()
{
    ASValue v;
    // Null is the object kind with a null pointer, so code that handles kObject must test mObject
    // before using it.
    v.mKind = kObject;
    v.mObject = nullptr;
    return v;
}

ASValue& ASValue::assign(ASValue const& src)
{
    if (this == &src)
        return *this;
    // Flags travel with the value, except that undefined resets them to 0.
    mFlags = src.mFlags;
    switch (src.mKind) {
    case kUndefined:
        mFlags = 0;
        setUndefined();
        break;
    case kBoolean:
        setBool(src.mBool);
        break;
    case kNumber:
        setDouble(src.mNumber);
        break;
    case kSharedString:
        // A shared string without a holder is a permanent one, which the other overload shares
        // again by address.
        if (src.mShared.holder)
            setString(src.mShared.holder);
        else
            setString(*src.mShared.text);
        break;
    case kOwnedString:
        setString(*src.mOwned);
        break;
    case kObject:
        setObject(src.mObject);
        break;
    case kProperty:
        if (src.mProperty.target) {
            // A bound property is read, never copied: the binding stays with the read.
            ASValue current;
            src.mProperty.property->get(src.mProperty.target, &current);
            std::uint8_t flags = mFlags;
            // A getter that itself returns a property yields undefined, so reads do not chain.
            if (current.mKind == kProperty)
                current.setUndefined();
            *this = current;
            // The flags are those of the source value, not those of the getter's result.
            mFlags = flags;
        } else {
            // Counted before the old payload is dropped, because both values may refer to the same
            // property.
            src.mProperty.property->addRef();
            dropRefs();
            mKind = kProperty;
            mProperty.target = nullptr;
            mProperty.property = src.mProperty.property;
        }
        break;
    default:
        setUndefined();
        break;
    }
    return *this;
}

// Gives back what the current kind holds but leaves mKind and the payload untouched, so a new kind
// must be set before the value is used or released again.
void ASValue::release()
{
    switch (mKind) {
    case kSharedString:
        if (mShared.holder)
            mShared.holder->dropRef();
        break;
    case kOwnedString:
        destroy(mOwned);
        break;
    case kObject:
        if (mObject)
            mObject->dropRef();
        break;
    case kProperty:
        mProperty.property->dropRef();
        if (mProperty.target)
            mProperty.target->dropRef();
        break;
    default:
        break;
    }
}

void ASValue::setString(char const* text)
{
    // A string this value already owns is overwritten in place, which saves an allocation. A null
    // text is stored as empty.
    if (mKind == kOwnedString) {
        *mOwned = text ? text : "";
        return;
    }
    dropRefs();
    mKind = kOwnedString;
    mOwned = create<String>(text ? text : "");
}

void ASValue::setStringSlow(String const& text)
{
    // The argument may be this value's own text. For a shared string, dropping the references
    // first could free the text before it is read.
    if ((mKind == kOwnedString && mOwned == &text) || (mKind == kSharedString && mShared.text == &text))
        return;
    // A permanent string is shared by address with no holder and no count, so release has nothing
    // to give back for it.
    if (text.isPermanent()) {
        dropRefs();
        mKind = kSharedString;
        mShared.text = &text;
        mShared.holder = nullptr;
        return;
    }
    if (mKind == kOwnedString) {
        *mOwned = text;
        return;
    }
    dropRefs();
    mKind = kOwnedString;
    mOwned = create<String>(text);
}

void ASValue::setString(ASString* holder)
{
    if (!holder) {
        setString("");
        return;
    }
    holder->addRef();
    dropRefs();
    mKind = kSharedString;
    mShared.text = &holder->text;
    mShared.holder = holder;
}

void ASValue::setObject(ASObject* object)
{
    if (mKind == kObject && mObject == object)
        return;
    if (object)
        object->addRef();
    dropRefs();
    mKind = kObject;
    mObject = object;
}

void ASValue::setASCppFunction(void (*callback)(FunctionCall const&))
{
    // The function object is made without a player and is new on each call, so two values set from
    // one callback hold different objects.
    setObject(create<ASCppFunction>(nullptr, callback));
}

void ASValue::setProperty(ASProperty* property)
{
    if (!property) {
        setUndefined();
        return;
    }
    property->addRef();
    dropRefs();
    mKind = kProperty;
    // A newly set property starts unbound; setPropertyTarget binds it later.
    mProperty.target = nullptr;
    mProperty.property = property;
}

void ASValue::setPropertyValue(ASValue const& value)
{
    // Runs the setter on the bound target and leaves this value as it is. Other kinds ignore the
    // call.
    if (mKind == kProperty)
        mProperty.property->set(mProperty.target, value);
}

void ASValue::setPropertyTarget(ASObject* target)
{
    if (mKind != kProperty || mProperty.target == target)
        return;
    // The target is counted as well, so a bound property keeps its object alive; the new one is
    // counted before the old one goes.
    if (target)
        target->addRef();
    if (mProperty.target)
        mProperty.target->dropRef();
    mProperty.target = target;
}

bool ASValue::isFunction() const
{
    return toFunction() != nullptr;
}

ASFunction* ASValue::toFunction() const
{
    return mKind == kObject ? castTo<ASFunction>(mObject) : nullptr;
}

String const& ASValue::emptyText()
{
    return emptyString();
}

// Returns either the buffer or the value's own text without copying it, so the result holds only
// while both the buffer and this value stay alive and unchanged.
String const& ASValue::toString(String& buffer) const
{
    switch (mKind) {
    case kUndefined:
        buffer = "undefined";
        return buffer;
    case kBoolean:
        buffer = mBool ? "true" : "false";
        return buffer;
    case kNumber:
        formatNumber(mNumber, buffer);
        return buffer;
    case kSharedString:
    case kOwnedString:
        return toString();
    case kObject:
        if (!mObject) {
            buffer = "null";
        } else if (char const* text = mObject->toString()) {
            buffer = text;
        }
        return buffer;
    case kProperty: {
        ASValue v;
        getProperty(&v);
        if (v.mKind == kProperty)
            v.setUndefined();
        String const& s = v.toString(buffer);
        // The text may belong to the local v, which is destroyed on return, so it is moved into
        // the caller's buffer first.
        if (&s != &buffer)
            buffer = s;
        return buffer;
    }
    default:
        buffer = "";
        return buffer;
    }
}

double ASValue::toNumberSlow() const
{
    switch (mKind) {
    case kUndefined:
        return getNAN();
    case kBoolean:
        return mBool ? 1.0 : 0.0;
    case kNumber:
        return mNumber;
    case kSharedString:
    case kOwnedString: {
        double d = 0;
        // Text that is not wholly a number gives NaN: "12" is 12, "12px" is not.
        return parseNumber(toString().c_str(), &d) ? d : getNAN();
    }
    case kObject:
        return mObject ? mObject->toNumber() : getNAN();
    case kProperty: {
        ASValue v;
        getProperty(&v);
        return v.mKind == kProperty ? 0.0 : v.toNumber();
    }
    default:
        return 0.0;
    }
}

bool ASValue::toBoolSlow() const
{
    switch (mKind) {
    case kBoolean:
        return mBool;
    case kNumber:
        return mNumber != 0.0;
    case kSharedString:
    case kOwnedString:
        // Only the length counts, so the texts "0" and "false" are both true.
        return !toString().isEmpty();
    case kObject:
        return mObject ? mObject->toBool() : false;
    case kProperty: {
        ASValue v;
        getProperty(&v);
        return v.mKind == kProperty ? false : v.toBool();
    }
    default:
        return false;
    }
}

char const* ASValue::typeOf() const
{
    switch (mKind) {
    case kUndefined:
        return "undefined";
    case kBoolean:
        return "boolean";
    case kNumber:
        return "number";
    case kSharedString:
    case kOwnedString:
        return "string";
    case kObject:
        // An object names its own type, while the null reference answers "null".
        return mObject ? mObject->typeOf() : "null";
    case kProperty: {
        ASValue v;
        getProperty(&v);
        return v.mKind == kProperty ? "undefined" : v.typeOf();
    }
    default:
        return nullptr;
    }
}

bool ASValue::operator==(ASValue const& b) const
{
    switch (mKind) {
    case kUndefined:
        // Undefined and null are equal to each other, and the object case below gives the same
        // answer with the sides swapped.
        return b.mKind == kUndefined || (b.mKind == kObject && !b.mObject);
    case kBoolean:
        if (b.mKind == kBoolean)
            return mBool == b.mBool;
        if (b.mKind == kNumber)
            return mBool == b.toBool();
        if (b.isString())
            return toNumber() == b.toNumber();
        return false;
    case kNumber:
        if (b.mKind == kBoolean || b.mKind == kNumber || b.isString())
            return mNumber == b.toNumber();
        return false;
    case kSharedString:
    case kOwnedString:
        if (b.mKind == kBoolean)
            return toNumber() == b.toNumber();
        // Against a number the text is converted, so "10" equals 10. Text that is no number
        // becomes NaN and equals nothing.
        if (b.mKind == kNumber)
            return toNumber() == b.mNumber;
        // Two strings are compared as text, so "1.0" and "1" differ although their numbers are
        // equal.
        if (b.isString())
            return toString() == b.toString();
        return false;
    case kObject:
        if (b.mKind == kUndefined)
            return !mObject;
        // Objects are equal only if they are the same object; their contents are not compared.
        return b.mKind == kObject && mObject == b.mObject;
    case kProperty: {
        ASValue v;
        getProperty(&v);
        return v.mKind != kProperty && v == b;
    }
    default:
        return false;
    }
}

bool ASValue::isInstanceOf(ASFunction const* fn) const
{
    if (mKind == kObject)
        return mObject && mObject->isInstanceOf(fn);
    auto const* native = castTo<ASCppFunction const>(fn);
    if (!native)
        return false;
    NativeFunction callback = native->getCallback();
    // Primitive values have no recorded constructor, so the answer comes from the kind: a boolean,
    // number or string is an instance of Object and of its own built-in class.
    if (callback == object_ctor)
        return mKind == kBoolean || mKind == kNumber || isString();
    if (mKind == kBoolean)
        return callback == ASBoolean::ctor;
    if (mKind == kNumber)
        return callback == ASNumber::ctor;
    return isString() && callback == ASStringMethods::ctor;
}

bool ASValue::getMember(String const& name, ASValue* out) const
{
    switch (mKind) {
    case kObject:
        return mObject && mObject->getMember(name, out);
    case kNumber:
        // A primitive has no members of its own, so the name is looked up in the table of its
        // kind. A property found this way has no target and is read through the getProperty
        // overload that takes a this value.
        return get_builtin(kBuiltinNumber, name, out);
    case kBoolean:
        return get_builtin(kBuiltinBoolean, name, out);
    case kSharedString:
    case kOwnedString:
        return get_builtin(kBuiltinString, name, out);
    default:
        return false;
    }
}

void ASValue::getProperty(ASValue* out) const
{
    // For other kinds *out is left unchanged.
    if (mKind == kProperty)
        mProperty.property->get(mProperty.target, out);
}

void ASValue::getProperty(ASValue const& thisValue, ASValue* out) const
{
    if (mKind == kProperty)
        mProperty.property->get(thisValue, out);
}

} // namespace vecta
