#pragma once
// The mesh viewer element. The mesh is drawn with the world transformation at identity and
// the viewport narrowed to the inside of the frame; the view and projection stay as the
// driver has them, and the driver's viewport is restored afterwards. It takes no input.
#include "lumora/gui/controls/IGUIMeshViewer.h"

namespace lumora::gui {

class CGUIMeshViewer : public IGUIMeshViewer {
public:
    CGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIMeshViewer(environment, parent, id, rectangle)
    {
    }

    bool OnEvent(const vnf::CoreEvent& event) override { return IGUIElement::OnEvent(event); }
    void draw() override;
    void setMesh(const boost::intrusive_ptr<scene::IMesh>& mesh) override { Mesh = mesh; }
    boost::intrusive_ptr<scene::IMesh> getMesh() const override { return Mesh; }
    void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) override { Material = material; }
    boost::intrusive_ptr<video::CMaterial> getMaterial() const override { return Material; }

    // The viewport the mesh is drawn in: one pixel inside the frame, clipped.
    core::rect<int> getViewRect() const;

private:
    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<scene::IMesh> Mesh;
};

} // namespace lumora::gui
