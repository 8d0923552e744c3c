/*
 * Holds one table of native functions per built-in kind, looked up without regard to case, with a
 * bit filter in front that can rule a name out before the table is searched. The tables are filled
 * once, by standardMethodMapInit or by the first get_builtin, and the filters are then rebuilt
 * from the names in them. get_builtin turns an entry into a function value, or into a property
 * whose getter is that function. Clearing empties tables and filters, so the next look-up fills
 * them again.
 */
#include "vecta/script/object/ASMethodMap.h"

#include <memory>

#include "CaseFoldedMap.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/clip/ASSprite.h"
#include "vecta/script/clip/ASTextField.h"

namespace vecta {
namespace detail {
std::uint64_t builtinAbsent[kBuiltinKindCount][kBuiltinFilterWords] = {};
} // namespace detail

namespace {

struct Entry {
    NativeFunction fn = nullptr;
    bool isProperty = false;
};

struct MethodMaps {
    std::unique_ptr<CaseFoldedMap<Entry>> maps[kBuiltinKindCount];
    bool filled = false;
};

// At namespace scope: the look-up on every member read pays no guard for a local static.
MethodMaps s_state;

MethodMaps& state()
{
    return s_state;
}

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

constexpr std::uint64_t kAllSet = ~std::uint64_t{0};

void markPresent(BuiltinObject kind, std::string_view name)
{
    // The low 12 bits of the hash pick one of 4096 bits: 200 gives word 3, bit 8. Names can share
    // a bit, so a cleared bit only means the name may exist and the map decides.
    unsigned bit = static_cast<unsigned>(CaseFoldedHash{}(name)) & 4095u;
    detail::builtinAbsent[kind][bit >> 6] &= ~(std::uint64_t{1} << (bit & 63u));
}

void addEntry(BuiltinObject kind, char const* name, Entry e)
{
    if (!validKind(kind) || !name)
        return;
    auto& map = mapOf(kind);
    // Names added before the fill need no mark here, because rebuildFilters takes them from the
    // maps.
    if (state().filled)
        markPresent(kind, std::string_view(name));
    // Adding a name again, in whatever case, replaces the earlier entry.
    auto it = map.find(std::string_view(name));
    if (it != map.end())
        it->second = e;
    else
        map.emplace(name, e);
}

void fillFilters(std::uint64_t word)
{
    for (auto& words : detail::builtinAbsent) {
        for (std::uint64_t& w : words)
            w = word;
    }
}

// The filters again from the maps' names (natives may have been added before the fill).
void rebuildFilters()
{
    fillFilters(kAllSet);
    for (int kind = 0; kind < kBuiltinKindCount; ++kind) {
        if (!state().maps[kind])
            continue;
        for (auto const& entry : *state().maps[kind])
            markPresent(static_cast<BuiltinObject>(kind), entry.first);
    }
}

} // namespace

void standardMethodMapInit()
{
    if (state().filled)
        return;
    // Set before the fill functions run, so that a get_builtin made by one of them does not start
    // the fill again.
    state().filled = true;
    fillObjectMethods();
    fillNumberMethods();
    fillBooleanMethods();
    fillStringMethods();
    fillFunctionMethods();
    fillArrayMethods();
    ASSprite::fillMethodMap();
    ASTextField::fillMethodMap();
    rebuildFilters();
}

void clearStandardMethodMap()
{
    for (auto& m : state().maps)
        m.reset();
    // All-zero words mark no name as absent, so nothing is ruled out until the next fill.
    fillFilters(0);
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
    if (!mayBeBuiltin(kind, name))
        return false;
    auto const& slot = state().maps[kind];
    if (!slot || slot->empty())
        return false;
    auto it = slot->find(name);
    if (it == slot->end())
        return false;
    // A null out asks only whether the name exists.
    if (!out)
        return true;
    // Each look-up makes a new function object, which is why isInstanceOf compares native
    // functions by callback and not by address.
    ASValue fn;
    fn.setASCppFunction(it->second.fn);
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
    // Counting does not trigger the fill, so before it only names added by hand are counted.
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
    // Entries of this kind answer in ASObject::getMember before the object's own members.
    addBuiltinMethod(kBuiltinObject, name, fn);
}

} // namespace vecta
