#pragma once
// Path text helpers used by the file locations and by the engine's file system.
//
// Results that do not fit the caller's buffer are never written past it: the buffer then holds
// an empty text and the call reports the shortfall, so a cut-off path is never used by mistake.

namespace vnf {

// Joins `count` parts (each a char const*, null and empty parts skipped) with exactly one '/'
// between them; a trailing '/' of a non-empty last part is removed. False when the result does
// not fit `size` bytes (out is then empty).
bool VJoinPath(char* out, unsigned size, unsigned count, ...);

// Collapses "." and ".." components and repeated slashes. Keeps exactly two leading slashes
// ("//host"), turns one or three and more into one. Returns the size the result needs (length
// plus 1); with a null `out` nothing is written. When the result does not fit `size`, out is
// left empty and the needed size is still returned.
unsigned NormalizePath(char* out, unsigned size, char const* path);

// True when `text` starts with `prefix` (always for an empty prefix).
bool StartsWith(char const* text, char const* prefix);

// False for "." and "..".
bool IsValidDir(char const* name);

// Skips a leading run of `c`.
char const* FindFirstDifferentOf(char const* text, char c);

// Characters before the first `c` or the end.
unsigned StrLenUntil(char const* text, char c);

} // namespace vnf
