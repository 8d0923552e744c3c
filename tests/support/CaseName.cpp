/*
 * Replaces everything but ASCII letters and digits, so different texts can end up alike: "a-b" and
 * "a.b" both give "a_b".
 */
#include "support/CaseName.h"

namespace vntest {

std::string CaseName(std::string text)
{
    for (char& c : text) {
        bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok)
            c = '_';
    }
    return text.empty() ? std::string("_") : text;
}

} // namespace vntest
