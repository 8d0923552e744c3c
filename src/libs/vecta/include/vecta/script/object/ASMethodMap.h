#pragma once
// The methods of the built-in types (watch of every object, toString of numbers, push of
// arrays, gotoAndPlay of clips ...) are not members of each object: one process-wide map per
// built-in kind names them, and each kind's member lookup consults its map. Map 0, consulted by
// every object's lookup before its own members, also carries the natives the game registers,
// which is how scripts reach them by their bare name.
//
// Entries hold the native callback, not a function object: a lookup hands out a fresh
// player-less function value, so the maps own nothing of the player's allocator and may live
// across its opening and closing. Names compare without regard to ASCII case; an entry keeps
// the case of its first form.
//
// A class plugs its methods in with a filler that standardMethodMapInit calls once per start.
#include <cstdint>

#include "vecta/script/object/ASValue.h"

namespace vecta {

enum BuiltinObject : int {
    kBuiltinObject = 0,
    kBuiltinSprite = 1,
    kBuiltinNumber = 2,
    kBuiltinBoolean = 3,
    kBuiltinString = 4,
    kBuiltinFunction = 5,
    kBuiltinTextField = 6,
    kBuiltinArray = 7,
    kBuiltinKindCount = 8,
};

using NativeFunction = void (*)(FunctionCall const&);

// A name and its native, for tables of methods.
struct NativeMember {
    char const* name;
    NativeFunction fn;
};
// A name and its number, for tables of constants.
struct NumberMember {
    char const* name;
    double value;
};

namespace detail {
// One bit per folded name hash modulo 4096 for each kind, set when no name of that kind's map
// has it; all clear (anything may be present) while the maps are not filled, so the first
// look-up fills them.
constexpr int kBuiltinFilterWords = 64;
extern std::uint64_t builtinAbsent[kBuiltinKindCount][kBuiltinFilterWords];
} // namespace detail

// False when no built-in of that kind has the name: the check every member read starts with.
inline bool mayBeBuiltin(BuiltinObject kind, String const& name)
{
    unsigned bit = static_cast<unsigned>(name.getHash()) & 4095u;
    return (detail::builtinAbsent[kind][bit >> 6] >> (bit & 63u) & 1u) == 0;
}

// Fills the maps of every kind (once; later calls do nothing until clearStandardMethodMap).
// The library start calls it; a lookup before that fills them too.
void standardMethodMapInit();
// Frees every map, registered natives included, and the process-wide permanent strings.
void clearStandardMethodMap();
bool isStandardMethodMapFilled();

// Adds or replaces a method; a replaced entry keeps the case of its first name.
void addBuiltinMethod(BuiltinObject kind, char const* name, NativeFunction fn);
// A read-only property whose getter is the native ("length").
void addBuiltinProperty(BuiltinObject kind, char const* name, NativeFunction getter);
template <int N>
void addBuiltinMethods(BuiltinObject kind, NativeMember const (&table)[N])
{
    for (NativeMember const& m : table)
        addBuiltinMethod(kind, m.name, m.fn);
}
// Stores each native as a function member of the object, not enumerated (class objects and
// per-object methods).
void addNativeMembers(ASObject* object, NativeMember const* table, int count);
template <int N>
void addNativeMembers(ASObject* object, NativeMember const (&table)[N])
{
    addNativeMembers(object, table, N);
}
// Stores each number as a member of the object, not enumerated.
void addNumberMembers(ASObject* object, NumberMember const* table, int count);
template <int N>
void addNumberMembers(ASObject* object, NumberMember const (&table)[N])
{
    addNumberMembers(object, table, N);
}
// The entry of that name as a function value (or property value without target).
bool get_builtin(BuiltinObject kind, String const& name, ASValue* out);
int getBuiltinCount(BuiltinObject kind);

// A game native reached from every script by its bare name.
void registerNativeFunction(char const* name, NativeFunction fn);

// The fillers of the built-in kinds this library knows; the start calls them in kind order.
void fillObjectMethods();
void fillNumberMethods();
void fillBooleanMethods();
void fillStringMethods();
void fillFunctionMethods();
void fillArrayMethods();

} // namespace vecta
