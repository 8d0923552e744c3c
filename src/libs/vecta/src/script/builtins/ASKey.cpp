/*
 * Keeps the keyboard state as a bit set plus the last key code, and exposes it to script with key
 * constants and listener registration. setKeyDown and setKeyUp update that state first and then
 * notify the listeners; isDown, getCode and getAscii only read it. keyInit builds the object that
 * script sees. Codes outside 0 to kMaxCode are dropped, and natives called on another kind of
 * object leave the result untouched.
 */
#include "vecta/script/builtins/ASKey.h"

#include "vecta/core/Log.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/interpreter/EventId.h"

namespace vecta {
namespace {

bool validCode(int code)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, far above the
    // limit.
    return static_cast<unsigned>(code) <= static_cast<unsigned>(ASKey::kMaxCode);
}

void addListener(FunctionCall const& call)
{
    ASKey* key = castTo<ASKey>(call.thisPtr);
    if (!key)
        return;
    if (call.nargs < 1) {
        logError("key_add_listener needs one argument (the listener object)\n");
        return;
    }
    ASObject* o = call.arg(0).toObject();
    if (!o) {
        logError("key_add_listener passed a NULL object; ignored\n");
        return;
    }
    key->getListeners().add(o);
}

void removeListener(FunctionCall const& call)
{
    ASKey* key = castTo<ASKey>(call.thisPtr);
    if (!key)
        return;
    if (call.nargs < 1) {
        logError("key_remove_listener needs one argument (the listener object)\n");
        return;
    }
    if (ASObject* o = call.arg(0).toObject())
        key->getListeners().remove(o);
}

void getAscii(FunctionCall const& call)
{
    ASKey* key = castTo<ASKey>(call.thisPtr);
    if (!key || key->getLastKeyPressed() <= 0)
        return;
    // The low byte of the key code becomes a one-character string, so code 65 gives "A" whether or
    // not shift is down.
    char text[2] = {static_cast<char>(key->getLastKeyPressed() & 0xFF), 0};
    call.result->setString(text);
}

void getCode(FunctionCall const& call)
{
    if (ASKey* key = castTo<ASKey>(call.thisPtr))
        call.result->setInt(key->getLastKeyPressed());
}

void isDown(FunctionCall const& call)
{
    ASKey* key = castTo<ASKey>(call.thisPtr);
    if (!key)
        return;
    if (call.nargs < 1) {
        logError("key_is_down needs one argument (the key code)\n");
        return;
    }
    call.result->setBool(key->isKeyDown(toInt32Sat(call.arg(0).toNumber())));
}

void isToggled(FunctionCall const& call)
{
    if (castTo<ASKey>(call.thisPtr))
        call.result->setBool(false);
}

} // namespace

ASKey::ASKey(Player* player) : ASObject(player) {}

bool ASKey::isKeyDown(int code) const
{
    // Eight keys share a byte. Code 37 is byte 4, bit 5, mask 32. The range test must come first,
    // because it guards the array index.
    return validCode(code) && (mState[code >> 3] & (1u << (code & 7))) != 0;
}

void ASKey::setKeyDown(int code)
{
    if (!validCode(code))
        return;
    // State is stored before the notification, so a listener that asks for the code or isDown sees
    // the new key.
    mLastKey = code;
    mState[code >> 3] = static_cast<std::uint8_t>(mState[code >> 3] | (1u << (code & 7)));
    // A listener may drop the last outside reference to this object; the hold keeps it and its
    // listener list alive until notify returns.
    smart_ptr<ASObject> keep(this);
    EventId id;
    id.code = EventId::kKeyDown;
    mListeners.notify(id);
}

void ASKey::setKeyUp(int code)
{
    if (!validCode(code))
        return;
    // A release also counts as the last key, so getCode inside a key-up listener gives the
    // released key.
    mLastKey = code;
    mState[code >> 3] = static_cast<std::uint8_t>(mState[code >> 3] & ~(1u << (code & 7)));
    smart_ptr<ASObject> keep(this);
    EventId id;
    id.code = EventId::kKeyUp;
    mListeners.notify(id);
}

ASObject* ASKey::keyInit(Player* player)
{
    ASKey* key = create<ASKey>(player);
    static NumberMember const kConstants[] = {
        {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
        {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 33},
        {"PGUP", 34},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38},
    };
    addNumberMembers(key, kConstants);
    static NativeMember const kMethods[] = {
        {"addListener", addListener}, {"getAscii", getAscii},   {"getCode", getCode},
        {"isDown", isDown},           {"isToggled", isToggled}, {"removeListener", removeListener},
    };
    addNativeMembers(key, kMethods);
    return key;
}

} // namespace vecta
