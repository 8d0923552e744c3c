#pragma once
// The game's scene manager on the null driver, for the room tests.
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

namespace roomlevel {

// The game's scene manager on the null driver.
class NullScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        driver = new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        manager = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        manager->setActiveCamera(nullptr);
        manager->clear();
        manager.reset();
        driver.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<lumora::video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
};

} // namespace roomlevel
