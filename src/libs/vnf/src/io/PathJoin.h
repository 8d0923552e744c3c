#pragma once
// Array form of VJoinPath for the framework's own joins.

namespace vnf {

bool JoinPathList(char* out, unsigned size, char const* const* parts, unsigned count);

} // namespace vnf
