/*
 * Checks a script call's arguments against a signature and converts them for the native. The
 * constructor does the checking once; a native then tests the object and reads its arguments by
 * position. The object keeps a reference to the call, so it must not outlive it.
 */
#include "Natives/NativeArgs.h"

#include <climits>
#include <cmath>

#include "vecta/core/CastTo.h"
#include "vecta/core/Log.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASObject.h"

NativeArgs::NativeArgs(vecta::FunctionCall const& call, char const* signature)
    : m_call(call), m_name(call.name ? call.name : "native")
{
    int required = 0;
    int total = 0;
    bool optional = false;
    for (char const* p = signature; *p; ++p) {
        if (*p == '|') {
            optional = true;
            continue;
        }
        // Arguments beyond the last letter escape this kind test and are caught by the count test
        // below. Returning here keeps a refusal to one logged line.
        if (total < call.nargs && !Matches(*p, call.arg(total))) {
            vecta::logError("%s: argument %d has the wrong kind\n", m_name, total);
            m_ok = false;
            return;
        }
        ++total;
        if (!optional)
            ++required;
    }
    // A signature of n takes exactly 1 argument, and |ooooo takes 0 to 5.
    if (call.nargs < required || call.nargs > total) {
        vecta::logError("%s: called with %d arguments, takes %d to %d\n", m_name, call.nargs, required, total);
        m_ok = false;
    }
}

bool NativeArgs::Matches(char letter, vecta::ASValue const& value)
{
    switch (letter) {
    case 'n':
        return value.isNumberKind();
    case 'b':
        return value.isBool() || value.isNumberKind();
    case 's':
        return value.isString();
    case 'o':
        return value.isObject() || value.isUndefined();
    default:
        return true;
    }
}

double NativeArgs::Number(int k) const
{
    return m_call.arg(k).toNumber();
}

int NativeArgs::Int(int k) const
{
    double d = Number(k);
    // NaN fails both comparisons below, so it is caught first. The limits come before the cast
    // because converting a double outside the int range is undefined; 1e10 gives INT_MAX.
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

bool NativeArgs::Bool(int k) const
{
    return m_call.arg(k).toBool();
}

std::string NativeArgs::Text(int k) const
{
    vecta::ASValue const& v = m_call.arg(k);
    // Numbers are not turned into text: 5 gives an empty string.
    return v.isString() ? std::string(v.toCStr()) : std::string();
}

vecta::ASObject* NativeArgs::Object(int k) const
{
    vecta::ASValue const& v = m_call.arg(k);
    return v.isObject() ? vecta::castTo<vecta::ASObject>(v.toObject()) : nullptr;
}

// Tests the value after Int has truncated it, so 1.9 passes for 0..1. When high is below low,
// every index is refused.
bool NativeArgs::InRange(int k, int low, int high) const
{
    int i = Int(k);
    if (i >= low && i <= high)
        return true;
    vecta::logError("%s: index %d out of range %d..%d\n", m_name, i, low, high);
    return false;
}

// Only logs. The native has to return by itself, and the object's own test is unchanged.
void NativeArgs::Refuse(char const* why) const
{
    vecta::logError("%s: %s\n", m_name, why);
}

vecta::ASObject* NativeArgs::NewObject() const
{
    return vecta::create<vecta::ASObject>(m_call.env->getPlayer());
}

void NativeArgs::Put(vecta::ASObject* array, int i, vecta::ASValue const& value)
{
    if (array)
        array->setMemberAt(i, value);
}
