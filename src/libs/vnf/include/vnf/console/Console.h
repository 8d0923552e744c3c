#pragma once
// Placeholder until the console lands: output is off unless switched on.
#include <cstdarg>

namespace vnf {

class Console {
public:
    static bool SetOutputDebugString(bool on);
    static void Println(char const* fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace vnf
