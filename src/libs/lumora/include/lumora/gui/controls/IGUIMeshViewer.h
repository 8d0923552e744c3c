/*
 * Abstract interface of a mesh-display element that exchanges its mesh and material as counted
 * pointers and leaves storage and drawing to the deriving class.
 */
#pragma once
// A framed rectangle in which a mesh is drawn with one material.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/mesh/IMesh.h"

namespace lumora::gui {

class IGUIMeshViewer : public IGUIElement {
public:
    IGUIMeshViewer(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_MESH_VIEWER, environment, parent, id, rectangle)
    {
    }

    virtual void setMesh(const boost::intrusive_ptr<scene::IMesh>& mesh) = 0;
    // Returned by value, so the caller holds a reference of its own and the mesh outlives a later
    // setMesh.
    virtual boost::intrusive_ptr<scene::IMesh> getMesh() const = 0;
    virtual void setMaterial(const boost::intrusive_ptr<video::CMaterial>& material) = 0;
    virtual boost::intrusive_ptr<video::CMaterial> getMaterial() const = 0;
};

} // namespace lumora::gui
