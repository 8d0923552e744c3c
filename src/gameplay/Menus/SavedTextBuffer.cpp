/*
 * Packs texts end to end in a fixed array. Save and Restore advance the same cursor, so Rewind has
 * to come between the two passes.
 */
#include "Menus/SavedTextBuffer.h"

#include <cstring>

bool SavedTextBuffer::Save(char const* text)
{
    if (m_next == m_buffer) {
        m_end = m_buffer;
        m_full = false;
    }
    std::size_t const length = text ? std::strlen(text) : 0;
    std::size_t const left = static_cast<std::size_t>(m_buffer + kSize - m_next);
    // The terminator counts too: an empty buffer takes a text of 2047 bytes, not 2048.
    if (m_full || length + 1 > left) {
        m_full = true;
        return false;
    }
    if (length)
        std::memcpy(m_next, text, length);
    m_next[length] = '\0';
    m_next += length + 1;
    m_end = m_next;
    return true;
}

char const* SavedTextBuffer::Restore()
{
    if (m_next >= m_end)
        return nullptr;
    char const* text = m_next;
    m_next += std::strlen(m_next) + 1; // every kept text ends before m_end
    return text;
}
