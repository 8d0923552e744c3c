#pragma once
// UTF-8 and 16-bit units (held in wchar_t elements), bounded by both sides' sizes.
namespace slim {

// Units written; stops before a byte that starts no one-, two- or three-byte sequence and before
// a sequence cut short by the end of the source.
unsigned utf8toutf16(char const* src, unsigned srcSize, wchar_t* dst, unsigned dstCount);
// Bytes written (no terminator); stops before a unit that does not fit.
unsigned utf16toutf8(wchar_t const* src, unsigned count, char* dst, unsigned dstSize);
// Whether the bytes split into whole sequences of one to four bytes.
bool detectUtf8(char const* data, unsigned size);

} // namespace slim
