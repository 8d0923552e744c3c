/*
 * Compares two C strings by content, with null counting as empty.
 */
#include "Core/lstr.h"

#include <cstring>

bool lstr::operator()(char const* a, char const* b) const
{
    return std::strcmp(a ? a : "", b ? b : "") != 0;
}
