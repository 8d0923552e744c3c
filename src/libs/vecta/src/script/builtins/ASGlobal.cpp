/*
 * Fills a player's global object from one table of native functions and ready-made class objects,
 * and holds the free functions that work on timers, logging, the version, the controller and
 * member flags. Script calls reach these functions through the entries that fillGlobalObject
 * registers. Player-wide state such as the movie version is found from the call's environment
 * through the player to its root, with 0 standing in when that path is broken.
 */
#include "vecta/script/builtins/ASGlobal.h"

#include "vecta/Library.h"
#include "vecta/abc/ASFlash.h"
#include "vecta/core/Log.h"
#include "vecta/display/Root.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/builtins/ASDate.h"
#include "vecta/script/builtins/ASKey.h"
#include "vecta/script/object/ASListener.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/net/ASLocalConnection.h"
#include "vecta/script/builtins/ASMath.h"
#include "vecta/script/builtins/ASNumber.h"
#include "vecta/script/object/ASObjectMethods.h"
#include "vecta/script/builtins/ASStringMethods.h"
#include "vecta/script/builtins/ASTimer.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

Root* rootOf(FunctionCall const& call)
{
    // Both steps may give null, so callers have to test the root before using it.
    Player* player = call.env ? call.env->getPlayer() : nullptr;
    return player ? player->getRoot() : nullptr;
}

// One member of the global object: a native function or a class object built for the player.
struct GlobalEntry {
    char const* name;
    NativeFunction native;
    // Called only when native is null, so an entry needs one of the two set.
    ASObject* (*init)(Player*);
};

// Classes still to come plug in here, in this order.
GlobalEntry const kGlobals[] = {
    {"trace", ASGlobal::trace, nullptr},
    {"Object", object_ctor, nullptr}, // the callback instanceof ends every chain with
    {"Array", nullptr, ASArray::arrayInit},
    {"String", ASStringMethods::ctor, nullptr},
    {"Number", ASNumber::ctor, nullptr},
    {"Boolean", ASBoolean::ctor, nullptr},
    {"Date", ASDate::ctor, nullptr},
    {"ASSetPropFlags", ASGlobal::ASSetPropFlags, nullptr},
    {"LocalConnection", ASLocalConnection::ctor, nullptr},
    {"math", nullptr, ASMath::mathInit},
    {"Key", nullptr, ASKey::keyInit},
    {"AsBroadcaster", nullptr, broadcasterInit},
    {"flash", nullptr, flash_init},
    {"setInterval", ASGlobal::setInterval, nullptr},
    {"clearInterval", ASGlobal::clearInterval, nullptr},
    {"getVersion", ASGlobal::getVersion, nullptr},
    {"parseFloat", ASNumber::parseFloat, nullptr},
    {"parseInt", ASNumber::parseInt, nullptr},
    {"isNaN", ASNumber::isNaN, nullptr},
    {"getActiveController", ASGlobal::getActiveController, nullptr},
};

} // namespace

void fillGlobalObject(Player* player, ASObject* global)
{
    for (GlobalEntry const& e : kGlobals) {
        ASValue v;
        if (e.native)
            v.setASCppFunction(e.native);
        else
            v.setObject(e.init(player));
        global->builtinMember(e.name, v);
    }
    // The player is used without a test here and must not be null.
    global->builtinMember("$version", ASValue(*player->getConstString("vecta")));
}

void ASGlobal::trace(FunctionCall const& call)
{
    String buffer;
    logMsg("%s\n", call.arg(0).toString(buffer).c_str());
}

void ASGlobal::setInterval(FunctionCall const& call)
{
    ASValue thisValue;
    ASValue function;
    int next;
    // Two call forms are accepted. With (f, 50, a) the function is argument 0 and next is 1; with
    // (obj, "tick", 50, a) the function is looked up by name on the object, which also becomes the
    // this value, and next is 2.
    if (call.arg(0).isFunction()) {
        function = call.arg(0);
        next = 1;
    } else {
        thisValue = call.arg(0);
        if (ASObject* o = call.arg(0).toObject())
            o->getMember(call.arg(1).toString(), &function);
        next = 2;
    }
    // Requires an interval argument after the function; otherwise the result is null. A name that
    // finds no function ends there too.
    if (function.isFunction() && call.nargs > next) {
        double interval = call.arg(next).toNumber();
        // The index next + 1 is the one just after the interval: 2 in the function form, 3 in the
        // method form.
        call.result->setObject(create<ASTimer>(thisValue, function, interval, call, next + 1));
        return;
    }
    *call.result = ASValue::null();
}

void ASGlobal::clearInterval(FunctionCall const& call)
{
    if (call.nargs != 1)
        return;
    // Takes the timer object that setInterval returned; a value of another kind fails the cast and
    // is ignored.
    if (ASTimer* t = castTo<ASTimer>(call.arg(0).toObject()))
        t->clear();
}

void ASGlobal::getVersion(FunctionCall const& call)
{
    call.result->setString(getVectaVersion());
}

void ASGlobal::getActiveController(FunctionCall const& call)
{
    Root* root = rootOf(call);
    call.result->setInt(root ? root->getActiveController() : 0);
}

void ASGlobal::ASSetPropFlags(FunctionCall const& call)
{
    Root* root = rootOf(call);
    int version = root ? root->getMovieVersion() : 0;
    ASObject* obj = call.arg(0).toObject();
    if (!obj) {
        logError("error: assetpropflags for NULL object\n");
        return;
    }
    // Keeps a reference to the object while the arguments are converted and its flags are
    // rewritten.
    smart_ptr<ASObject> keep(obj);
    ASObject* names = call.arg(1).toObject();
    // Only the low three bits count, so 9 acts as 1.
    int set = toInt32Sat(call.arg(2).toNumber()) & 7;
    // With exactly three arguments the clear mask depends on the movie version: 7 for version 5, 0
    // for the rest. Other counts read it from the fourth argument.
    int clear = call.nargs == 3 ? (version == 5 ? 7 : 0) : (toInt32Sat(call.arg(3).toNumber()) & 7);
    // Two empty masks would change nothing, so this case sets bit 1 on the whole object instead
    // and drops the name list.
    if (set == 0 && clear == 0) {
        set = 1;
        names = nullptr;
    }
    auto apply = [&](int i) {
        int flags = obj->getMemberValue(i).getFlags();
        // Clearing comes before setting, so a bit in both masks ends up set. Flags 6 with clear 2
        // and set 1 give (6 & ~2) | 1 = 5.
        obj->setMemberFlags(i, static_cast<std::uint8_t>((flags & ~clear) | set));
    };
    // No list object means that every member of the object gets the masks.
    if (!names) {
        for (int i = 0; i < obj->getMemberCount(); ++i)
            apply(i);
        return;
    }
    for (int n = 0; n < names->getMemberCount(); ++n) {
        ASValue const& name = names->getMemberValue(n);
        if (!name.isString())
            continue;
        for (int i = 0; i < obj->getMemberCount(); ++i) {
            // Names match without regard to letter case, and the search stops at the first hit. A
            // listed name that the object lacks is skipped silently.
            if (String::stricmp(obj->getMemberName(i).c_str(), name.toCStr()) == 0) {
                apply(i);
                break;
            }
        }
    }
}

} // namespace vecta
