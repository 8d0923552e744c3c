/*
 * Makes scene nodes from a type code or a type name, each with fixed starting arguments, and can
 * link the new node under a parent. The name overload turns the name into a code through the Types
 * table and hands over to the code overload, whose switch does the building. The same table
 * answers the queries that list types by index or translate between code and name. Manager may be
 * null: nodes are then built without a driver or GUI font, and a new camera is not made active.
 */
#include "lumora/scene/node/CDefaultSceneNodeFactory.h"

#include "lumora/memory/Memory.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/special/CBillboardSceneNode.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/scene/special/CSkyBoxSceneNode.h"
#include "lumora/scene/special/CTextSceneNode.h"
#include "lumora/scene/terrain/CTerrainSceneNode.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <cstring>

namespace lumora::scene {

namespace {

// Places the mesh at the origin, unturned and at unit scale. A null mesh is allowed, as ESNT_MESH
// uses it: CMeshSceneNode tests its mesh before each use.
boost::intrusive_ptr<ISceneNode> meshNode(const boost::intrusive_ptr<IMesh>& mesh)
{
    return new (memory::EMH_DEFAULT)
        CMeshSceneNode(mesh, 0, core::vector3df(0.0f, 0.0f, 0.0f), core::quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                       core::vector3df(1.0f, 1.0f, 1.0f));
}

} // namespace

// The order of this table is the index order callers see: index 0 is the cube, index 10 the
// billboard, and 11 is already past the end. Moving an entry changes what a stored index means.
CDefaultSceneNodeFactory::CDefaultSceneNodeFactory(CSceneManager* manager, gui::ICursorControl* cursorControl,
                                                   const boost::intrusive_ptr<io::IFileSystem>& fileSystem)
    : Types{{ESNT_CUBE, "cube"},     {ESNT_SPHERE, "sphere"},      {ESNT_TEXT, "text"},
            {ESNT_TERRAIN, "terrain"}, {ESNT_SKY_BOX, "skyBox"},     {ESNT_SHADOW_VOLUME, "shadowVolume"},
            {ESNT_MESH, "mesh"},     {ESNT_LIGHT, "light"},        {ESNT_EMPTY, "empty"},
            {ESNT_CAMERA, "camera"}, {ESNT_BILLBOARD, "billBoard"}},
      Manager(manager),
      CursorControl(cursorControl),
      FileSystem(fileSystem)
{
}

// With a null parent nothing links the node, so the caller has to hold on to the returned pointer.
boost::intrusive_ptr<ISceneNode> CDefaultSceneNodeFactory::addSceneNode(E_SCENE_NODE_TYPE type, ISceneNode* parent)
{
    video::IVideoDriver* driver = Manager ? Manager->getVideoDriver() : nullptr;
    boost::intrusive_ptr<ISceneNode> node;
    // Kept beside node because setActiveCamera needs the camera type. It stays null for the other
    // types, so it also tells the end of the method that a camera was made.
    boost::intrusive_ptr<ICameraSceneNode> camera;
    switch (type) {
    case ESNT_CUBE:
        node = meshNode(createCubeMesh(0x60003, driver, 1.0f, video::EBU_NONE));
        break;
    case ESNT_SPHERE:
        node = meshNode(createSphereMesh(0x60003, driver, 5.0f, 16, 16, video::EBU_NONE));
        break;
    case ESNT_MESH:
        node = meshNode(nullptr);
        break;
    case ESNT_LIGHT:
        node = new (memory::EMH_DEFAULT) CLightSceneNode(true);
        break;
    case ESNT_EMPTY:
        node = new (memory::EMH_DEFAULT) CEmptySceneNode(0);
        break;
    case ESNT_CAMERA:
        camera = new (memory::EMH_DEFAULT) CCameraSceneNode(-1, core::vector3df(0.0f, 0.0f, 0.0f),
                                                            core::vector3df(0.0f, 0.0f, 100.0f), false);
        node = camera;
        break;
    case ESNT_TEXT: {
        // The scene manager has no collision manager to project with yet: the node draws
        // once it is given one. Its font is the GUI's built-in font when there is a GUI.
        gui::IGUIEnvironment* gui = Manager ? Manager->getGUIEnvironment() : nullptr;
        node = new (memory::EMH_DEFAULT) CTextSceneNode(-1, gui ? gui->getBuiltInFont() : nullptr, nullptr,
                                                        core::vector3df(0.0f, 0.0f, 0.0f), L"example",
                                                        video::SColor(0x64FFFFFFu));
        break;
    }
    case ESNT_TERRAIN:
        node = new (memory::EMH_DEFAULT)
            CTerrainSceneNode(FileSystem, -1, 4, 17, ETPS_17, core::vector3df(0.0f, 0.0f, 0.0f),
                              core::quaternion(0.0f, 0.0f, 0.0f, 1.0f), core::vector3df(1.0f, 1.0f, 1.0f));
        break;
    case ESNT_SKY_BOX:
        node = new (memory::EMH_DEFAULT) CSkyBoxSceneNode(driver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        break;
    case ESNT_BILLBOARD:
        node = new (memory::EMH_DEFAULT)
            CBillboardSceneNode(driver, -1, core::vector3df(0.0f, 0.0f, 0.0f), core::dimension2d<float>(0.0f, 0.0f),
                                video::SColor(0xFFFFFFFFu), video::SColor(0xFFFFFFFFu));
        break;
    default:
        // "shadowVolume" makes nothing.
        return nullptr;
    }
    // Linking comes before the camera is made active, so a camera with a parent already has that
    // parent's scene manager by then.
    if (node && parent)
        parent->addChild(node);
    if (camera && Manager)
        Manager->setActiveCamera(camera);
    return node;
}

// A null or unlisted name becomes ESNT_UNKNOWN, which falls to the switch's default: the result is
// null and the parent is left untouched.
boost::intrusive_ptr<ISceneNode> CDefaultSceneNodeFactory::addSceneNode(const char* typeName, ISceneNode* parent)
{
    return addSceneNode(getTypeFromName(typeName), parent);
}

// A caller can list the types by counting up from 0 until ESNT_UNKNOWN comes back.
E_SCENE_NODE_TYPE CDefaultSceneNodeFactory::getCreateableSceneNodeType(unsigned index) const
{
    return index < Types.size() ? Types[index].Type : ESNT_UNKNOWN;
}

const char* CDefaultSceneNodeFactory::getCreateableSceneNodeTypeName(unsigned index) const
{
    return index < Types.size() ? Types[index].Name : nullptr;
}

// Gives null for a type that is not in the table, even if such a node class exists.
const char* CDefaultSceneNodeFactory::getCreateableSceneNodeTypeName(E_SCENE_NODE_TYPE type) const
{
    for (const SSceneNodeTypePair& pair : Types)
        if (pair.Type == type)
            return pair.Name;
    return nullptr;
}

// The comparison is exact, case included: "billBoard" is found, "billboard" gives ESNT_UNKNOWN.
// Null is caught first because strcmp must not be given it.
E_SCENE_NODE_TYPE CDefaultSceneNodeFactory::getTypeFromName(const char* name) const
{
    if (!name)
        return ESNT_UNKNOWN;
    for (const SSceneNodeTypePair& pair : Types)
        if (std::strcmp(pair.Name, name) == 0)
            return pair.Type;
    return ESNT_UNKNOWN;
}

} // namespace lumora::scene
