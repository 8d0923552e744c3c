#pragma once
// A null driver that, like a device with 1D and non-square textures, can make look-up tables
// (a plain null driver refuses their 512 x 1 one-dimensional description).
#include "lumora/video/VideoTestSupport.h"

namespace videotest {

inline boost::intrusive_ptr<TestDriver> makeLookupTableDriver()
{
    boost::intrusive_ptr<TestDriver> driver = makeDriver();
    driver->enable(lumora::video::EVDF_TEXTURE_1D);
    driver->enable(lumora::video::EVDF_TEXTURE_NON_SQUARE);
    return driver;
}

} // namespace videotest
