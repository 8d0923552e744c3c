/*
 * Implements the script array: values in mElements, reached by decimal member names or by integer
 * index, and limited to kMaxLength. The static script methods cast the call's this object to
 * ASArray, do nothing when it is another type, and put their answer in call.result. Of these,
 * concat, slice and splice fill a fresh array, while the others work on the array itself. For
 * garbage collection the array passes marking and clearing on to its elements.
 */
#include "vecta/script/builtins/ASArray.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vecta/core/Log.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

// A whole decimal index ("0", "12"; the empty name is 0), else -1. Long digit runs stop at
// the cap.
int indexOf(String const& name)
{
    // "12" gives 12 and "007" gives 7, while "-1" and "1a" give -1.
    char const* s = name.c_str();
    long long v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return -1;
        v = v * 10 + (*s - '0');
        // Stopping here keeps v from overflowing, and characters after this point are not looked
        // at. The cap is itself an index that setMemberAt refuses.
        if (v > ASArray::kMaxLength)
            return ASArray::kMaxLength;
    }
    return static_cast<int>(v);
}

} // namespace

ASArray::ASArray(Player* player) : ASObject(player)
{
    ASValue c;
    c.setASCppFunction(ctor);
    setCtor(c);
}

ASArray::~ASArray()
{
    for (int i = 0; i < mElements.size(); ++i)
        releaseLater(mElements[i]);
}

// The text lives in mText, so the pointer holds until the next call or the end of the array.
char const* ASArray::toString()
{
    joinTo(",", mText);
    return mText.c_str();
}

void ASArray::joinTo(char const* separator, String& result) const
{
    // An array met again inside its own text (it holds itself, directly or not), or nested
    // too deep, gives the empty text instead of recursing without end.
    static int s_depth = 0;
    // mJoining belongs to this array and catches a cycle; s_depth is shared by all arrays and
    // counts how deeply joins are nested.
    if (mJoining || s_depth >= kMaxJoinDepth) {
        result = "";
        return;
    }
    mJoining = true;
    ++s_depth;
    std::string out;
    String buffer;
    // The length is tested before an element is added, so the last one may overshoot the limit;
    // the excess is cut after the loop.
    for (int i = 0; i < mElements.size() && out.size() < static_cast<std::size_t>(kMaxTextLength); ++i) {
        if (i)
            out += separator;
        // An undefined element adds no text but keeps its separator: 1, undefined, 3 joins as
        // "1,,3".
        if (!mElements[i].isUndefined())
            out += mElements[i].toString(buffer).c_str();
    }
    if (out.size() > static_cast<std::size_t>(kMaxTextLength))
        out.resize(static_cast<std::size_t>(kMaxTextLength));
    --s_depth;
    mJoining = false;
    result = out.c_str();
}

// Built-in methods and properties come first, then elements, then ordinary members.
bool ASArray::getOwnMember(String const& name, ASValue* out)
{
    if (get_builtin(kBuiltinArray, name, out))
        return true;
    // An index name is settled here even when it is out of range, so it does not fall through to
    // the ordinary members.
    int index = indexOf(name);
    if (index >= 0)
        return getMemberAt(index, out);
    return ASObject::getOwnMember(name, out);
}

bool ASArray::setMember(String const& name, ASValue const& value)
{
    int index = indexOf(name);
    if (index >= 0)
        return setMemberAt(index, value);
    return ASObject::setMember(name, value);
}

bool ASArray::getMemberAt(int index, ASValue* out)
{
    if (index < 0 || index >= mElements.size())
        return false;
    *out = mElements[index];
    return true;
}

// Writing past the end grows the array: index 5 in an array of two gives six elements, with 2 to 4
// left at their default. The highest index accepted is kMaxLength - 1.
bool ASArray::setMemberAt(int index, ASValue const& value)
{
    if (index < 0)
        return false;
    if (index >= kMaxLength) {
        logError("error: array index %d is beyond the limit of %d\n", index, kMaxLength);
        return false;
    }
    if (index >= mElements.size())
        mElements.resize(index + 1);
    mElements[index] = value;
    return true;
}

// A value pushed onto a full array is dropped without a message.
void ASArray::push(ASValue const& v)
{
    if (mElements.size() < kMaxLength)
        mElements.push_back(v);
}

// An empty array gives a default value and stays empty.
void ASArray::pop(ASValue* out)
{
    if (mElements.empty()) {
        *out = ASValue();
        return;
    }
    *out = mElements[mElements.size() - 1];
    mElements.resize(mElements.size() - 1);
}

// Element indices are pushed as integers after whatever the base class enumerates.
void ASArray::enumerate(ASEnvironment* env)
{
    ASObject::enumerate(env);
    for (int i = 0; i < mElements.size(); ++i)
        env->push(ASValue(i));
}

// Passes the current mark to the elements; without it, objects held by nothing but this array
// would look stale to the sweep.
void ASArray::markReferences()
{
    ASObject::markReferences();
    int mark = currentMark();
    for (int i = 0; i < mElements.size(); ++i)
        markValue(mElements[i], mark);
}

void ASArray::clearRefs(int mark)
{
    ASObject::clearRefs(mark);
    for (int i = 0; i < mElements.size(); ++i)
        clearValue(mElements[i], mark);
}

} // namespace vecta

// ---- script methods ---------------------------------------------------------------------------

namespace vecta {
namespace {

ASArray* thisArray(FunctionCall const& call)
{
    return castTo<ASArray>(call.thisPtr);
}

int intArg(FunctionCall const& call, int i)
{
    return toInt32Sat(call.arg(i).toNumber());
}

// The new array is stored in call.result before it is filled, which overwrites an earlier result.
ASArray* newArray(FunctionCall const& call)
{
    ASArray* a = create<ASArray>(call.env ? call.env->getPlayer() : nullptr);
    call.result->setObject(a);
    return a;
}

// start (and end) of slice and splice: negative counts from the end, then clamped into 0..n.
long long fromEnd(long long v, int n)
{
    return v < 0 ? v + n : v;
}

long long clampIndex(long long v, int n)
{
    return v < 0 ? 0 : (v > n ? n : v);
}

// Whether a goes before b for the standard comparison.
bool standardLess(ASValue const& a, ASValue const& b, int options)
{
    bool less;
    // Numeric order ignores the case option. A NaN is less than nothing and nothing is less than
    // it, so it ties with any value.
    if (options & ASArray::kNumeric) {
        double x = a.toNumber();
        double y = b.toNumber();
        less = (options & ASArray::kDescending) ? y < x : x < y;
        return less;
    }
    String ba, bb;
    char const* sa = a.isUndefined() ? "" : a.toString(ba).c_str();
    char const* sb = b.isUndefined() ? "" : b.toString(bb).c_str();
    int c = 0;
    if (options & ASArray::kCaseInsensitive)
        c = String::stricmp(sa, sb);
    // Also decides between texts that differ in case alone, so "A" goes before "a" in ascending
    // order even when case is ignored.
    if (c == 0)
        c = std::strcmp(sa, sb);
    return (options & ASArray::kDescending) ? c > 0 : c < 0;
}

} // namespace

void fillArrayMethods()
{
    static NativeMember const kMethods[] = {
        {"toString", ASArray::toStringMethod}, {"push", ASArray::pushMethod}, {"pop", ASArray::popMethod},
        {"concat", ASArray::concat},           {"join", ASArray::join},       {"reverse", ASArray::reverse},
        {"sort", ASArray::sortMethod},         {"shift", ASArray::shift},     {"unshift", ASArray::unshift},
        {"slice", ASArray::slice},             {"splice", ASArray::splice},
    };
    addBuiltinMethods(kBuiltinArray, kMethods);
    addBuiltinProperty(kBuiltinArray, "length", ASArray::length);
}

// Sorts a copy and writes it back at the end. A compare function takes the place of the standard
// order, and options is then not consulted.
void ASArray::sort(int options, ASValue const* compare, ASEnvironment* env)
{
    if (mElements.size() < 2)
        return;
    // The copy is what is sorted: the compare function may change the array itself.
    std::vector<ASValue> items(static_cast<std::size_t>(mElements.size()));
    for (int i = 0; i < mElements.size(); ++i)
        items[static_cast<std::size_t>(i)] = mElements[i];
    // Gives the compare function a stack to run on when the caller has no environment.
    ASEnvironment scratch(getPlayer());
    if (!env)
        env = &scratch;
    auto less = [&](ASValue const& a, ASValue const& b) {
        if (!compare)
            return standardLess(a, b, options);
        // Arguments go on the stack last first, so a is on top at index size + 1. The saved size
        // removes both after the call, whatever the function left there. A negative answer puts a
        // before b.
        int size = env->getStackSize();
        env->push(b);
        env->push(a);
        ASValue r = call_method(*compare, env, *compare, 2, size + 1, "???");
        env->setStackSize(size);
        return r.toNumber() < 0;
    };
    // Bottom-up merge sort: every read and write is within the two buffers whatever the
    // comparison answers.
    std::size_t n = items.size();
    std::vector<ASValue> work(n);
    // Runs of width 1, 2, 4 and so on are merged in pairs. With five items and width 4, the runs
    // are 0 to 3 and the single item 4.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = lo + width < n ? lo + width : n;
            std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            std::size_t i = lo, j = mid, k = lo;
            // The right item is taken only if it is strictly less, so items that compare equal
            // keep their order.
            while (i < mid && j < hi)
                work[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                work[k++] = items[i++];
            while (j < hi)
                work[k++] = items[j++];
        }
        // The merged runs become the input of the next pass, so the result ends up in items.
        items.swap(work);
    }
    // The compare function may have resized the array. Its length is put back to n and the sorted
    // copy overwrites what was changed.
    mElements.resize(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        mElements[static_cast<int>(i)] = items[i];
}

// A single number is a length and anything else is a list of elements: 5 gives five default
// elements, while "5" or the pair 1, 2 gives arrays holding those values.
void ASArray::ctor(FunctionCall const& call)
{
    ASArray* a = newArray(call);
    if (call.nargs == 1 && call.arg(0).isNumber()) {
        double count = call.arg(0).getNumber();
        int n = toInt32Sat(count);
        if (n > kMaxLength) {
            logError("error: an array of %.0f elements is beyond the limit of %d\n", count, kMaxLength);
            n = kMaxLength;
        }
        // Zero or a negative count leaves the array empty.
        if (n > 0)
            a->mElements.resize(n);
        return;
    }
    for (int i = 0; i < call.nargs; ++i)
        a->push(call.arg(i));
}

// The sort flags are attached to the constructor function, so scripts read them as its members.
ASObject* ASArray::arrayInit(Player* player)
{
    ASObject* c = create<ASCppFunction>(player, ctor);
    c->builtinMember("CASEINSENSITIVE", ASValue(kCaseInsensitive));
    c->builtinMember("DESCENDING", ASValue(kDescending));
    c->builtinMember("UNIQUESORT", ASValue(kUniqueSort));
    c->builtinMember("RETURNINDEXEDARRAY", ASValue(kReturnIndexedArray));
    c->builtinMember("NUMERIC", ASValue(kNumeric));
    return c;
}

void ASArray::toStringMethod(FunctionCall const& call)
{
    if (ASArray* a = thisArray(call))
        call.result->setString(a->toString());
}

void ASArray::pushMethod(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    if (!a)
        return;
    for (int i = 0; i < call.nargs; ++i)
        a->push(call.arg(i));
    call.result->setInt(a->size());
}

void ASArray::popMethod(FunctionCall const& call)
{
    if (ASArray* a = thisArray(call))
        a->pop(call.result);
}

void ASArray::concat(FunctionCall const& call)
{
    ASArray* self = thisArray(call);
    if (!self)
        return;
    smart_ptr<ASObject> keep(self);
    ASArray* a = newArray(call);
    for (int i = 0; i < self->size(); ++i)
        a->push(self->at(i));
    for (int i = 0; i < call.nargs; ++i) {
        ASArray* other = castTo<ASArray>(call.arg(i).toObject());
        if (!other)
            continue;
        // A copy of the count: other may be this array or the new one's source.
        int n = other->size();
        // The fixed count keeps growth from extending the loop, and the second test covers an
        // array that has become shorter.
        for (int j = 0; j < n && j < other->size(); ++j)
            a->push(other->at(j));
    }
}

void ASArray::join(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    if (!a)
        return;
    String separator(",");
    if (call.nargs >= 1) {
        String buffer;
        separator = call.arg(0).toString(buffer);
    }
    String out;
    a->joinTo(separator.c_str(), out);
    call.result->setString(out);
}

void ASArray::reverse(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    if (!a)
        return;
    for (int i = 0, j = a->size() - 1; i < j; ++i, --j) {
        ASValue t = a->mElements[i];
        a->mElements[i] = a->mElements[j];
        a->mElements[j] = t;
    }
}

void ASArray::sortMethod(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    if (!a)
        return;
    // The compare function may drop the last other reference to the array while it is being
    // sorted.
    smart_ptr<ASObject> keep(a);
    // A function as first argument is the compare function, with no options. Otherwise the
    // argument is read as option flags, 0 if absent.
    if (call.nargs >= 1 && call.arg(0).isFunction()) {
        ASValue compare = call.arg(0);
        a->sort(0, &compare, call.env);
    } else {
        a->sort(call.nargs >= 1 ? intArg(call, 0) : 0, nullptr, call.env);
    }
    call.result->setObject(a);
}

void ASArray::shift(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    // On an empty array the result is left untouched, whereas pop writes a default value.
    if (!a || a->mElements.empty())
        return;
    *call.result = a->mElements[0];
    a->mElements.remove(0);
}

void ASArray::unshift(FunctionCall const& call)
{
    ASArray* a = thisArray(call);
    if (!a)
        return;
    // The array is rebuilt from a copy: 1 and 2 put before an array holding 3 give 1, 2, 3. Beyond
    // the length limit it is the old tail that is lost.
    array<ASValue> old = a->mElements;
    a->mElements.clear();
    for (int i = 0; i < call.nargs; ++i)
        a->push(call.arg(i));
    for (int i = 0; i < old.size(); ++i)
        a->push(old[i]);
    call.result->setInt(a->size());
}

void ASArray::slice(FunctionCall const& call)
{
    ASArray* self = thisArray(call);
    if (!self)
        return;
    smart_ptr<ASObject> keep(self);
    int n = self->size();
    // With five elements, a lone argument of -2 gives start 3 and end 5. A start at or past the
    // end gives an empty array.
    long long start = clampIndex(call.nargs >= 1 ? fromEnd(intArg(call, 0), n) : 0, n);
    long long end = clampIndex(call.nargs >= 2 ? fromEnd(intArg(call, 1), n) : n, n);
    ASArray* a = newArray(call);
    for (long long i = start; i < end; ++i)
        a->push(self->at(static_cast<int>(i)));
}

void ASArray::splice(FunctionCall const& call)
{
    ASArray* self = thisArray(call);
    if (!self)
        return;
    smart_ptr<ASObject> keep(self);
    int n = self->size();
    long long start = call.nargs >= 1 ? fromEnd(intArg(call, 0), n) : 0;
    // Without a count, everything from start onwards is removed.
    long long count = call.nargs >= 2 ? intArg(call, 1) : n - start;
    ASValue value = call.nargs >= 3 ? call.arg(2) : ASValue();
    // On five elements, start 1, count 2 and a value x give from 1 and to 3: elements 1 and 2 go
    // to removed, and kept holds 0, x, 3, 4.
    long long from = clampIndex(start, n);
    long long to = clampIndex(start + count, n);
    ASArray* removed = newArray(call);
    array<ASValue> kept;
    for (int i = 0; i < n; ++i) {
        if (i == from && !value.isUndefined())
            kept.push_back(value);
        if (i >= from && i < to)
            removed->push(self->mElements[i]);
        else
            kept.push_back(self->mElements[i]);
    }
    self->mElements = kept;
}

void ASArray::length(FunctionCall const& call)
{
    if (ASArray* a = thisArray(call))
        call.result->setInt(a->size());
}

} // namespace vecta
