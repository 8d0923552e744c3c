// The game is a static library: a program that names only the application (as the game's
// program does) still gets the game's engine factory, in force before any device exists.
// This file must not name the factory itself, or the linker would keep it for that reason.
#include "App/Application.h"

#include "lumora/device/VOdeZorazoz.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

TEST(FactoryLink, AProgramLinkingTheApplicationGetsTheGamesEngineFactory)
{
    // The application is what keeps the factory's object file in the program.
    volatile auto keep = &Application::LoadingRefreshCallback;
    (void)keep;
    auto& factory = *lumora::VOdeZorazoz::getInstance();
    const std::string type = typeid(factory).name();
    EXPECT_NE(type.find("CustomLumoraFactory"), std::string::npos) << type;
}

} // namespace
