/*
 * Builds the script math object: a plain object carrying numeric constants and native functions.
 * Each native converts its arguments to doubles, applies a C++ math function or a comparison, and
 * stores a double result; the receiver is not looked at. Random numbers come from a replaceable
 * source that is shared by the whole process, with the library generator as the fallback.
 */
#include "vecta/script/builtins/ASMath.h"

#include <cmath>

#include "vecta/core/Random.h"
#include "vecta/script/object/ASMethodMap.h"

namespace vecta {
namespace {

ASMath::RandomSource s_randomSource = nullptr;

double num(FunctionCall const& call, int i)
{
    return call.arg(i).toNumber();
}

// Turns a plain function of one double into a native at compile time, so the table needs no
// hand-written native per function.
template <double (*F)(double)>
void unary(FunctionCall const& call)
{
    call.result->setDouble(F(num(call, 0)));
}

// The std functions are overloaded; these wrappers each have a single signature that can serve as
// a template argument.
double fabsOf(double x) { return std::fabs(x); }
double acosOf(double x) { return std::acos(x); }
double asinOf(double x) { return std::asin(x); }
double atanOf(double x) { return std::atan(x); }
double ceilOf(double x) { return std::ceil(x); }
double cosOf(double x) { return std::cos(x); }
double expOf(double x) { return std::exp(x); }
double floorOf(double x) { return std::floor(x); }
double logOf(double x) { return std::log(x); }
double sinOf(double x) { return std::sin(x); }
double sqrtOf(double x) { return std::sqrt(x); }
double tanOf(double x) { return std::tan(x); }
// Halves go upward: -2.5 gives -2.
double roundOf(double x) { return std::floor(x + 0.5); }

void mathRandom(FunctionCall const& call)
{
    std::uint32_t r = s_randomSource ? s_randomSource() : random::nextRandom();
    // Dividing by the largest 32-bit value maps 0 to 0.0 and 4294967295 to 1.0, both ends
    // included.
    call.result->setDouble(static_cast<double>(r) / 4294967295.0);
}

void mathAtan2(FunctionCall const& call)
{
    // The vertical part comes first: (1, 0) gives pi / 2.
    call.result->setDouble(std::atan2(num(call, 0), num(call, 1)));
}

void mathPow(FunctionCall const& call)
{
    call.result->setDouble(std::pow(num(call, 0), num(call, 1)));
}

// Plain comparisons: with a NaN the second argument wins.
void mathMax(FunctionCall const& call)
{
    double a = num(call, 0), b = num(call, 1);
    call.result->setDouble(a > b ? a : b);
}

// Follows the NaN rule of mathMax: (NaN, 3) gives 3, while (3, NaN) gives NaN.
void mathMin(FunctionCall const& call)
{
    double a = num(call, 0), b = num(call, 1);
    call.result->setDouble(a < b ? a : b);
}

} // namespace

void ASMath::setRandomSource(RandomSource source)
{
    // Passing null goes back to the library generator.
    s_randomSource = source;
}

ASObject* ASMath::mathInit(Player* player)
{
    ASObject* m = create<ASObject>(player);
    static NumberMember const kConstants[] = {
        {"e", 2.718281828459045},       {"ln2", 0.6931471805599453},    {"log2e", 1.4426950408889634},
        {"ln10", 2.302585092994046},    {"log10e", 0.4342944819032518}, {"pi", 3.141592653589793},
        {"sqrt1_2", 0.7071067811865476}, {"sqrt2", 1.4142135623730951},
    };
    addNumberMembers(m, kConstants);
    static NativeMember const kFunctions[] = {
        {"abs", unary<fabsOf>},   {"acos", unary<acosOf>},   {"asin", unary<asinOf>}, {"atan", unary<atanOf>},
        {"ceil", unary<ceilOf>},  {"cos", unary<cosOf>},     {"exp", unary<expOf>},   {"floor", unary<floorOf>},
        {"log", unary<logOf>},    {"random", mathRandom},    {"round", unary<roundOf>}, {"sin", unary<sinOf>},
        {"sqrt", unary<sqrtOf>},  {"tan", unary<tanOf>},     {"atan2", mathAtan2},    {"max", mathMax},
        {"min", mathMin},         {"pow", mathPow},
    };
    addNativeMembers(m, kFunctions);
    return m;
}

} // namespace vecta
