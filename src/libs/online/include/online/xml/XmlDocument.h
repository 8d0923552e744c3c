#pragma once
// The document node and its single-pass parser. Replies are outside input: the parser stays
// inside the bytes it is given, and a tree nested deeper than kMaxDepth is refused (its nodes
// are freed and written recursively).
#include "online/xml/XmlNode.h"

#include <iosfwd>

namespace slim {

// An int base: a caller's other value is held as given and refused by save, not undefined.
enum Encode : int { ENCODE_ANSI = 0 };

class XmlDocument : public XmlNode {
public:
    static constexpr int kMaxDepth = 256;

    XmlDocument();

    // False for 2 bytes or less and for text starting with a byte-order mark (empty tree).
    bool loadFromMemory(char const* text, unsigned size);
    bool loadFromStream(std::istream& in);
    bool loadFromFile(char const* path);
    // Plain 8-bit text only.
    bool save(char const* path, Encode encode) const;

    // Builds the tree; false on an end tag with nothing open, a "<!" label under 5 bytes,
    // elements left open or nested too deep. What was built stays.
    bool parse(char const* text, unsigned size);
    // The next label from cursor within size bytes: after "<", up to ">" (or a comment's
    // closing "--"); the cursor moves past it.
    static bool findLabel(char const*& cursor, unsigned size, char const*& label, unsigned& labelSize);
    static void parseLabel(XmlNode* node, char const* label, unsigned labelSize);
};

} // namespace slim
