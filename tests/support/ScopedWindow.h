#pragma once
// A platform window of a given size, destroyed together with the window-system connection
// before the X server goes (Xlib ends the process when its server disappears under it).
#include "platform/Screen.h"

namespace vntest {

class ScopedWindow {
public:
    ScopedWindow(char const* name, int width, int height)
    {
        plat::CreateContext(&mContext);
        plat::CreateWindow(&mWindow, mContext);
        plat::CreateWindowGroup(mWindow, name);
        int const size[2] = {width, height};
        plat::SetWindowProperty(mWindow, plat::kPropertySize, size, 2);
        plat::CreateWindowBuffers(mWindow, 2);
    }
    ~ScopedWindow()
    {
        plat::DestroyWindow(mWindow);
        plat::DestroyContext(mContext);
        plat::CloseWindowSystem();
    }
    ScopedWindow(ScopedWindow const&) = delete;
    ScopedWindow& operator=(ScopedWindow const&) = delete;

private:
    plat::ScreenContext* mContext = nullptr;
    plat::ScreenWindow* mWindow = nullptr;
};

} // namespace vntest
