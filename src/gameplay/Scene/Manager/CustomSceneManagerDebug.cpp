// The scene manager's debug primitive queues.
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/EMaterialTypes.h"

using lumora::core::vector3df;

namespace {

// The built-in material of a type as the current material, world transformation identity.
void UseBuiltInMaterial(lumora::video::IVideoDriver& driver, lumora::video::E_MATERIAL_TYPE type)
{
    // A driver without a renderer manager, or a type without a material instance, keeps its
    // current material. The world transformation is reset in either case, because debug
    // coordinates are already in world or screen space.
    if (lumora::video::CMaterialRendererManager* renderers = driver.getMaterialRendererManager()) {
        unsigned short const id = renderers->createMaterialRenderer(type);
        if (auto material = renderers->getMaterialInstance(id, false))
            driver.setMaterial(material, 0);
    }
    driver.setTransform(lumora::video::ETS_WORLD, lumora::core::matrix4());
}

// The casts cut toward zero: 10.9 becomes 10 and -0.5 becomes 0.
lumora::core::vector2d<int> ToPixel(float x, float y)
{
    return lumora::core::vector2d<int>(static_cast<int>(x), static_cast<int>(y));
}

} // namespace

// Screen-space primitives are stored with Z at 0, so the 2D and 3D queues can share one item type.
// Nothing is drawn until FlushRenderDebug2D.
void CustomSceneManager::RenderDebug(lumora::core::line2d<float> const& line, lumora::video::SColor colour)
{
    SDebugListItem item;
    item.type = SDebugListItem::k_line;
    item.lineStart = vector3df(line.start.X, line.start.Y, 0.0f);
    item.lineEnd = vector3df(line.end.X, line.end.Y, 0.0f);
    item.colour = colour;
    m_debugItems2D.push_back(item);
}

void CustomSceneManager::RenderDebug(lumora::core::rect<float> const& rect, lumora::video::SColor colour)
{
    SDebugListItem item;
    item.type = SDebugListItem::k_rect;
    // The rectangle travels in the box field, upper left corner as the minimum and lower right as
    // the maximum. The flush reads them back in the same roles.
    item.box = lumora::core::aabbox3df(rect.UpperLeftCorner.X, rect.UpperLeftCorner.Y, 0.0f, rect.LowerRightCorner.X,
                                       rect.LowerRightCorner.Y, 0.0f);
    item.colour = colour;
    m_debugItems2D.push_back(item);
}

void CustomSceneManager::RenderDebug(lumora::core::line3df const& line, lumora::video::SColor colour)
{
    SDebugListItem item;
    item.type = SDebugListItem::k_line;
    item.lineStart = line.start;
    item.lineEnd = line.end;
    item.colour = colour;
    m_debugItems3D.push_back(item);
}

// Marks a point with a cross of two lines, each 10 units long, along X and Y. For (0, 2, 0) the
// first runs from (-5, 2, 0) to (5, 2, 0). Each call therefore queues two line items.
void CustomSceneManager::RenderDebug(vector3df const& p, lumora::video::SColor colour)
{
    RenderDebug(lumora::core::line3df(vector3df(p.X - 5.0f, p.Y, p.Z), vector3df(p.X + 5.0f, p.Y, p.Z)), colour);
    RenderDebug(lumora::core::line3df(vector3df(p.X, p.Y - 5.0f, p.Z), vector3df(p.X, p.Y + 5.0f, p.Z)), colour);
}

void CustomSceneManager::RenderDebug(rect3df const& rect, lumora::video::SColor colour)
{
    SDebugListItem item;
    item.type = SDebugListItem::k_rect;
    // Only the two extreme corners are kept; k_rect tells the flush to draw edges from them where
    // k_box would draw a full box.
    item.box = lumora::core::aabbox3df(rect.minimum, rect.maximum);
    item.colour = colour;
    m_debugItems3D.push_back(item);
}

void CustomSceneManager::RenderDebug(lumora::core::aabbox3df const& box, lumora::video::SColor colour)
{
    SDebugListItem item;
    item.type = SDebugListItem::k_box;
    item.box = box;
    item.colour = colour;
    m_debugItems3D.push_back(item);
}

// Draws the queued 3D items in the order they were added and then empties the queue, so a
// primitive must be queued again for every frame it should show.
void CustomSceneManager::FlushRenderDebug()
{
    if (m_debugItems3D.empty())
        return;
    lumora::video::IVideoDriver* driver = getVideoDriver();
    if (driver) {
        // drawAll leaves the depth range at 0.99 to 1.0. Setting back the range its solid pass
        // uses lets the debug lines compare correctly with the world's depth.
        driver->setDepthRange(0.0f, 0.9f);
        UseBuiltInMaterial(*driver, lumora::video::EMT_UNLIT_NON_TEXTURED);
        for (SDebugListItem const& item : m_debugItems3D) {
            vector3df const& mn = item.box.MinEdge;
            vector3df const& mx = item.box.MaxEdge;
            switch (item.type) {
            case SDebugListItem::k_box:
                driver->draw3DBox(item.box, item.colour);
                break;
            case SDebugListItem::k_rect:
                driver->draw3DLine(vector3df(mn.X, mn.Y, mn.Z), vector3df(mn.X, mn.Y, mx.Z), item.colour);
                driver->draw3DLine(vector3df(mn.X, mn.Y, mx.Z), vector3df(mx.X, mn.Y, mx.Z), item.colour);
                driver->draw3DLine(vector3df(mx.X, mn.Y, mx.Z), vector3df(mx.X, mn.Y, mn.Z), item.colour);
                break;
            // Lines land here, the one type whose end points are kept in lineStart and lineEnd and
            // not in the box.
            default:
                driver->draw3DLine(item.lineStart, item.lineEnd, item.colour);
                break;
            }
        }
    }
    // Swapping with a temporary releases the memory as well, where clear() would keep the
    // capacity. It runs without a driver too, so the queue cannot pile up.
    std::vector<SDebugListItem>().swap(m_debugItems3D);
}

void CustomSceneManager::FlushRenderDebug2D()
{
    if (m_debugItems2D.empty())
        return;
    lumora::video::IVideoDriver* driver = getVideoDriver();
    // When the 2D scene cannot be started, nothing is drawn and endScene2D is not called, but the
    // queue is still emptied below.
    if (driver && driver->beginScene2D()) {
        driver->setOption(lumora::video::EVDO_BATCHING, false);
        UseBuiltInMaterial(*driver, lumora::video::EMT_UNLIT_NON_TEXTURED_NO_DEPTH);
        for (SDebugListItem const& item : m_debugItems2D) {
            // Only rectangles and lines are handled, as the two 2D overloads queue no other type.
            if (item.type == SDebugListItem::k_rect) {
                // Both corners are turned into whole pixels once, so the four edges share exact
                // end points. Corners (10.6, 20.2) and (50.9, 40.0) give a = (10, 20) and b = (50,
                // 40), and the outline runs (10, 20), (50, 20), (50, 40), (10, 40) and back.
                auto const a = ToPixel(item.box.MinEdge.X, item.box.MinEdge.Y);
                auto const b = ToPixel(item.box.MaxEdge.X, item.box.MaxEdge.Y);
                driver->draw2DLine(a, {b.X, a.Y}, item.colour);
                driver->draw2DLine({b.X, a.Y}, b, item.colour);
                driver->draw2DLine(b, {a.X, b.Y}, item.colour);
                driver->draw2DLine({a.X, b.Y}, a, item.colour);
            } else if (item.type == SDebugListItem::k_line) {
                driver->draw2DLine(ToPixel(item.lineStart.X, item.lineStart.Y), ToPixel(item.lineEnd.X, item.lineEnd.Y), item.colour);
            }
        }
        driver->endScene2D();
    }
    std::vector<SDebugListItem>().swap(m_debugItems2D);
}
