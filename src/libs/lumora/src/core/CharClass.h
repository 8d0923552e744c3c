#pragma once
// Character tests of the text parsers that must not depend on the C locale.

namespace lumora::core {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace lumora::core
