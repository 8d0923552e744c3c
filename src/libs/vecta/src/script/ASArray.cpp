/*
 * Stores a script array's elements in one vector that both named and indexed access reach. A name
 * is first tried as a decimal index and handed to the indexed methods; other names fall through to
 * ASObject, while reading "length" in any letter case gives the element count. Indexed writes and
 * push both stop growth at kMaxLength. The mark and clear passes run the base class first, then
 * visit the elements.
 */
#include "vecta/script/ASArray.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "vecta/core/Log.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

// A whole decimal index ("0", "12"), else -1.
int indexOf(String const& name)
{
    char const* s = name.c_str();
    if (!*s)
        return -1;
    long long v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return -1;
        v = v * 10 + (*s - '0');
        // Stopping here keeps v from overflowing on long digit strings. The clamped result is one
        // past the last valid index, so reads miss and writes are refused.
        if (v > ASArray::kMaxLength)
            return ASArray::kMaxLength;
    }
    return static_cast<int>(v);
}

} // namespace

ASArray::ASArray(Player* player) : ASObject(player) {}

ASArray::~ASArray()
{
    for (int i = 0; i < mElements.size(); ++i)
        releaseLater(mElements[i]);
}

char const* ASArray::toString()
{
    std::string out;
    String buffer;
    for (int i = 0; i < mElements.size() && out.size() < static_cast<std::size_t>(kMaxTextLength); ++i) {
        if (i)
            out += ',';
        // An undefined element adds no text but keeps its comma, so 1, undefined, 3 gives "1,,3".
        if (!mElements[i].isUndefined())
            out += mElements[i].toString(buffer).c_str();
    }
    if (out.size() > static_cast<std::size_t>(kMaxTextLength))
        out.resize(static_cast<std::size_t>(kMaxTextLength));
    // The text is held in a member because out dies on return; the pointer lasts only until the
    // next call or the array's destruction.
    mText = out.c_str();
    return mText.c_str();
}

bool ASArray::getOwnMember(String const& name, ASValue* out)
{
    if (String::stricmp(name.c_str(), "length") == 0) {
        out->setInt(mElements.size());
        return true;
    }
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

bool ASArray::setMemberAt(int index, ASValue const& value)
{
    if (index < 0)
        return false;
    if (index >= kMaxLength) {
        logError("error: array index %d is beyond the limit of %d\n", index, kMaxLength);
        return false;
    }
    // Writing index 5 into a two-element array makes the size 6, with 2 to 4 left as default
    // values.
    if (index >= mElements.size())
        mElements.resize(index + 1);
    mElements[index] = value;
    return true;
}

void ASArray::push(ASValue const& v)
{
    // At the limit the value is dropped without a log line.
    if (mElements.size() < kMaxLength)
        mElements.push_back(v);
}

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
