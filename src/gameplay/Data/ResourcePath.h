#pragma once
// Where a resource's bytes are: the data folder joined with the resource's file name, or with
// its hashed name for the kinds of file that are stored hashed. The result lives in one shared
// 512-byte buffer, overwritten by the next call.
namespace resources {

inline constexpr int kPathBufferSize = 512;

// The name contains one of the hashed kinds (a substring test: ".room" anywhere counts).
bool IsSoftObfuscatedRes(char const* name);
// Null (logged) when the joined path does not fit the buffer: a cut path would name another file.
char const* GetResourcePath(char const* name);
// Marks the id used; null for an id outside the resource table.
char const* GetResourcePath(int id);

} // namespace resources
