/*
 * Joins and normalizes paths as plain text, without looking at the file system, and offers a few
 * small string helpers. Both join functions feed their parts to a PathJoiner, which puts single
 * separators between them and gives an empty result if the whole does not fit. NormalizePath works
 * on its own: it splits the path into components, resolves "." and "..", measures the result and
 * only then writes it.
 */
#include "vnf/io/Path.h"

#include "io/PathJoin.h"

#include <cstdarg>
#include <cstring>
#include <string_view>
#include <vector>

namespace vnf {

namespace {

// Appends parts with one '/' between them into a bounded buffer; remembers overflow.
class PathJoiner {
public:
    PathJoiner(char* out, unsigned size) : mOut(out), mSize(size)
    {
        if (mOut && mSize)
            mOut[0] = '\0';
        else
            mOverflow = true;
    }

    void Add(char const* part)
    {
        // Null and empty parts add nothing, but Finish needs to know whether the last one was
        // empty: "a/" followed by "" keeps its slash, while "a" followed by "b/" becomes "a/b".
        mLastEmpty = !part || !*part;
        if (mLastEmpty || mOverflow)
            return;
        if (mLength > 0) {
            bool textSlash = mOut[mLength - 1] == '/';
            bool partSlash = part[0] == '/';
            if (textSlash && partSlash)
                ++part;
            else if (!textSlash && !partSlash)
                Put("/", 1);
        }
        Put(part, std::strlen(part));
    }

    bool Finish()
    {
        if (mOverflow) {
            if (mOut && mSize)
                mOut[0] = '\0';
            return false;
        }
        // A lone "/" stays: it names the root.
        if (!mLastEmpty && mLength > 1 && mOut[mLength - 1] == '/')
            mOut[--mLength] = '\0';
        return true;
    }

private:
    void Put(char const* text, size_t n)
    {
        if (mOverflow)
            return;
        // The extra 1 is room for the terminator. Once a part fails to fit, later ones are
        // ignored, even short ones.
        if (mLength + n + 1 > mSize) {
            mOverflow = true;
            return;
        }
        std::memcpy(mOut + mLength, text, n);
        mLength += n;
        mOut[mLength] = '\0';
    }

    char* mOut;
    size_t mSize;
    size_t mLength = 0;
    bool mOverflow = false;
    bool mLastEmpty = true;
};

} // namespace

bool JoinPathList(char* out, unsigned size, char const* const* parts, unsigned count)
{
    PathJoiner joiner(out, size);
    for (unsigned i = 0; i < count; ++i)
        joiner.Add(parts[i]);
    return joiner.Finish();
}

// count must equal the number of char const* arguments that follow.
bool VJoinPath(char* out, unsigned size, unsigned count, ...)
{
    PathJoiner joiner(out, size);
    va_list ap;
    va_start(ap, count);
    for (unsigned i = 0; i < count; ++i)
        joiner.Add(va_arg(ap, char const*));
    va_end(ap);
    return joiner.Finish();
}

// Returns the size needed with the terminator, whether or not the result fits, so a call with a
// null out measures it. "/a/./b/../c" gives "/a/c" and 5. The components are views into path, so
// out must not overlap it.
unsigned NormalizePath(char* out, unsigned size, char const* path)
{
    if (!path || !*path) {
        if (out && size >= 2)
            std::memcpy(out, ".", 2);
        else if (out && size)
            out[0] = '\0';
        return 2;
    }

    size_t slashes = 0;
    while (path[slashes] == '/')
        ++slashes;
    // Exactly two leading slashes are kept, as POSIX gives them a meaning of their own; three or
    // more become one.
    size_t leading = slashes == 0 ? 0 : (slashes == 2 ? 2 : 1);
    bool absolute = slashes > 0;

    // Every component is handled, however many there are.
    std::vector<std::string_view> stack;
    std::string_view rest(path + slashes);
    while (!rest.empty()) {
        size_t cut = rest.find('/');
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." that has nothing to cancel is kept in a relative path and dropped at the
            // root: "a/../../b" gives "../b", and "/../b" gives "/b".
            if ((!stack.empty() && stack.back() == "..") || (stack.empty() && !absolute))
                stack.push_back(part);
            else if (!stack.empty())
                stack.pop_back();
            continue;
        }
        stack.push_back(part);
    }

    size_t length = leading;
    for (size_t i = 0; i < stack.size(); ++i)
        length += stack[i].size() + (i ? 1 : 0);
    size_t needed = length + 1;
    unsigned result = needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(needed);
    if (!out)
        return result;
    if (needed > size) {
        if (size)
            out[0] = '\0';
        return result;
    }
    char* w = out;
    for (size_t i = 0; i < leading; ++i)
        *w++ = '/';
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i)
            *w++ = '/';
        std::memcpy(w, stack[i].data(), stack[i].size());
        w += stack[i].size();
    }
    *w = '\0';
    return result;
}

bool StartsWith(char const* text, char const* prefix)
{
    if (!text || !prefix)
        return false;
    // The first occurrence is at the start exactly when the text starts with it: no search.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsValidDir(char const* name)
{
    return !(std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}

// Returns the position of the terminator when the text holds nothing but c.
char const* FindFirstDifferentOf(char const* text, char c)
{
    while (*text && *text == c)
        ++text;
    return text;
}

unsigned StrLenUntil(char const* text, char c)
{
    unsigned n = 0;
    while (text[n] && text[n] != c)
        ++n;
    return n;
}

} // namespace vnf
