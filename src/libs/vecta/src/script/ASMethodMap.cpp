/*
 * Keeps one process-wide table per builtin kind, mapping names to native functions without regard
 * to ASCII case. Registration goes through addEntry, which creates a kind's table on demand;
 * get_builtin fills in the standard entries on first use and turns a hit into a function or
 * property value. addNativeMembers and addNumberMembers bypass the tables and write straight onto
 * an object.
 */
#include "vecta/script/ASMethodMap.h"

#include <memory>

#include "CaseFoldedMap.h"
#include "vecta/script/ASFunction.h"
#include "vecta/script/ASSprite.h"
#include "vecta/script/ASTextField.h"

namespace vecta {
namespace {

struct Entry {
    NativeFunction fn = nullptr;
    bool isProperty = false;
};

struct MethodMaps {
    std::unique_ptr<CaseFoldedMap<Entry>> maps[kBuiltinKindCount];
    bool filled = false;
};

MethodMaps& state()
{
    static MethodMaps s;
    return s;
}

// The kind indexes the array unchecked, so callers must pass it through validKind first.
CaseFoldedMap<Entry>& mapOf(BuiltinObject kind)
{
    auto& slot = state().maps[kind];
    if (!slot)
        slot = std::make_unique<CaseFoldedMap<Entry>>();
    return *slot;
}

bool validKind(BuiltinObject kind)
{
    return kind >= 0 && kind < kBuiltinKindCount;
}

void addEntry(BuiltinObject kind, char const* name, Entry e)
{
    if (!validKind(kind) || !name)
        return;
    auto& map = mapOf(kind);
    auto it = map.find(std::string_view(name));
    // A repeated name replaces the entry, so the last registration wins, though the key keeps its
    // first spelling.
    if (it != map.end())
        it->second = e;
    else
        map.emplace(name, e);
}

} // namespace

void standardMethodMapInit()
{
    if (state().filled)
        return;
    // Set before the fill calls, so a lookup made while they run doesn't start the filling again.
    state().filled = true;
    fillObjectMethods();
    fillNumberMethods();
    fillBooleanMethods();
    fillStringMethods();
    fillFunctionMethods();
    fillArrayMethods();
    ASSprite::fillMethodMap();
    ASTextField::fillMethodMap();
}

void clearStandardMethodMap()
{
    // Entries registered by other callers go too; the next get_builtin runs only the standard fill
    // functions.
    for (auto& m : state().maps)
        m.reset();
    state().filled = false;
    clearStaticStrings();
}

bool isStandardMethodMapFilled()
{
    return state().filled;
}

void addBuiltinMethod(BuiltinObject kind, char const* name, NativeFunction fn)
{
    addEntry(kind, name, Entry{fn, false});
}

void addBuiltinProperty(BuiltinObject kind, char const* name, NativeFunction getter)
{
    addEntry(kind, name, Entry{getter, true});
}

bool get_builtin(BuiltinObject kind, String const& name, ASValue* out)
{
    if (!validKind(kind))
        return false;
    if (!state().filled)
        standardMethodMapInit();
    auto const& slot = state().maps[kind];
    if (!slot || slot->empty())
        return false;
    auto it = slot->find(name);
    if (it == slot->end())
        return false;
    // A null out turns the call into a test for existence.
    if (!out)
        return true;
    ASValue fn;
    fn.setASCppFunction(it->second.fn);
    // Each property hit builds a new ASProperty around the native getter, so two lookups don't
    // share one.
    if (it->second.isProperty) {
        smart_ptr<ASProperty> property(create<ASProperty>(fn, ASValue()));
        ASValue v;
        v.setProperty(property.get_ptr());
        *out = v;
    } else {
        *out = fn;
    }
    return true;
}

int getBuiltinCount(BuiltinObject kind)
{
    // Counting doesn't trigger the fill, so the result can be 0 until the first get_builtin or an
    // explicit init.
    if (!validKind(kind) || !state().maps[kind])
        return 0;
    return static_cast<int>(state().maps[kind]->size());
}

void addNativeMembers(ASObject* object, NativeMember const* table, int count)
{
    for (int i = 0; i < count; ++i) {
        ASValue v;
        v.setASCppFunction(table[i].fn);
        object->builtinMember(table[i].name, v);
    }
}

void addNumberMembers(ASObject* object, NumberMember const* table, int count)
{
    for (int i = 0; i < count; ++i)
        object->builtinMember(table[i].name, ASValue(table[i].value));
}

void registerNativeFunction(char const* name, NativeFunction fn)
{
    addBuiltinMethod(kBuiltinObject, name, fn);
}

} // namespace vecta
