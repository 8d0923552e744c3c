/*
 * Draws a mesh inside a GUI element framed by one-pixel lines. The frame goes through the skin's
 * 2D calls, then the mesh buffers go to the driver under a viewport narrowed to the inside of the
 * frame, and child elements come last. The render target's viewport is shared with the rest of the
 * GUI, so it is put back after the mesh.
 */
#include "lumora/gui/controls/CGUIMeshViewer.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::gui {

namespace {

// Passed as the technique when no material is set, since there is then no material to ask.
constexpr unsigned char kNoTechnique = 255;

} // namespace

core::rect<int> CGUIMeshViewer::getViewRect() const
{
    // One pixel is taken off each side so the mesh does not cover the frame: 10,10 to 110,60
    // becomes 11,11 to 109,59.
    core::rect<int> v(AbsoluteRect.UpperLeftCorner.X + 1, AbsoluteRect.UpperLeftCorner.Y + 1,
                      AbsoluteRect.LowerRightCorner.X - 1, AbsoluteRect.LowerRightCorner.Y - 1);
    clipRectTo(v, AbsoluteClippingRect);
    return v;
}

void CGUIMeshViewer::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    video::IVideoDriver* driver = Environment->getVideoDriver();
    if (skin != nullptr) {
        const core::rect<int>& a = AbsoluteRect;
        const core::rect<int>* clip = &AbsoluteClippingRect;
        const video::SColor shadow = skin->getColor(EGDC_3D_SHADOW);
        const video::SColor light = skin->getColor(EGDC_3D_HIGH_LIGHT);
        const int x1 = a.UpperLeftCorner.X, y1 = a.UpperLeftCorner.Y;
        const int x2 = a.LowerRightCorner.X, y2 = a.LowerRightCorner.Y;
        skin->draw2DRectangle(this, shadow, core::rect<int>(x1, y1, x2, y1 + 1), clip);
        skin->draw2DRectangle(this, shadow, core::rect<int>(x1, y1, x1 + 1, y2), clip);
        // Drawn after the top line, so the shared top-right pixel ends up in the light colour.
        skin->draw2DRectangle(this, light, core::rect<int>(x2 - 1, y1, x2, y2), clip);
        skin->draw2DRectangle(this, light, core::rect<int>(x1, y2 - 1, x2, y2), clip);
    }
    video::IRenderTarget* target = driver != nullptr ? driver->getCurrentRenderTarget() : nullptr;
    if (Mesh && target != nullptr) {
        // What the 2D pass queued is drawn in its own viewport before the viewport changes.
        driver->flush();
        const core::rect<int> saved = target->getViewport();
        target->setViewport(getViewRect());
        driver->setTransform(video::ETS_WORLD, core::CMatrix4<float>());
        driver->setMaterial(Material, Material ? Material->getTechnique() : kNoTechnique);
        for (std::uint32_t i = 0; i < Mesh->getMeshBufferCount(); ++i) {
            const boost::intrusive_ptr<scene::CMeshBuffer> buffer = Mesh->getMeshBuffer(i);
            if (buffer)
                driver->draw(buffer->getVertexStreams(), buffer->getPrimitiveStream(), buffer->getDriverBindingSlot(),
                             buffer);
        }
        // The mesh must be drawn while its viewport is still set; only then may the saved one
        // return.
        driver->flush();
        target->setViewport(saved);
    }
    IGUIElement::draw();
}

} // namespace lumora::gui
