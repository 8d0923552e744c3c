#pragma once
// Walks a text of single-byte or 2-byte characters. A text that begins with the byte-order mark
// FF FE is 2-byte (little-endian) from its third byte; in 2-byte texts a high byte of 2 counts
// as 0 (the tables' marker for the Latin range).
class StringIterator {
public:
    StringIterator(char const* text, bool twoByte);

    int operator*() const;
    StringIterator operator++(int);

    int Position() const { return m_position; }
    int Step() const { return m_step; }

    static bool IsUnicode(char const* text);
    // Characters before the first 0.
    static int Length(char const* text);
    // The text after its byte-order mark.
    static char const* Start(char const* text);
    // The first character equal to c, or null.
    static char const* StrChr(char const* text, int c);

private:
    char const* m_text;
    int m_position = 0;
    int m_step = 1;
};
