#pragma once
// Attributes keep an empty name for a null one.

namespace lumora::io {

inline const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

} // namespace lumora::io
