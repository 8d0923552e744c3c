/*
 * Steps through a text one character at a time, with the width settled once in the constructor;
 * Length and StrChr run on such an iterator and stop at the first zero character.
 */
#include "Data/StringIterator.h"

StringIterator::StringIterator(char const* text, bool twoByte) : m_text(text)
{
    if (IsUnicode(text)) {
        m_step = 2;
        m_position = 2;
    }
    // Forces pairs for a text without the mark, which then starts at byte 0.
    if (twoByte)
        m_step = 2;
}

int StringIterator::operator*() const
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(m_text) + m_position;
    if (m_step == 1)
        return bytes[0];
    if (m_step == 2) {
        // The bytes 41 02 give 0x41, while 41 04 give 0x441.
        int const high = bytes[1] == 2 ? 0 : bytes[1];
        return bytes[0] + 256 * high;
    }
    return 0;
}

StringIterator StringIterator::operator++(int)
{
    StringIterator before = *this;
    m_position += m_step;
    return before;
}

bool StringIterator::IsUnicode(char const* text)
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(text);
    return bytes[0] == 0xFF && bytes[1] == 0xFE;
}

int StringIterator::Length(char const* text)
{
    int n = 0;
    for (StringIterator it(text, false); *it != 0; it++)
        ++n;
    return n;
}

char const* StringIterator::Start(char const* text)
{
    return IsUnicode(text) ? text + 2 : text;
}

char const* StringIterator::StrChr(char const* text, int c)
{
    for (StringIterator it(text, false); *it != 0; it++)
        if (*it == c)
            return text + it.Position();
    return nullptr;
}
