#pragma once
// The one script value: undefined, boolean, number, string (shared permanent or owned), object
// (null included) or a getter/setter property. Values are small and copied by value; the flag
// byte carries a member's attribute bits and travels with the value on assignment (assigning
// undefined clears it). A bound property (one read from an object) runs its getter whenever it
// is converted or copied, so plain copies never hold a binding.
#include <cstdint>

#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"

namespace vecta {

class ASObject;
class ASFunction;
class ASValue;
struct FunctionCall;

// A counted text that values share instead of copying: texts that scripts build.
class ASString : public RefCounted {
public:
    String text;
};

// A member defined by a getter and a setter; either may be missing.
class ASProperty : public RefCounted {
public:
    ASProperty(ASValue const& getter, ASValue const& setter);
    ~ASProperty() override;

    void get(ASObject* target, ASValue* out) const;
    void get(ASValue const& thisValue, ASValue* out) const;
    void set(ASObject* target, ASValue const& value);
    ASFunction* getGetter() const { return mGetter; }
    ASFunction* getSetter() const { return mSetter; }

private:
    ASFunction* mGetter = nullptr; // counted
    ASFunction* mSetter = nullptr; // counted
};

class ASValue {
public:
    enum Kind : std::int8_t {
        kUndefined = 0, kBoolean = 1, kNumber = 2, kSharedString = 3, kOwnedString = 4, kObject = 5,
        kProperty = 6,
    };
    enum Flag : std::uint8_t { kDontEnum = 1, kStored = 2, kReadOnly = 4 };

    ASValue() {}
    ASValue(bool b) : mKind(kBoolean) { mBool = b; }
    ASValue(int i) : mKind(kNumber) { mNumber = i; }
    ASValue(double d) : mKind(kNumber) { mNumber = d; }
    ASValue(char const* text) { setString(text); }
    ASValue(String const& text) { setString(text); }
    ASValue(ASObject* object) { setObject(object); }
    // UTF-16 and UTF-32 texts become owned UTF-8 strings.
    explicit ASValue(std::uint16_t const* text);
    explicit ASValue(std::uint32_t const* text);
    ASValue(ASValue const& other) { *this = other; }
    // A moved value hands over what it holds and is left undefined; a bound property is read
    // as a copy is, so no binding travels.
    ASValue(ASValue&& other) noexcept { *this = static_cast<ASValue&&>(other); }
    ASValue& operator=(ASValue&& src) noexcept
    {
        if (this == &src || src.mKind == kProperty)
            return *this = static_cast<ASValue const&>(src);
        // Taken before this value lets go of its own: that may free the holder of src.
        std::int8_t kind = src.mKind;
        std::uint8_t flags = kind == kUndefined ? 0 : src.mFlags;
        // The first word is the whole payload of every kind but a shared string.
        String const* first = src.mShared.text;
        ASString* holder = kind == kSharedString ? src.mShared.holder : nullptr;
        src.mKind = kUndefined;
        dropRefs();
        mKind = kind;
        mFlags = flags;
        mShared.text = first;
        mShared.holder = holder;
        return *this;
    }
    ~ASValue() { dropRefs(); }
    ASValue& operator=(ASValue const& src)
    {
        // Values without references (permanent strings are shared, not counted) copy as
        // plain data; the rest take the full path.
        if (isPlain() && src.isPlain()) {
            mFlags = src.mKind == kUndefined ? 0 : src.mFlags;
            mKind = src.mKind;
            // The first payload word is the whole of a plain value (a permanent string has no
            // holder); copying one word keeps the copy a single load and store.
            mShared.text = src.mShared.text;
            mShared.holder = nullptr;
            return *this;
        }
        return assign(src);
    }

    // The null object value (kind object, no object).
    static ASValue null();

    Kind getKind() const { return static_cast<Kind>(mKind); }
    std::uint8_t getFlags() const { return mFlags; }
    void setFlags(std::uint8_t flags) { mFlags = flags; }

    bool isUndefined() const { return mKind == kUndefined; }
    bool isBool() const { return mKind == kBoolean; }
    bool isNumberKind() const { return mKind == kNumber; }
    // A number that is not NaN.
    bool isNumber() const { return mKind == kNumber && mNumber == mNumber; }
    bool isString() const { return mKind == kSharedString || mKind == kOwnedString; }
    bool isObject() const { return mKind == kObject; }
    bool isNull() const { return mKind == kObject && !mObject; }
    bool isProperty() const { return mKind == kProperty; }
    bool isFunction() const;

    void setUndefined() { dropRefs(); }
    void setBool(bool b)
    {
        dropRefs();
        mKind = kBoolean;
        mBool = b;
    }
    void setDouble(double d)
    {
        dropRefs();
        mKind = kNumber;
        mNumber = d;
    }
    void setInt(int i) { setDouble(i); }
    void setString(char const* text);
    // A permanent text is shared (the common case: interned names and constants), any other
    // is copied.
    void setString(String const& text)
    {
        if (text.isPermanent() && isPlain()) {
            mKind = kSharedString;
            mShared.text = &text;
            mShared.holder = nullptr;
            return;
        }
        setStringSlow(text);
    }
    // A shared string held through its holder.
    void setString(ASString* holder);
    void setObject(ASObject* object);
    void setASCppFunction(void (*callback)(FunctionCall const&));
    // A property value with no target.
    void setProperty(ASProperty* property);
    // Writes through a property value to its target.
    void setPropertyValue(ASValue const& value);
    void setPropertyTarget(ASObject* target);
    // Releases what the payload holds and leaves undefined (flags kept).
    void dropRefs()
    {
        if (!isPlain())
            release();
        mKind = kUndefined;
    }

    // No conversion: the number, boolean or object of that kind; else 0, false, null.
    double getNumber() const { return mKind == kNumber ? mNumber : 0.0; }
    ASObject* toObject() const { return mKind == kObject ? mObject : nullptr; }
    ASFunction* toFunction() const;
    ASProperty* toProperty() const { return mKind == kProperty ? mProperty.property : nullptr; }
    ASObject* getPropertyTarget() const { return mKind == kProperty ? mProperty.target : nullptr; }

    // The text of a string value; the empty text for every other kind (nothing converted).
    String const& toString() const
    {
        if (mKind == kSharedString)
            return *mShared.text;
        return mKind == kOwnedString ? *mOwned : emptyText();
    }
    char const* toCStr() const { return toString().c_str(); }
    // The converted text: for strings their own text, else written into the buffer.
    String const& toString(String& buffer) const;
    double toNumber() const { return mKind == kNumber ? mNumber : toNumberSlow(); }
    bool toBool() const
    {
        if (mKind == kBoolean)
            return mBool;
        return mKind == kNumber ? mNumber != 0.0 : toBoolSlow();
    }
    char const* typeOf() const;

    bool operator==(ASValue const& other) const;
    bool operator!=(ASValue const& other) const { return !(*this == other); }
    bool isInstanceOf(ASFunction const* fn) const;
    // Members of any value: objects ask the object, primitives have none here.
    bool getMember(String const& name, ASValue* out) const;
    // The current value of a property value through its getter.
    void getProperty(ASValue* out) const;
    void getProperty(ASValue const& thisValue, ASValue* out) const;

private:
    bool isPlain() const { return mKind <= kNumber || (mKind == kSharedString && !mShared.holder); }
    ASValue& assign(ASValue const& src);
    void release();
    void setStringSlow(String const& text);
    static String const& emptyText();
    double toNumberSlow() const;
    bool toBoolSlow() const;

    std::int8_t mKind = kUndefined;
    std::uint8_t mFlags = 0;
    union {
        double mNumber = 0;
        bool mBool;
        struct {
            String const* text;
            ASString* holder; // counted; null for a permanent string
        } mShared;
        String* mOwned;
        ASObject* mObject;
        struct {
            ASObject* target;
            ASProperty* property;
        } mProperty;
    };
};

// Saturating conversions of script numbers: NaN gives 0, out-of-range values the nearest end.
std::int32_t toInt32Sat(double d);
std::uint32_t toUInt32Sat(double d);
// The number a whole text gives (leading white space allowed), independent of the C locale;
// false when the text is not a number.
bool parseNumber(char const* text, double* out);
// "%.14g", or "NaN".
void formatNumber(double d, String& out);

} // namespace vecta
