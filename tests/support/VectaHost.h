#pragma once
// A Flash player host for tests: records every log line, opens files and finds textures through
// callbacks, and opens and closes the player's allocator around each test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/script/object/ASObject.h"

namespace vectatest {

class RecordingHost : public vecta::HostInterface {
public:
    struct Line {
        bool isError;
        std::string text;
    };
    std::vector<Line> lines;
    std::function<vnf::IOStream*(char const*, char const*)> fileOpener;
    std::function<vecta::smart_ptr<vecta::HostTexture>(char const*, vecta::Size&)> textureFinder;
    std::function<bool(vecta::FontDescriptor const&, vecta::FontInfos&)> fontFinder;

    vnf::IOStream* getFile(char const* path, char const* mode) override
    {
        return fileOpener ? fileOpener(path, mode) : nullptr;
    }
    vecta::smart_ptr<vecta::HostTexture> getTexture(char const* name, vecta::Size& size) override
    {
        return textureFinder ? textureFinder(name, size) : vecta::smart_ptr<vecta::HostTexture>();
    }
    bool getFont(vecta::FontDescriptor const& font, vecta::FontInfos& infos) override
    {
        return fontFinder && fontFinder(font, infos);
    }
    void logMessage(bool isError, char const* text) override { lines.push_back({isError, text}); }

    int errorCount() const
    {
        int n = 0;
        for (Line const& l : lines)
            n += l.isError;
        return n;
    }
};

// Records the host, opens the allocator; at the end closes it and checks that nothing leaked.
class VectaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vecta::setHostInterface(&host);
        vecta::initMemoryAllocator();
    }
    void TearDown() override
    {
        host.lines.clear();
        // Interned texts outlive players until the library stops.
        vecta::clearStaticStrings();
        vecta::closeMemoryAllocator();
        for (auto const& l : host.lines)
            ADD_FAILURE() << "allocator closed with blocks in use: " << l.text;
        vecta::setHostInterface(nullptr);
    }
    RecordingHost host;
};

} // namespace vectatest
