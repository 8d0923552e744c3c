/*
 * Zeroes the raw arrays, which have no initialisers, so name and keyText start as empty strings.
 */
#include "Multiplayer/Net/DeviceDetails.h"

#include <cstring>

DeviceDetails::DeviceDetails() : keyWord(0)
{
    std::memset(name, 0, sizeof name);
    std::memset(extraBytes, 0, sizeof extraBytes);
    std::memset(keyText, 0, sizeof keyText);
}
