#pragma once
// Texts of the screens' glyph fields kept while their glyph texts are shown: the save pass
// appends each text with its terminator, the restore pass, restarted at the beginning, reads
// them back in the same order. A text that does not fit is refused, and so is every later
// one of the pass, so the restore pass gives back exactly the texts that were kept (and null
// for the rest) instead of writing past the buffer or pairing texts with the wrong fields.
#include <cstddef>

struct SavedTextBuffer {
    static constexpr std::size_t kSize = 2048;

    char m_buffer[kSize] = {};
    char* m_next = m_buffer;
    // The end of what the save pass kept.
    char* m_end = m_buffer;
    bool m_full = false;

    SavedTextBuffer() = default;
    SavedTextBuffer(SavedTextBuffer const&) = delete;
    SavedTextBuffer& operator=(SavedTextBuffer const&) = delete;

    void Rewind() { m_next = m_buffer; }
    // False when the text and its terminator do not fit (or an earlier text of the pass did not).
    bool Save(char const* text);
    // The next kept text; null past the end of them.
    char const* Restore();
};
