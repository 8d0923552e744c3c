// The scene manager's rooms and portals: building them from the level's node names and "_room"
// resource, finding the room of a point, and the per-frame portal walk.
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/PortalCurtains.h"

#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Objects/CustomAnimators.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Manager/SceneSettings.h"
#include "Scene/Rooms/SceneRoomMap.h"
#include "Scene/Rooms/ScenePortal.h"

#include "Core/Sys.h"
#include "Core/lstr.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cstring>
#include <string>

using lumora::core::vector3df;
using lumora::scene::ISceneNode;

// Points at the manager's own m_cameraFrustum during a walk. CollectSceneRoom compares addresses
// with it, so an equal copy does not count as the camera's frustum.
SPortalViewFrustum const* SPortalViewFrustumList::s_cameraFrustum = nullptr;
// A deque, because push_back leaves existing elements where they are: the rooms' frustum lists
// hold pointers into it until it is cleared.
std::deque<SPortalViewFrustum> SPortalViewFrustumList::s_frustumPool;

namespace {

// Cuts at each underscore and keeps empty tokens, so positions stay fixed: "portal_a_b" gives
// "portal", "a", "b". There is at least one token, even for an empty name.
std::vector<std::string> SplitName(char const* name)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char const* c = name; *c; ++c) {
        if (*c == '_') {
            tokens.push_back(token);
            token.clear();
        } else {
            token.push_back(*c);
        }
    }
    tokens.push_back(token);
    return tokens;
}

// The rooms as the map builder sees them.
class RoomsGeometry : public SceneRoomMap::RoomGeometry {
public:
    explicit RoomsGeometry(CustomSceneManager const& manager) : m_manager(manager) {}
    int GetRoomCount() const override { return m_manager.GetNumRooms(); }
    // Here and in CollideRay the room must lie in 0..GetRoomCount()-1, because GetRoom's null for
    // other indices is not checked.
    bool IsOrdinaryRoom(int room) const override { return m_manager.GetRoom(room)->GetType() == SceneRoom::k_room; }
    bool CollideRay(int room, vector3df const& start, vector3df const& dir, float& distance) const override
    {
        return m_manager.GetRoom(room)->CollideRay(start, dir, distance);
    }

private:
    CustomSceneManager const& m_manager;
};

} // namespace

bool CustomSceneManager::IsRoom(ISceneNode const* node)
{
    return StartsWith(node->getName(), "room_") || StartsWith(node->getName(), "multi_");
}

bool CustomSceneManager::IsMultiRoomObject(ISceneNode const* node)
{
    return StartsWith(node->getName(), "multi_");
}

bool CustomSceneManager::IsPortal(ISceneNode const* node)
{
    return StartsWith(node->getName(), "portal_");
}

// Counts the room nodes and, when out is given, appends them in child order. CreateRooms calls it
// once for the size and once for the nodes.
int CustomSceneManager::WalkRooms(ISceneNode* root, std::vector<ISceneNode*>* out)
{
    int count = 0;
    for (auto const& child : ChildrenOf(root)) {
        if (!IsRoom(child.get()))
            continue;
        ++count;
        if (out)
            out->push_back(child.get());
    }
    return count;
}

// Orders by type, then by the byte order of the names. Room indices follow this order, and the
// room file refers to rooms by index, so changing it makes existing files name the wrong rooms.
bool CustomSceneManager::CompareRooms(SceneRoom const* a, SceneRoom const* b)
{
    if (a->GetType() != b->GetType())
        return a->GetType() < b->GetType();
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}

// An index outside the list gives null, so PickRoom can pass on the map's answer without a check
// of its own.
SceneRoom* CustomSceneManager::GetRoom(int i) const
{
    if (i < 0 || i >= GetNumRooms())
        return nullptr;
    return m_rooms[static_cast<std::size_t>(i)].get();
}

int CustomSceneManager::GetRoomIndex(SceneRoom const* room) const
{
    for (std::size_t i = 0; i < m_rooms.size(); ++i)
        if (m_rooms[i].get() == room)
            return static_cast<int>(i);
    return -1;
}

// Scene nodes are released while the rooms still exist. The camera room, the collected list and
// the frustum pool go too, because they hold or serve raw pointers that would otherwise outlive
// the rooms.
void CustomSceneManager::FreeRooms()
{
    for (auto& room : m_rooms)
        room->FreeSceneNode();
    m_rooms.clear();
    m_roomMap.reset();
    m_cameraRoom = nullptr;
    m_collectedRooms.clear();
    SPortalViewFrustumList::s_frustumPool.clear();
    SPortalViewFrustumList::s_cameraFrustum = nullptr;
}

// Builds one room per node, then sorts. Indices are final only after the sort, so maps, portals
// and masks must come after this call.
void CustomSceneManager::CreateRooms(ISceneNode* root)
{
    std::vector<ISceneNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(WalkRooms(root, nullptr)));
    WalkRooms(root, &nodes);
    for (ISceneNode* node : nodes) {
        std::unique_ptr<SceneRoom> room;
        if (IsMultiRoomObject(node))
            room = std::make_unique<MultiRoomObject>(node, this);
        else
            room = std::make_unique<SceneRoom>(node, this);
        room->Init();
        m_rooms.push_back(std::move(room));
    }
    // Rooms equal in type and name keep their node order, so the same level gives the same indices
    // on export and on load.
    std::stable_sort(m_rooms.begin(), m_rooms.end(),
                     [](std::unique_ptr<SceneRoom> const& a, std::unique_ptr<SceneRoom> const& b) { return CompareRooms(a.get(), b.get()); });
}

// Matches a prefix, not the whole name: "room_hall" also finds "room_hall_yard". The first match
// in sorted order wins, and within a type an exact name sorts ahead of its longer forms. An empty
// name would match the first room.
SceneRoom* CustomSceneManager::PickRoomByName(char const* name) const
{
    std::size_t const length = std::strlen(name);
    for (auto const& room : m_rooms)
        if (std::strncmp(room->GetName(), name, length) == 0)
            return room.get();
    return nullptr;
}

// Looks up the two rooms by the second and third name tokens: "portal_a_b" asks for "room_a" and
// "room_b". A room not found that way is taken from the boxes that touch the portal's. Needs the
// sorted rooms, since both searches take the first fit.
void CustomSceneManager::CreatePortals(ISceneNode* root)
{
    std::vector<ISceneNode*> portalNodes;
    for (auto const& child : ChildrenOf(root))
        if (IsPortal(child.get()))
            portalNodes.push_back(child.get());
    for (ISceneNode* node : portalNodes) {
        std::vector<std::string> const tokens = SplitName(node->getName());
        SceneRoom* a = tokens.size() > 1 ? PickRoomByName(("room_" + tokens[1]).c_str()) : nullptr;
        SceneRoom* b = tokens.size() > 2 ? PickRoomByName(("room_" + tokens[2]).c_str()) : nullptr;
        if (!a || !b) {
            lumora::core::aabbox3df const& box = node->getTransformedBoundingBox();
            // Rooms are tried in sorted order and fill a first, then b; once both are set, further
            // touching rooms change nothing.
            for (auto const& room : m_rooms) {
                // The room already named is skipped: a portal never leads into its own room.
                if (!room->GetBox().intersectsWithBox(box) || room.get() == a || room.get() == b)
                    continue;
                if (!a)
                    a = room.get();
                else if (!b)
                    b = room.get();
            }
        }
        if (!a || !b || a == b) {
            sys::println("portal %s: joins no two rooms, left out", node->getName());
            continue;
        }
        // A portal stores the room it leads to, so the one leading to b is kept by a and the other
        // way round. Both share the one scene node.
        auto pa = std::make_unique<ScenePortal>(node, b, this);
        auto pb = std::make_unique<ScenePortal>(node, a, this);
        // A pair that fails to link is still added to both rooms. Without a twin,
        // RegisterPortalCurtain finds no near room and draws no curtain for it.
        if (!ScenePortal::LinkPortals(*pa, *pb))
            sys::println("portal %s: no room in front of it, left unlinked", node->getName());
        a->AddPortal(std::move(pa));
        b->AddPortal(std::move(pb));
    }
    // Bypasses are added after the ordinary portals, which therefore keep the lower indices, and
    // so the low bits of the portal masks.
    for (auto const& room : m_rooms) {
        std::vector<std::string> const tokens = SplitName(room->GetName());
        // "multi_a_b" lists rooms from its second token, so room_a and room_b each get a bypass to
        // it. In "room_a_b" the second token is the room's own name, so only room_b gets one.
        std::size_t const skip = room->GetType() == SceneRoom::k_multiRoom ? 1 : 2;
        for (std::size_t t = skip; t < tokens.size(); ++t)
            if (SceneRoom* x = PickRoomByName(("room_" + tokens[t]).c_str()); x && x != room.get())
                x->AddPortal(std::make_unique<ScenePortalBypass>(room.get(), this));
    }
}

// Hangs room and portal nodes directly under the scene root. Must follow CreatePortals, which
// looks for portal nodes among the children of the level's root.
void CustomSceneManager::RemoveRoomAndPortalNodes()
{
    ISceneNode* root = getRootSceneNode();
    auto move = [root](ISceneNode* node) {
        // Also covers the second portal of a pair: its shared node is already under the root by
        // then.
        if (!node || node->getParent() == root)
            return;
        // Holds a reference across the move, so the node survives should its old parent drop the
        // last one.
        boost::intrusive_ptr<ISceneNode> keep(node);
        root->addChild(keep);
        // The parent has changed, so the absolute position is worked out again from the new one.
        node->updateAbsolutePosition(false);
    };
    for (auto const& room : m_rooms) {
        move(room->GetNode());
        for (int i = 0; i < room->GetNumPortals(); ++i)
            move(room->GetPortal(i)->GetNode());
    }
}

// Reads the map first and the portal masks last, in the order ExportRoomFile writes them. Rooms
// and portals are built even when the map fails to load; false then means that lookups fall back
// to boxes or that the masks are open.
bool CustomSceneManager::CreateRoomsAndPortalsFromFile(ISceneNode* root, DataStream& in)
{
    m_roomMap = std::make_unique<SceneRoomMap>();
    bool const mapLoaded = m_roomMap->LoadFromFile(in);
    if (!mapLoaded)
        m_roomMap.reset();
    CreateRooms(root);
    if (m_roomMap) {
        // Lists are read before the rooms exist: check their rooms now.
        for (int l = 0; l < m_roomMap->GetRoomIndex().GetCount(); ++l)
            for (auto const& e : m_roomMap->GetRoomIndex().GetIdList(l))
                if (e.m_roomIndex >= GetNumRooms() && m_roomMap) {
                    sys::println("room file: list %d names room %d of %d", l, e.m_roomIndex, GetNumRooms());
                    m_roomMap.reset();
                }
    }
    CreatePortals(root);
    // The portals have been built by now, so their nodes may leave the level's root.
    RemoveRoomAndPortalNodes();
    if (!m_roomMap) {
        sys::println("room file: damaged; rooms found by their boxes, every portal open to every other");
        return false;
    }
    // The masks carry no room names here: each room reads its own in turn, so room and portal
    // order must equal that of the export.
    for (auto const& room : m_rooms)
        room->LoadPortalToPortalMask(in);
    if (in.Failed()) {
        sys::println("room file: portal masks cut short; every portal open to every other");
        // Overwrites the masks that were read before the failure as well, so no room is left with
        // a mix of read and missing ones.
        for (auto const& room : m_rooms)
            for (int i = 0; i < room->GetNumPortals(); ++i)
                room->GetPortal(i)->SetPortalToPortalMask(0xFFFFFFFFu);
        return false;
    }
    return true;
}

bool CustomSceneManager::CreateRoomsAndPortalsFromFile(ISceneNode* root, int roomResourceId)
{
    ResStream stream(roomResourceId);
    DataStream in(stream, DataStream::kLittleEndian);
    return CreateRoomsAndPortalsFromFile(root, in);
}

// Builds what ExportRoomFile writes. The map needs sorted rooms with collision, and the masks need
// every room's portals, so these steps cannot change places. Unlike loading, this leaves the nodes
// under their old parents.
void CustomSceneManager::CreateRoomsAndPortalsToExport(ISceneNode* root, int tileSize)
{
    CreateRooms(root);
    // The builder's rays need the rooms' collision now, before any batch (which, once
    // compiled, gives the rooms theirs in place of this).
    for (auto const& room : m_rooms)
        if (!room->GetCollisionNode())
            room->InitCollisionFromMeshes();
    m_roomMap = std::make_unique<SceneRoomMap>();
    m_roomMap->LoadFromRooms(tileSize, GetGlobalBox(), RoomsGeometry(*this));
    CreatePortals(root);
    for (auto const& room : m_rooms)
        room->ComputePortalToPortalMask();
}

// Without a map an empty one is written, so the masks still follow a map as the loader expects.
void CustomSceneManager::ExportRoomFile(DataStream& out) const
{
    if (m_roomMap)
        m_roomMap->Export(out);
    else
        SceneRoomMap().Export(out);
    for (auto const& room : m_rooms)
        room->SavePortalToPortalMask(out);
}

void CustomSceneManager::CreateRoomsDynamic(ISceneNode* dynamicRoot)
{
    CreateRoomsDynamic(dynamicRoot, nullptr);
}

// Replaces the former dynamic root and hands its children to rooms by name. In "dynamic_HD_wind_a"
// the prefixes are stripped in that order and the node goes to room_a. A null root only undoes the
// earlier binding.
void CustomSceneManager::CreateRoomsDynamic(ISceneNode* dynamicRoot,
                                            boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> const& animator)
{
    // Unbinds from the old root, so it has to run before m_dynamicRootNode is overwritten.
    if (m_dynamicAnimator && m_dynamicRootNode)
        m_dynamicAnimator->onUnbind(m_dynamicRootNode.get());
    m_dynamicAnimator = nullptr;
    m_dynamicRootNode = dynamicRoot;
    if (!dynamicRoot)
        return;
    for (auto const& child : ChildrenOf(dynamicRoot)) {
        char const* rest = child->getName();
        if (!StartsWith(rest, "dynamic_"))
            continue;
        rest += std::strlen("dynamic_");
        if (StartsWith(rest, "HD_")) {
            // Without high detail the node is passed over whole: it gets no wind and joins no
            // room.
            if (!SceneSettings::Get().highDetail)
                continue;
            rest += std::strlen("HD_");
        }
        if (StartsWith(rest, "wind_")) {
            SceneObject::EnableWind(child.get(), true);
            rest += std::strlen("wind_");
        }
        if (!*rest)
            continue;
        // The rest of the name is used unsplit, underscores included, and matched as a prefix.
        if (SceneRoom* room = PickRoomByName(("room_" + std::string(rest)).c_str()))
            room->AddDynamicNode(child.get());
    }
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones.
    if (!animator || !(animator->getLength() > 0.0f))
        return;
    animator->setTimelineCtrl(new CustomTimelineController());
    animator->onBind(dynamicRoot);
    m_dynamicAnimator = animator;
    for (auto const& room : m_rooms)
        room->InitDynamicNodeAnimator(animator);
}

// If the file cannot be loaded the animator stays null, and the nodes are still shared out, just
// without animation.
void CustomSceneManager::CreateRoomsDynamic(SceneObject& dynamicModel)
{
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> animator;
    if (boost::intrusive_ptr<lumora::collada::CResFile> file = SceneObject::LoadSharedResFile(dynamicModel.GetLoadedResId())) {
        lumora::collada::CColladaDatabase database(file, &CustomColladaFactory::factory);
        animator = database.constructAnimator();
    }
    CreateRoomsDynamic(dynamicModel.GetRootNode(), animator);
}

// The result tells only whether the stream was read, and a null stream counts as read. Records
// naming an unknown room are logged and skipped, and whatever records were gathered are applied
// even after a failed read.
bool CustomSceneManager::CreateRoomsDescriptors(DataStream* wmap, Structs::RoomDescriptor const& defaults, SceneObject* weatherBox)
{
    std::vector<Structs::NamedRoomDescriptor> records;
    bool const read = !wmap || Structs::ReadRoomDescriptors(*wmap, records);
    for (auto const& record : records) {
        // An empty name would match the first room by prefix, so it is treated as no room.
        SceneRoom* room = record.roomName.empty() ? nullptr : PickRoomByName(record.roomName.c_str());
        if (!room) {
            sys::println("room descriptors: no room \"%s\"", record.roomName.c_str());
            continue;
        }
        room->InitDescriptor(record.descriptor, defaults, weatherBox);
    }
    // One copy for the manager's life: rooms given the defaults by an earlier call keep pointing at it.
    if (m_defaultDescriptor)
        *m_defaultDescriptor = defaults;
    else
        m_defaultDescriptor = std::make_unique<Structs::RoomDescriptor>(defaults);
    // Runs after the records, so it reaches only rooms that have no descriptor yet.
    for (auto const& room : m_rooms)
        if (!room->GetDescriptor())
            room->InitToDefaultDescriptor(m_defaultDescriptor.get());
    return read;
}

bool CustomSceneManager::CreateRoomsDescriptors(int wmapResourceId, Structs::RoomDescriptor const& defaults, SceneObject* weatherBox)
{
    if (wmapResourceId == -1)
        return CreateRoomsDescriptors(static_cast<DataStream*>(nullptr), defaults, weatherBox);
    ResStream stream(wmapResourceId);
    DataStream in(stream, DataStream::kLittleEndian);
    return CreateRoomsDescriptors(&in, defaults, weatherBox);
}

// With a map, the map decides. Without one, the first room in sorted order whose box holds the
// point wins, even where boxes overlap, and searchNeighbours has no effect.
SceneRoom* CustomSceneManager::PickRoom(vector3df const& position, bool searchNeighbours) const
{
    if (m_roomMap)
        return GetRoom(m_roomMap->PickRoomIndex(position, searchNeighbours));
    for (auto const& room : m_rooms)
        if (room->GetBox().isPointInside(position))
            return room.get();
    return nullptr;
}

// Keeps the current room when the point lies in none, so a short step outside does not lose it.
SceneRoom* CustomSceneManager::UpdateRoom(vector3df const& position, SceneRoom* current) const
{
    SceneRoom* room = PickRoom(position, true);
    return room ? room : current;
}

// Changes room only when the move from one point to the other crosses an ordinary portal; bypasses
// are ignored. The first crossed portal wins, so one call passes through at most one. With no
// current room, the end point is looked up instead.
SceneRoom* CustomSceneManager::UpdateRoomByPortal(vector3df const& from, vector3df const& to, SceneRoom* current) const
{
    if (!current)
        return UpdateRoom(to, nullptr);
    for (int i = 0; i < current->GetNumPortals(); ++i) {
        ScenePortal const* portal = current->GetPortal(i);
        if (portal->GetType() == ScenePortal::k_portal && portal->IsCrossingPortal(from, to))
            return portal->GetRoom();
    }
    return current;
}

void CustomSceneManager::SnapBetweenRoomTiles(vector3df& position, vector3df const& direction) const
{
    if (!m_roomMap)
        return;
    // X comes first: a diagonal direction such as (1, 0, 1) snaps X alone, and a purely vertical
    // one changes nothing.
    if (std::fabs(direction.X) > 0.0f)
        m_roomMap->SnapBetweenTilesX(position);
    else if (std::fabs(direction.Z) > 0.0f)
        m_roomMap->SnapBetweenTilesZ(position);
}

lumora::core::aabbox3df CustomSceneManager::GetGlobalBox() const
{
    // With no rooms, a box two units wide around the origin stands in, so callers get a box with
    // volume.
    if (m_rooms.empty())
        return lumora::core::aabbox3df(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
    lumora::core::aabbox3df box = m_rooms.front()->GetBox();
    for (auto const& room : m_rooms)
        box.addInternalBox(room->GetBox());
    return box;
}

// Starts a new walk from the camera's room. The returned list and its frustum pointers last until
// the next call or FreeRooms. Without a camera or a room the list is empty.
std::vector<SCollectedRoom> const& CustomSceneManager::CollectVisibleRooms(SceneRoom* cameraRoom)
{
    m_cameraRoom = cameraRoom;
    m_collectedRooms.clear();
    SPortalViewFrustumList::s_frustumPool.clear();
    SPortalViewFrustumList::s_cameraFrustum = &m_cameraFrustum;
    // CollectSceneRoom tells a first visit by comparing stamps with the frame id. With an old id,
    // rooms would keep indices into the list just cleared.
    GetNewFrameId();
    lumora::scene::ICameraSceneNode const* camera = getActiveCamera().get();
    if (!cameraRoom || !camera)
        return m_collectedRooms;
    auto const& planes = camera->getViewFrustum().Planes;
    m_cameraFrustum.planes = {planes[1], planes[2], planes[3]};
    // Passes the member itself, since its address marks the camera's frustum. All mask bits are
    // set because no portal has been passed yet.
    CollectSceneRoom(cameraRoom, m_cameraFrustum, 0xFFFFFFFFu, true);
    return m_collectedRooms;
}

// Gives the room one entry per walk however often it is reached: two portals leading to it add two
// frustums to the same entry. Then it follows the portals that portalMask allows.
void CustomSceneManager::CollectSceneRoom(SceneRoom* room, SPortalViewFrustum const& frustum, std::uint32_t portalMask, bool recurse)
{
    int const frameId = m_frameId;
    if (room->m_visitStamp != frameId) {
        room->m_visitStamp = frameId;
        room->m_visibilityIndex = static_cast<int>(m_collectedRooms.size());
        m_collectedRooms.emplace_back();
    }
    // This reference is good only until the recursion below, which may grow the vector and move
    // its entries; nothing after the portal loop starts may use it.
    SCollectedRoom& entry = m_collectedRooms[static_cast<std::size_t>(room->m_visibilityIndex)];
    entry.room = room;
    SPortalViewFrustumList& list = entry.frustums;
    SPortalViewFrustum const* camera = SPortalViewFrustumList::s_cameraFrustum;
    // The camera's whole frustum covers the narrowed ones, so once it stands alone nothing is
    // added, and when it arrives later it replaces those gathered. A full list is left as it is.
    bool const onlyCamera = list.count == 1 && list.frustums[0] == camera;
    if (!onlyCamera && list.count < SPortalViewFrustumList::k_max) {
        if (&frustum == camera) {
            list.frustums[0] = camera;
            list.count = 1;
        } else {
            // The caller's narrowed frustum is a local variable, so the list must point at a
            // pooled copy.
            SPortalViewFrustumList::s_frustumPool.push_back(frustum);
            list.frustums[static_cast<std::size_t>(list.count++)] = &SPortalViewFrustumList::s_frustumPool.back();
        }
    }
    room->Activate(nullptr);
    if (!recurse)
        return;
    for (int i = 0; i < room->GetNumPortals(); ++i) {
        ScenePortal* portal = room->GetPortal(i);
        if (portal->GetType() == ScenePortal::k_bypass) {
            // Bypasses are followed only from the camera's room and without recursion: the room
            // behind is collected, its portals are not.
            if (room == m_cameraRoom)
                CollectScenePortal(portal, frustum, false);
        } else if (i >= 32 || (portalMask >> i) & 1u) {
            // A mask names 32 portals: later ones are taken as visible.
            CollectScenePortal(portal, frustum, true);
        }
    }
}

namespace {

// Drops the fraction, then limits to a byte: 254.9 gives 254, 300 gives 255 and -3 gives 0.
std::uint8_t CurtainByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

} // namespace

void CustomSceneManager::RegisterPortalCurtain(ScenePortal* portal)
{
    using Structs::RoomDescriptor;
    // The twin leads back, so its room is the one this portal is seen from.
    ScenePortal const* twin = portal->GetLinkedPortal();
    SceneRoom const* nearRoom = twin ? twin->GetRoom() : nullptr;
    SceneRoom const* farRoom = portal->GetRoom();
    lumora::scene::ICameraSceneNode const* camera = getActiveCamera().get();
    if (!m_portalCurtains || !SceneSettings::Get().curtains || !nearRoom || !farRoom || !camera ||
        !nearRoom->GetDescriptor() || !farRoom->GetDescriptor())
        return;
    auto const& n = nearRoom->GetDescriptor()->words;
    auto const& f = farRoom->GetDescriptor()->words;
    int const nearLevel = n[RoomDescriptor::k_curtainLevel];
    int const farLevel = f[RoomDescriptor::k_curtainLevel];
    if (nearLevel == farLevel)
        return;
    vector3df const eye = camera->getAbsolutePosition();
    vector3df const centre = portal->GetCenter();
    float const d = (eye - centre).getLength();
    auto const& corners = portal->GetCorners();
    // Light ahead fills the opening with its colour; shade ahead darkens it.
    float const t = std::min((d - 500.0f) / 12000.0f, 1.0f);
    if (t > 0.0f) {
        // The additive curtain fades in through its colour with alpha fixed at 255; the blended
        // one keeps its colour and fades in through alpha.
        if (nearLevel < farLevel)
            m_portalCurtains->RegisterCurtain(
                PortalCurtains::k_additive, corners.data(),
                lumora::video::SColor(255, CurtainByte(t * static_cast<float>(f[RoomDescriptor::k_curtain1R])),
                                      CurtainByte(t * static_cast<float>(f[RoomDescriptor::k_curtain1G])),
                                      CurtainByte(t * static_cast<float>(f[RoomDescriptor::k_curtain1B]))));
        else
            m_portalCurtains->RegisterCurtain(
                PortalCurtains::k_blend, corners.data(),
                lumora::video::SColor(CurtainByte(t * static_cast<float>(f[RoomDescriptor::k_curtain2A])),
                                      CurtainByte(static_cast<float>(f[RoomDescriptor::k_curtain2R])),
                                      CurtainByte(static_cast<float>(f[RoomDescriptor::k_curtain2G])),
                                      CurtainByte(static_cast<float>(f[RoomDescriptor::k_curtain2B]))));
    }
    if (nearLevel >= farLevel)
        return;
    // A bright opening in view glows beyond its edges.
    float const u = std::min((d - 500.0f) / 4500.0f, 1.0f);
    if (!(u > 0.0f))
        return;
    float const v = portal->TestVisibilityFrom(eye, *m_portalCurtains) * u;
    if (!(v > 0.01f))
        return;
    vector3df glow[4];
    // Scales about the centre: a corner 100 units away moves out to 450.
    for (std::size_t i = 0; i < 4; ++i)
        glow[i] = centre + (corners[i] - centre) * 4.5f;
    m_portalCurtains->RegisterCurtain(
        PortalCurtains::k_glow, glow,
        lumora::video::SColor(255, CurtainByte(v * static_cast<float>(f[RoomDescriptor::k_curtain1R])),
                              CurtainByte(v * static_cast<float>(f[RoomDescriptor::k_curtain1G])),
                              CurtainByte(v * static_cast<float>(f[RoomDescriptor::k_curtain1B]))));
}

// Goes through one portal if it is open. The visiting flag stops the walk from re-entering a
// portal it is still inside, yet lets another path use that portal later.
void CustomSceneManager::CollectScenePortal(ScenePortal* portal, SPortalViewFrustum const& frustum, bool recurse)
{
    if (!portal->IsOpen() || portal->m_visiting || !portal->GetRoom())
        return;
    // Every path from here must reach the reset at the end; an early return would shut the portal
    // for all later walks.
    portal->m_visiting = true;
    bool walked = true;
    if (portal->GetType() == ScenePortal::k_bypass) {
        CollectSceneRoom(portal->GetRoom(), frustum, portal->GetPortalToPortalMask(), recurse);
    } else {
        // Narrows a copy, so the room's other portals still start from the full frustum. When
        // nothing is left of it, the room behind is not collected through this portal.
        SPortalViewFrustum narrowed = frustum;
        walked = portal->IntersectViewFrustum(narrowed);
        if (walked) {
            RegisterPortalCurtain(portal);
            CollectSceneRoom(portal->GetRoom(), narrowed, portal->GetPortalToPortalMask(), recurse);
        }
    }
    if (walked && SceneSettings::Get().debugPortals) {
        auto const& c = portal->GetCorners();
        for (std::size_t i = 0; i < 4; ++i)
            RenderDebug(lumora::core::line3df(c[i], c[(i + 1) % 4]), lumora::video::SColor(0xFF00FF00u));
        RenderDebug(portal->GetBox(), lumora::video::SColor(0xFF007F00u));
    }
    portal->m_visiting = false;
}
