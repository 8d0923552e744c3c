// The drawn nodes in scene files: a saved billboard, terrain, sky box and text node come back
// from the file through the default factory with their own attributes (a billboard's size and
// shades, a terrain's height map and texture scales).
#include "DrawnNodeTestSupport.h"

#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/scene/special/CBillboardSceneNode.h"
#include "lumora/scene/terrain/CTerrainSceneNode.h"
#include "lumora/scene/special/CTextSceneNode.h"

#include <gtest/gtest.h>

using namespace drawntest;

namespace {

// Saves a scene from one manager and loads it into a second one, then compares what the loaded
// nodes report with what was set on the originals. Both managers share the fixture's file system
// and driver, so the only path between them is the scene file. That file stores the height map by
// name, so the image has to stay in the data folder until the target has loaded.
class DrawnSceneFile : public ::testing::Test {
protected:
    boost::intrusive_ptr<CSceneManager> makeManager()
    {
        return new CSceneManager(Driver, Fs, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
    }
    iotest::DataFolder Data;
    // Built from Data, so it has to be declared after it: members are initialised in declaration
    // order.
    boost::intrusive_ptr<io::IFileSystem> Fs{new io::CVnfFileSystem(Data.Fs())};
    boost::intrusive_ptr<videotest::TestDriver> Driver{videotest::makeDriver()};
};

TEST_F(DrawnSceneFile, DrawnNodesComeBackWithTheirAttributes)
{
    // Grey runs from 0 to 64, so neighbouring points differ and the later height comparison means
    // something.
    Data.Write("hills.tga", greyTga(33, 33, [](int c, int r) { return c + r; }));
    boost::intrusive_ptr<CSceneManager> source = makeManager();
    auto billboard = boost::static_pointer_cast<CBillboardSceneNode>(source->addSceneNode("billBoard"));
    auto terrain = boost::static_pointer_cast<CTerrainSceneNode>(source->addSceneNode("terrain"));
    ASSERT_TRUE(billboard && terrain);
    // The sky box and text keep their factory state; only their type and place among the children
    // are checked.
    source->addSceneNode("skyBox");
    source->addSceneNode("text");
    billboard->setSize({6, 2});
    billboard->setColor(video::SColor(255, 10, 20, 30), video::SColor(255, 40, 50, 60));
    billboard->setPosition(core::vector3df(1, 2, 3));
    ASSERT_TRUE(terrain->loadHeightMap(Fs->createAndOpenFile("hills.tga"), video::SColor(0xFFFFFFFFu), 0));
    terrain->scaleTexture(2.0f, 3.0f);
    const std::string path = Data.Path() + "/drawn.scene";
    ASSERT_TRUE(source->saveScene(path.c_str()));

    boost::intrusive_ptr<CSceneManager> target = makeManager();
    ASSERT_TRUE(target->loadScene(path.c_str()));
    std::vector<E_SCENE_NODE_TYPE> types;
    for (const ISceneNode& child : target->getRootSceneNode()->getChildren())
        types.push_back(child.getType());
    // The order matters too: children must come back in the order they were added to the source
    // root.
    EXPECT_EQ(types, (std::vector<E_SCENE_NODE_TYPE>{ESNT_BILLBOARD, ESNT_TERRAIN, ESNT_SKY_BOX, ESNT_TEXT}));

    auto b = boost::dynamic_pointer_cast<CBillboardSceneNode>(target->getRootSceneNode()->getSceneNodeFromType(ESNT_BILLBOARD));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getSize(), core::dimension2d<float>(6, 2));
    video::SColor top, bottom;
    b->getColor(top, bottom);
    EXPECT_EQ(top, video::SColor(255, 10, 20, 30));
    EXPECT_EQ(bottom, video::SColor(255, 40, 50, 60));
    EXPECT_EQ(b->getPosition(), core::vector3df(1, 2, 3));

    auto t = boost::dynamic_pointer_cast<CTerrainSceneNode>(target->getRootSceneNode()->getSceneNodeFromType(ESNT_TERRAIN));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getHeightMapFileName(), "hills.tga");
    // 33 is the side of the image, so the map itself was read again and not just its name
    // restored.
    EXPECT_EQ(t->getTerrainData().Size, 33);
    EXPECT_EQ(t->getTextureScale1(), 2.0f);
    EXPECT_EQ(t->getTextureScale2(), 3.0f);
    // The source terrain is the reference, so any change in how heights are computed affects both
    // sides alike.
    EXPECT_NEAR(t->getHeight(4.0f, 5.0f), terrain->getHeight(4.0f, 5.0f), 1e-4f);
    source->clear();
    target->clear();
}

} // namespace
