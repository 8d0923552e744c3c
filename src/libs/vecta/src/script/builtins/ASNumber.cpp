/*
 * Implements number and boolean conversion, their toString methods and the free functions isNaN,
 * parseFloat and parseInt. The methods work on primitive values, so they read call.thisValue
 * instead of an object pointer, and are registered per built-in type by the two fill functions.
 * Text parsing is left to ASStringMethods::toNumber, and text that fails to parse gives NaN.
 */
#include "vecta/script/builtins/ASNumber.h"

#include <cmath>
#include <cstdint>

#include "vecta/core/Log.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/builtins/ASStringMethods.h"

namespace vecta {

void fillNumberMethods()
{
    addBuiltinMethod(kBuiltinNumber, "toString", ASNumber::toString);
    addBuiltinMethod(kBuiltinNumber, "valueOf", ASNumber::valueOf);
}

void fillBooleanMethods()
{
    addBuiltinMethod(kBuiltinBoolean, "toString", ASBoolean::toString);
    addBuiltinMethod(kBuiltinBoolean, "valueOf", ASBoolean::valueOf);
}

void ASBoolean::ctor(FunctionCall const& call)
{
    // Needs exactly one argument; other counts give false.
    call.result->setBool(call.nargs == 1 && call.arg(0).toBool());
}

void ASBoolean::toString(FunctionCall const& call)
{
    call.result->setString(call.thisValue.toBool() ? "true" : "false");
}

void ASBoolean::valueOf(FunctionCall const&) {}

void ASNumber::ctor(FunctionCall const& call)
{
    call.result->setDouble(call.nargs == 1 ? call.arg(0).toNumber() : 0.0);
}

// Writes digits from the end of the buffer backwards, since division yields the lowest digit
// first. 255 in radix 16 gives "FF" and -5 in radix 2 gives "-101". The radix must be 2 to 36,
// which toString checks.
void ASNumber::formatRadix(std::int32_t v, int radix, String& out)
{
    // The usual digit order: the table once shipped with W misplaced after Z.
    static char const kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The longest text is -2147483648 in radix 2: 32 digits, a sign and the terminator, 34
    // characters in total.
    char buffer[40];
    int pos = sizeof buffer;
    buffer[--pos] = 0;
    // The magnitude in 64 bits, so the most negative value has one too.
    std::int64_t m = v < 0 ? -static_cast<std::int64_t>(v) : v;
    // The body runs at least once, so zero gives "0" and not an empty string.
    do {
        buffer[--pos] = kDigits[m % radix];
        m /= radix;
    } while (m > 0);
    if (v < 0)
        buffer[--pos] = '-';
    out = buffer + pos;
}

void ASNumber::toString(FunctionCall const& call)
{
    double n = call.thisValue.toNumber();
    String text;
    if (call.nargs < 1) {
        formatNumber(n, text);
    } else {
        int radix = toInt32Sat(call.arg(0).toNumber());
        // A radix outside the range leaves the text empty. Inside it, the number is first cut to a
        // 32-bit integer, so 10.7 in radix 2 gives "1010".
        if (radix >= 2 && radix <= 36)
            formatRadix(toInt32Sat(n), radix, text);
    }
    call.result->setString(text);
}

void ASNumber::valueOf(FunctionCall const&) {}

void ASNumber::isNaN(FunctionCall const& call)
{
    // A call without exactly one argument counts as not a number.
    call.result->setBool(call.nargs != 1 || std::isnan(call.arg(0).toNumber()));
}

void ASNumber::parseFloat(FunctionCall const& call)
{
    double d = std::nan("");
    if (call.nargs == 1 && call.arg(0).isString()) {
        double parsed = 0;
        if (ASStringMethods::toNumber(&parsed, call.arg(0).toCStr()))
            d = parsed;
    }
    call.result->setDouble(d);
}

void ASNumber::parseInt(FunctionCall const& call)
{
    if (call.nargs == 2)
        logError("parseInt: radix is not yet supported\n");
    double d = std::nan("");
    if (call.nargs >= 1 && call.arg(0).isString()) {
        // The int type selects the whole-number parser, so "12" gives 12 but "12.5" is refused and
        // gives NaN.
        int parsed = 0;
        if (ASStringMethods::toNumber(&parsed, call.arg(0).toCStr()))
            d = parsed;
    }
    call.result->setDouble(d);
}

} // namespace vecta
