// Blob shadows on the null driver: registration limits, the fade with height, and the bytes of
// the shared vertex buffer.
#include "gameplay/scene/SceneTestWorld.h"

#include "Effects/ShadowManager.h"
#include "World/Objects/GameObject.h"

#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"

#include <cstring>

using namespace lumora;
using core::aabbox3d;
using core::vector3d;

namespace {

// Each test registers shadows, reads them back with GetShadow, then calls UpdateVertices, which
// writes the vertices and empties the list. Indexes therefore start at 0 again after every draw.
class Shadows : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        StartEngine();
        shadows = new ShadowManager(manager.get());
    }
    void TearDown() override
    {
        // The fixture's reference goes before the base class takes the scene down.
        shadows.reset();
        SceneWorld::TearDown();
    }
    boost::intrusive_ptr<ShadowManager> shadows;
};

TEST_F(Shadows, AtMostEightAndNoneWithoutAlpha)
{
    shadows->RegisterShadow({0, 0, 0}, 10, 0.0f);
    shadows->RegisterShadow({0, 0, 0}, 10, -1.0f);
    EXPECT_EQ(shadows->GetPendingCount(), 0);
    // Nine are offered with X from 0 to 8. The list keeps the first eight in order and ignores the
    // last, so index 7 holds X = 7.
    for (int i = 0; i < 9; ++i)
        shadows->RegisterShadow({float(i), 0, 0}, 10, 1.0f);
    EXPECT_EQ(shadows->GetPendingCount(), 8);
    EXPECT_EQ(shadows->GetShadow(7).position.X, 7.0f);
    // Six vertices for each of the eight shadows: 8 * 6 = 48.
    EXPECT_EQ(shadows->UpdateVertices(), 48);
    EXPECT_EQ(shadows->GetPendingCount(), 0) << "drawing empties the list";
}

TEST_F(Shadows, ObjectsFadeWithHeightAndDismemberedOnesAreSmaller)
{
    struct Case {
        float lowest;
        bool dismembered;
        float width, height;
        float wantAlpha, wantSize;
        bool registered;
    };
    // The alphas fit (120 - lowest) / 100 capped at 1: 70 up gives 0.5, 10 up gives full, 120 up
    // gives 0 and no shadow, so that row's size is never compared. The last two rows share a box:
    // whole it gives (120 + 400) / 2 = 260, dismembered 200.
    const Case cases[] = {
        {10, false, 60, 180, 1.0f, 120, true},  {70, false, 60, 180, 0.5f, 120, true},
        {120, false, 60, 180, 0.0f, 0, false},  {10, true, 120, 400, 1.0f, 200, true},
        {10, false, 120, 400, 1.0f, 260, true},
    };
    for (Case const& c : cases) {
        const float floor = 100.0f;
        // The box is in world space with its bottom `lowest` above the floor, so 70 puts it at Y
        // 170. The object's own Y of 400 must not count: the shadow still lies at 103.
        const aabbox3d<float> box(-c.width / 2, floor + c.lowest, 0, c.width / 2, floor + c.lowest + c.height, 10);
        shadows->RegisterShadow(vector3d<float>(5, 400, 7), floor, box, c.dismembered);
        ASSERT_EQ(shadows->GetPendingCount(), c.registered ? 1 : 0) << c.lowest;
        if (c.registered) {
            ShadowManager::Shadow const& s = shadows->GetShadow(0);
            EXPECT_NEAR(s.alpha, c.wantAlpha, 1e-6f) << c.lowest;
            EXPECT_FLOAT_EQ(s.size, c.wantSize);
            EXPECT_EQ(s.position, vector3d<float>(5, 103, 7)) << "under the object, 3 above the floor";
        }
        // Empties the list, so that the next case finds its own shadow at index 0 and a count of
        // 1.
        shadows->UpdateVertices();
    }
}

TEST_F(Shadows, EachShadowIsTwoTrianglesOfWhiteWithItsAlpha)
{
    shadows->RegisterShadow({10, 2, 20}, 4, 0.5f);
    ASSERT_EQ(shadows->UpdateVertices(), 6);
    video::SVertexStream const* p = shadows->GetVertexStreams()->getStream(video::EVA_POSITION);
    // Room for all eight shadows, although one is drawn: 48 vertices of 24 bytes.
    ASSERT_EQ(p->Buffer->getSize(), 1152u);
    auto const* bytes = static_cast<unsigned char const*>(p->Buffer->map(video::EBRMA_READ));
    // X, Y, Z, then the texture coordinates. Size 4 around (10, 2, 20) reaches 2 each way: X 8 to
    // 12, Z 18 to 22. The triangles share the diagonal from (12, 18) to (8, 22), so those two
    // corners appear twice.
    const float want[6][5] = {{12, 2, 18, 1, 0}, {8, 2, 18, 0, 0}, {8, 2, 22, 0, 1},
                              {12, 2, 22, 1, 1}, {12, 2, 18, 1, 0}, {8, 2, 22, 0, 1}};
    for (int v = 0; v < 6; ++v) {
        float got[5];
        // Five floats fill the first 20 bytes of a vertex; its colour bytes follow at 20 to 23.
        std::memcpy(got, bytes + v * 24, 20);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(got[k], want[v][k]) << v << " " << k;
        EXPECT_EQ(bytes[v * 24 + 20], 255);
        // 0.5 * 255 is 127.5, cut to 127 and not rounded up.
        EXPECT_EQ(bytes[v * 24 + 23], 127) << "alpha 0.5";
    }
    p->Buffer->unmap();
}

} // namespace

namespace {

TEST_F(Shadows, ALevelObjectCastsItsShadowOnItsFloorFadingAsItRises)
{
    GameObject object(0, nullptr, nullptr);
    object.m_position = GameObject::vec3(10, 70, 20);
    // The box is relative to the object. Its bottom at 0 plus the object's Y of 70 is 70 above the
    // floor at Y 0.
    object.m_localBox = GameObject::box3(-30, 0, -30, 30, 180, 30);
    object.m_floor.m_position = GameObject::vec3(10, 0, 20);
    object.m_floor.m_distance = 70.0f;
    shadows->RegisterShadow(&object);
    ASSERT_EQ(shadows->GetPendingCount(), 1);
    ShadowManager::Shadow const& raised = shadows->GetShadow(0);
    EXPECT_EQ(raised.position, vector3d<float>(10, 3, 20)) << "3 units above its floor, under it";
    EXPECT_FLOAT_EQ(raised.size, 120.0f) << "the mean of the box's width and height";
    EXPECT_FLOAT_EQ(raised.alpha, 0.5f) << "its lowest point 70 units up";

    // No floor found: the shadow lies at the object's own height, full.
    object.m_floor.m_distance = -1.0f;
    // Nothing was drawn in between, so this one joins the first at index 1.
    shadows->RegisterShadow(&object);
    ASSERT_EQ(shadows->GetPendingCount(), 2);
    EXPECT_EQ(shadows->GetShadow(1).position, vector3d<float>(10, 73, 20));
    EXPECT_FLOAT_EQ(shadows->GetShadow(1).alpha, 1.0f);

    // 120 units up or more: none.
    object.m_floor.m_distance = 200.0f;
    // A distance of 0 or more counts as a floor found again, so it is the height that refuses this
    // shadow.
    object.m_position.Y = 120.0f;
    shadows->RegisterShadow(&object);
    EXPECT_EQ(shadows->GetPendingCount(), 2);
    shadows->RegisterShadow(static_cast<GameObject const*>(nullptr));
    EXPECT_EQ(shadows->GetPendingCount(), 2);
}

} // namespace
