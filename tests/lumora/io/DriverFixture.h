#pragma once
// A null driver whose texture manager holds the textures a test registers.
#include <boost/intrusive_ptr.hpp>

#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

namespace iotest {

struct DriverFixture {
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver{new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};

    lumora::video::IVideoDriver* get() const { return driver.get(); }

    // A texture registered under name; file, when given, is recorded as its file name.
    boost::intrusive_ptr<lumora::video::ITexture> texture(const char* name, const char* file) const
    {
        lumora::video::CTextureManager* manager = driver->getTextureManager();
        auto t = manager->addTexture(name, lumora::video::STextureDesc(), false);
        if (t && file)
            manager->setTextureFileName(t->getId(), file);
        return t;
    }
};

} // namespace iotest
