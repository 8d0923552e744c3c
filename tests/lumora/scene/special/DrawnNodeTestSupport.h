#pragma once
// Pieces shared by the drawn-node tests: grey-scale height maps written as TGA files in memory,
// and a scene manager over a recording null driver with a camera.
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/DrawTestSupport.h"
#include "lumora/video/VideoTestSupport.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace drawntest {

using namespace lumora;
using namespace lumora::scene;

// Names parameterised cases by their "name" field.
struct ByName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return vntest::CaseName(info.param.name);
    }
};

// An uncompressed 32-bit TGA of w x h pixels, top row first; grey(column, row) gives each
// pixel's red, green and blue.
inline std::string greyTga(int w, int h, const std::function<int(int, int)>& grey)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w & 0xFF);
    t[13] = static_cast<char>(w >> 8);
    t[14] = static_cast<char>(h & 0xFF);
    t[15] = static_cast<char>(h >> 8);
    t[16] = 32;
    t[17] = 0x28;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const char g = static_cast<char>(grey(column, row));
            t += std::string{g, g, g, static_cast<char>(255)};
        }
    return t;
}

inline boost::intrusive_ptr<io::IReadFile> memoryFile(const std::string& bytes, const char* name)
{
    // The file frees its memory with operator delete.
    void* copy = ::operator new(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    return io::createMemoryReadFile(copy, static_cast<long>(bytes.size()), name, true);
}

// A scene manager that also records every registration.
class RecordingManager : public CSceneManager {
public:
    struct Filing {
        ISceneNode* Node;
        video::CMaterial* Material;
        void* RenderData;
        E_SCENE_NODE_RENDER_PASS Pass;
        int Layer;
    };
    explicit RecordingManager(video::IVideoDriver* driver)
        : CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr)
    {
    }
    bool registerNode(ISceneNode* node, const void* context, const boost::intrusive_ptr<video::CMaterial>& material,
                      void* renderData, E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position,
                      int layer) override
    {
        Filings.push_back({node, material.get(), renderData, pass, layer});
        return CSceneManager::registerNode(node, context, material, renderData, pass, position, layer);
    }
    std::vector<Filing> Filings;
};

struct SceneFixture {
    SceneFixture() : Driver(new drawtest::RecordingDriver()), Manager(new RecordingManager(Driver.get())) {}
    ~SceneFixture()
    {
        Manager->setActiveCamera(nullptr);
        Manager->clear();
    }

    // An active camera with its matrices and view area up to date.
    boost::intrusive_ptr<CCameraSceneNode> camera(const core::vector3df& at, const core::vector3df& target)
    {
        boost::intrusive_ptr<CCameraSceneNode> c(new CCameraSceneNode(-1, at, target, false));
        Manager->getRootSceneNode()->addChild(c);
        Manager->setActiveCamera(c);
        refresh(*c);
        return c;
    }
    static void refresh(CCameraSceneNode& c)
    {
        c.updateAbsolutePosition(true);
        c.recalculateMatrices();
        c.recalculateViewArea();
    }

    boost::intrusive_ptr<drawtest::RecordingDriver> Driver;
    boost::intrusive_ptr<RecordingManager> Manager;
};

} // namespace drawntest
