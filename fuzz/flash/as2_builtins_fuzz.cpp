// Scripts that call the built-ins with arbitrary arguments: each input step names a method of
// the built-in classes or a global function, a receiver among four variables, and arguments
// drawn from the variables, numbers, texts and two script functions (a compare function that
// answers at random and changes the array being sorted, and a timer callback). The script runs
// on a playing movie's root, which then advances with timers and key events, and is collected.
// Nothing may fault, read out of bounds or hang.
#include <cstdint>
#include <string>
#include <vector>

#include "ByteCursor.h"
#include "ScriptFuzz.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/display/SpriteInstance.h"

using namespace vecta;
using swfwriter::As2Assembler;
using swfwriter::PushItem;

namespace {

char const* const kMethods[] = {
    "push", "pop", "shift", "unshift", "reverse", "concat", "join", "slice", "splice", "sort", "toString",
    "charAt", "charCodeAt", "indexOf", "lastIndexOf", "substr", "substring", "split", "toLowerCase",
    "toUpperCase", "fromCharCode", "valueOf", "addProperty", "watch", "unwatch", "hasOwnProperty",
    "registerClass", "abs", "floor", "round", "min", "max", "random", "pow", "atan2", "sqrt", "getTime",
    "getFullYear", "getDay", "isDown", "getAscii", "getCode", "addListener", "removeListener",
    "broadcastMessage", "call",
};
char const* const kGlobals[] = {
    "setInterval", "clearInterval", "ASSetPropFlags", "parseInt", "parseFloat", "isNaN", "Number", "String",
    "Boolean", "Array", "Object", "Date", "trace", "getVersion", "getActiveController",
};
char const* const kReceivers[] = {"v0", "v1", "v2", "v3", "Math", "Key", "Array", "_global"};
char const* const kTexts[] = {"", ",", "a,b,,c", "h\xC3\xA9llo", "007", "length", "v0", "tick", "onKeyDown",
                              "\xF0\x9F\x98\x80x", "-1", "1e309", "watch"};

void pushArg(As2Assembler& a, fuzzsupport::ByteCursor& r)
{
    uint8_t kind = r.next();
    uint8_t v = r.next();
    switch (kind % 6) {
    case 0:
        a.pushString(kReceivers[v % 4]).op(As2Assembler::kGetVariable);
        break;
    case 1:
        a.pushInt(static_cast<int8_t>(v));
        break;
    case 2:
        a.pushString(kTexts[v % (sizeof kTexts / sizeof kTexts[0])]);
        break;
    case 3:
        a.pushString(v & 1 ? "tick" : "cmp").op(As2Assembler::kGetVariable);
        break;
    case 4:
        a.pushNumber(v & 1 ? 1e12 : -0.5);
        break;
    default:
        if (v & 1)
            a.pushUndefined();
        else
            a.pushNull();
        break;
    }
}

As2Assembler program(uint8_t const* data, size_t size)
{
    As2Assembler a;
    using A = As2Assembler;
    // v0 = [3, "b", 1, "A"]; v1 = "h\xC3\xA9llo,w"; v2 = 12.5; v3 = {}
    a.pushString("v0").push({PushItem::string("A"), PushItem::int32(1), PushItem::string("b"), PushItem::int32(3),
                             PushItem::int32(4)});
    a.op(A::kInitArray).op(A::kSetVariable);
    a.pushString("v1").pushString("h\xC3\xA9llo,w").op(A::kSetVariable);
    a.pushString("v2").pushNumber(12.5).op(A::kSetVariable);
    a.pushString("v3").pushInt(0).op(A::kInitObject).op(A::kSetVariable);
    // cmp(a, b): v0.pop(); v0.push(a); return random(3) - 1
    a.defineFunction("cmp", {"a", "b"});
    a.pushInt(0).pushString("v0").op(A::kGetVariable).pushString("pop").op(A::kCallMethod).op(A::kPop);
    a.pushString("a").op(A::kGetVariable).pushInt(1).pushString("v0").op(A::kGetVariable).pushString("push");
    a.op(A::kCallMethod).op(A::kPop);
    a.pushInt(3).op(A::kRandomNumber).pushInt(1).op(A::kSubtract).op(A::kReturn);
    a.endFunction();
    // tick(x): v2 = v2 + 1
    a.defineFunction("tick", {"x"});
    a.pushString("v2").pushString("v2").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    a.endFunction();
    fuzzsupport::ByteCursor r{data, size};
    for (int step = 0; step < 64 && r.more(); ++step) {
        uint8_t what = r.next();
        uint8_t receiver = r.next();
        int nargs = r.next() % 4;
        int store = r.next() % 4;
        a.pushString(kReceivers[store]);
        // Arguments are pushed last first; the order does not matter to the fuzzer.
        for (int i = 0; i < nargs; ++i)
            pushArg(a, r);
        a.pushInt(nargs);
        if (what & 0x80) {
            a.pushString(kGlobals[(what & 0x7F) % (sizeof kGlobals / sizeof kGlobals[0])]).op(A::kCallFunction);
        } else {
            a.pushString(kReceivers[receiver % (sizeof kReceivers / sizeof kReceivers[0])]).op(A::kGetVariable);
            a.pushString(kMethods[what % (sizeof kMethods / sizeof kMethods[0])]).op(A::kCallMethod);
        }
        a.op(A::kSetVariable);
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    swfwriter::MovieHeader h;
    h.frameCount = 1;
    swfwriter::Bytes movie = swfwriter::movie(h, swfwriter::concat({swfwriter::showFrame(), swfwriter::endTag()}), false);
    playScriptMovie(movie, 20000, [&](Root* root) {
        if (SpriteInstance* clip = root->getRootClip()) {
            swfwriter::Bytes code = program(data, size).finish();
            smart_ptr<ActionBuffer> buffer(create<ActionBuffer>());
            buffer->setBytes(code.data(), static_cast<int>(code.size()));
            buffer->execute(clip->getEnvironment());
        }
        for (int step = 0; step < 4; ++step) {
            root->notifyKeyEvent(size > 0 ? data[step % size] : 65, step % 2 == 0);
            root->advance(0.05f, false);
        }
    });
    return 0;
}
