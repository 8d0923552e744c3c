#pragma once
// The scene manager: it owns the root of the scene graph and runs the per-frame scene work.
// A frame is update (time step, animation and absolute positions) then drawAll: the active
// camera registers, the culler walks the tree and lets every node that survives register its
// entries through registerNode, and the per-pass render lists are sorted and drawn in pass
// order through the video driver. It also creates nodes by type name through its node
// factories, keeps the mesh cache, and saves and loads scene files.
//
// Render-list entries hold plain node and material pointers for one frame: a node that must go
// away during a frame is queued with addToDeletionQueue and removed after every list is drawn.
// Emptying a list keeps its storage, so a steady frame allocates nothing.
#include "lumora/core/IObject.h"
#include "lumora/core/vector3d.h"
#include "lumora/gui/environment/ICursorControl.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/node/ESceneNodeRenderPass.h"
#include "lumora/scene/node/ESceneNodeTypes.h"
#include "lumora/scene/manager/IMeshCache.h"
#include "lumora/scene/node/IShadowReceiverTarget.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/culling/ICuller.h"
#include "lumora/video/driver/IRenderedNodeSource.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/image/SColorf.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

#include "lumora/io/IXMLReader.h"

namespace lumora::io {
class IXMLWriter;
class IReadFile;
class IWriteFile;
} // namespace lumora::io

namespace lumora::video {
class CMaterial;
}

namespace lumora::scene {

class ISceneNode;
class ICameraSceneNode;
class ISceneNodeAnimator;
class ISceneNodeFactory;
class ISceneUserDataSerializer;
class IMesh;
class CSceneManagerRootNode;
class IBatchCompiler;
class ISplitSegmentChoiceCallback;

// What scene nodes register through.
class INodeRegisterer {
public:
    virtual ~INodeRegisterer() = default;
    virtual bool registerNode(ISceneNode* node, const void* cullingContext,
                              const boost::intrusive_ptr<video::CMaterial>& material, void* renderData,
                              E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position,
                              int layer) = 0;
};

class CSceneManager : public IObject,
                      public INodeRegisterer,
                      public virtual io::IAttributeExchangingObject,
                      public video::IRenderedNodeSource {
public:
    using NodeList = std::vector<boost::intrusive_ptr<ISceneNode>>;

    struct SUnsortedNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        int extra() const { return 0; }
    };
    struct SRenderDataSortNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        int extra() const { return 0; }
        bool operator<(const SRenderDataSortNodeEntry& o) const
        {
            return reinterpret_cast<std::uintptr_t>(RenderData) < reinterpret_cast<std::uintptr_t>(o.RenderData);
        }
    };
    struct SDrawLayerDistanceNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        double Distance = 0.0;
        int extra() const;
        bool operator<(const SDrawLayerDistanceNodeEntry& o) const;
    };
    struct SDefaultNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        video::CMaterial* Material = nullptr;
        int Layer = 0;
        // The node's getRenderVertexCount(RenderData) and the material's getHashCode(), taken
        // by sortDefaultEntries just before it sorts, so the sort reads no material and calls
        // no node: with different keys operator< of the materials is the order of the keys.
        int VertexCount = 0;
        std::uint64_t MaterialKey = 0;
        int extra() const { return Layer; }
        bool operator<(const SDefaultNodeEntry& o) const;
    };
    // Takes every entry's material key and vertex count, then sorts the entries in place (the
    // engine's heap sort).
    static void sortDefaultEntries(SDefaultNodeEntry* entries, int count);
    struct STransparentNodeEntry {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        video::CMaterial* Material = nullptr;
        int Layer = 0;
        float Distance = 0.0f;
        int extra() const { return Layer; }
        bool operator<(const STransparentNodeEntry& o) const;
    };

    CSceneManager(const boost::intrusive_ptr<video::IVideoDriver>& driver,
                  const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                  const boost::intrusive_ptr<ICuller>& culler,
                  const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
                  const boost::intrusive_ptr<IMeshCache>& meshCache,
                  const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment);
    ~CSceneManager() override;
    CSceneManager(const CSceneManager&) = delete;
    CSceneManager& operator=(const CSceneManager&) = delete;

    // ---- registration ----
    // Files one entry; false for a pass above 8 and for a second camera registration of a node.
    // A layer of ESNRP_NODE_LAYER means the node's own rendering layer.
    bool registerNode(ISceneNode* node, const void* cullingContext,
                      const boost::intrusive_ptr<video::CMaterial>& material, void* renderData,
                      E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position, int layer) override;

    // ---- scene attributes: "Name", "Id" of the root and "AmbientLight" ----
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // ---- look-ups, from start or the root ----
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromId(int id, ISceneNode* start = nullptr);
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromUID(const char* uid, ISceneNode* start = nullptr);
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromName(const char* name, ISceneNode* start = nullptr);
    virtual boost::intrusive_ptr<ISceneNode> getSceneNodeFromType(E_SCENE_NODE_TYPE type,
                                                                  ISceneNode* start = nullptr);
    virtual void getSceneNodesFromType(E_SCENE_NODE_TYPE type, NodeList& out, ISceneNode* start = nullptr);

    // ---- the frame ----
    // Culls and registers a subtree (the root for null); nothing without an active camera.
    virtual void registerSceneNodes(const boost::intrusive_ptr<ISceneNode>& node);
    virtual void registerSceneNodes(const NodeList& nodes);
    // Registers a subtree for batch compilation: every visible node, without culling.
    virtual void registerSceneNodesCompile(const boost::intrusive_ptr<ISceneNode>& node);
    virtual void registerSceneNodesCompile(const NodeList& nodes);
    // Merges the static geometry of a subtree (the root for null) through the compiler's batch
    // driver into the compiler's batch mesh. The split callback is accepted and not used.
    virtual void compile(const boost::intrusive_ptr<ISceneNode>& node, IBatchCompiler* compiler,
                         ISplitSegmentChoiceCallback* callback = nullptr);
    virtual void compile(const NodeList& nodes, IBatchCompiler* compiler, ISplitSegmentChoiceCallback* callback = nullptr);
    virtual void drawAll(const boost::intrusive_ptr<ISceneNode>& node = nullptr, bool skipRegistration = false,
                         bool clearLists = true);
    virtual void drawAll(const NodeList& nodes, bool skipRegistration = false, bool clearLists = true);
    virtual void drawInit(video::IVideoDriver* driver);
    virtual void setupCamera();
    virtual void renderLists(video::IVideoDriver* driver, bool clearLists);
    virtual void renderListsCompile(video::IVideoDriver* driver);
    virtual void drawShadowReceivers();
    // -123456.0 takes the step from the engine timer. The step is clamped to [0, 100] ms.
    virtual void update(float timeMs = -123456.0f, bool timeOnly = false);
    // Removes the root's children and the shadow-receiver targets.
    virtual void clear();

    // ---- scene creation and scene files ----
    // Asks the factories, last registered first; the parent defaults to the root.
    virtual boost::intrusive_ptr<ISceneNode> addSceneNode(const char* typeName, ISceneNode* parent = nullptr);
    virtual bool saveScene(const char* fileName, ISceneUserDataSerializer* serializer = nullptr);
    virtual bool saveScene(const boost::intrusive_ptr<io::IWriteFile>& file,
                           ISceneUserDataSerializer* serializer = nullptr);
    // Adds the file's nodes under the root; corrupt files log and answer false or load what
    // they can.
    virtual bool loadScene(const char* fileName, ISceneUserDataSerializer* serializer = nullptr);
    virtual bool loadScene(const boost::intrusive_ptr<io::IReadFile>& file,
                           ISceneUserDataSerializer* serializer = nullptr);

    void registerSceneNodeFactory(const boost::intrusive_ptr<ISceneNodeFactory>& factory);
    ISceneNodeFactory* getSceneNodeFactory(unsigned index) const;
    unsigned getSceneNodeFactoryCount() const { return static_cast<unsigned>(Factories.size()); }
    ISceneNodeFactory* getDefaultSceneNodeFactory() const { return getSceneNodeFactory(0); }
    // Null when no factory names the type.
    const char* getSceneNodeTypeName(E_SCENE_NODE_TYPE type) const;

    // ---- state ----
    ISceneNode* getRootSceneNode() const;
    const boost::intrusive_ptr<ICameraSceneNode>& getActiveCamera() const { return ActiveCamera; }
    void setActiveCamera(const boost::intrusive_ptr<ICameraSceneNode>& camera);
    void setAmbientLight(const video::SColorf& color) { AmbientLight = color; }
    const video::SColorf& getAmbientLight() const { return AmbientLight; }
    void setShadowColor(video::SColor color);
    video::SColor getShadowColor() const { return ShadowColors[0]; }
    E_SCENE_NODE_RENDER_PASS getSceneNodeRenderPass() const { return CurrentRenderPass; }
    E_SCENE_NODE_RENDER_PASS setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass);
    // The node drawn now and the one drawn next (null after the last entry of a list), with
    // their render data and extra value (the layer for light, solid and transparent entries).
    ISceneNode* getCurrentRenderedNode(void** renderData = nullptr, int* extra = nullptr) const;
    // The current rendered node, for the driver.
    video::IRenderedNode* getRenderedNode() const override;
    ISceneNode* getNextRenderedNode(void** renderData = nullptr, int* extra = nullptr) const;
    // Run with a null node at the next update, then forgotten: register again every frame.
    void registerCCDIKAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    void addShadowReceiverTarget(const boost::intrusive_ptr<IShadowReceiverTarget>& target);
    void removeShadowReceiverTarget(const boost::intrusive_ptr<IShadowReceiverTarget>& target);
    void removeShadowReceiverTarget(const video::ITexture* texture);
    std::size_t getShadowReceiverTargetCount() const { return ShadowReceiverTargets.size(); }
    // The node leaves its parent at the end of the next renderLists.
    void addToDeletionQueue(const boost::intrusive_ptr<ISceneNode>& node);
    void clearDeletionList();
    boost::intrusive_ptr<IMesh> getMesh(const char* name) const;
    ISceneCollisionManager* getSceneCollisionManager() const { return CollisionManager.get(); }

    // The driver drawing and registration use now.
    video::IVideoDriver* getVideoDriver() const { return Driver; }
    io::IFileSystem* getFileSystem() const { return FileSystem.get(); }
    gui::IGUIEnvironment* getGUIEnvironment() const { return GUIEnvironment.get(); }
    gui::ICursorControl* getCursorControl() const { return CursorControl.get(); }
    IMeshCache* getMeshCache() const { return MeshCache.get(); }
    ICuller* getCuller() const { return Culler.get(); }
    void setCuller(const boost::intrusive_ptr<ICuller>& culler) { Culler = culler; }
    INodeRegisterer* getNodeRegisterer() const { return NodeRegisterer; }
    const core::vector3df& getCameraPosition() const { return CameraPosition; }

    float getTotalTime() const { return TotalTime; }
    float getTimeStep() const { return TimeStep; }
    std::uint32_t getUpdateCount() const { return UpdateCounter; }
    // Statistics of the last frame.
    std::uint32_t getCullTestCount() const { return CullTests; }
    std::uint32_t getCulledCount() const { return CulledNodes; }
    std::uint32_t getTimeUpdatedCount() const { return TimeUpdatedNodes; }
    std::uint32_t getAnimatedCount() const { return AnimatedNodes; }
    std::uint32_t getTraversedCount() const { return TraversedNodes; }
    bool isCompiling() const { return Compiling; }
    // Sets the compiling flag for a batch compile; answers whether this call set it.
    bool beginCompile();
    void endCompile(bool setHere);

protected:
    template <class Entry>
    void renderList(std::vector<Entry>& list, E_SCENE_NODE_RENDER_PASS pass, bool clearList, bool compile);
    void fileDefault(ISceneNode* node, void* renderData, video::CMaterial* material, int layer);
    void fileTransparent(ISceneNode* node, void* renderData, video::CMaterial* material, int layer,
                         const core::vector3df* position);
    void renderListsImpl(video::IVideoDriver* driver, bool clearLists, bool compile);

    boost::intrusive_ptr<ISceneNode> readSceneNode(io::IXMLReader* reader, ISceneNode* parent,
                                                   ISceneUserDataSerializer* serializer, int depth);
    void readMaterials(io::IXMLReader* reader);
    void readUserData(io::IXMLReader* reader, ISceneNode* node, ISceneUserDataSerializer* serializer);
    bool writeSceneNode(io::IXMLWriter* writer, ISceneNode* node, ISceneUserDataSerializer* serializer);

    struct SRenderedNode {
        ISceneNode* Node = nullptr;
        void* RenderData = nullptr;
        int Extra = 0;
    };

    boost::intrusive_ptr<CSceneManagerRootNode> RootNode;
    // Equal to the owned driver except while a batch is compiled.
    video::IVideoDriver* Driver;
    boost::intrusive_ptr<video::IVideoDriver> OwnedDriver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<gui::IGUIEnvironment> GUIEnvironment;
    boost::intrusive_ptr<gui::ICursorControl> CursorControl;
    boost::intrusive_ptr<ICuller> Culler;
    INodeRegisterer* NodeRegisterer;

    std::vector<SUnsortedNodeEntry> ShadowReceiverList;
    std::vector<SUnsortedNodeEntry> CameraList;
    std::vector<SDrawLayerDistanceNodeEntry> LightList;
    std::vector<SRenderDataSortNodeEntry> ShadowVolumeList;
    std::vector<SRenderDataSortNodeEntry> AfterShadowsList;
    std::vector<SUnsortedNodeEntry> SkyBoxList;
    std::vector<SDefaultNodeEntry> SolidList;
    std::vector<STransparentNodeEntry> TransparentList;

    std::vector<boost::intrusive_ptr<IShadowReceiverTarget>> ShadowReceiverTargets;
    std::vector<boost::intrusive_ptr<ISceneNodeAnimator>> IKAnimators;
    SRenderedNode CurrentRendered;
    SRenderedNode NextRendered;
    NodeList DeletionQueue;
    std::vector<boost::intrusive_ptr<ISceneNodeFactory>> Factories;
    boost::intrusive_ptr<ICameraSceneNode> ActiveCamera;
    core::vector3df CameraPosition;
    video::SColor ShadowColors[4];
    video::SColorf AmbientLight{0.0f, 0.0f, 0.0f, 0.0f};
    boost::intrusive_ptr<IMeshCache> MeshCache;
    E_SCENE_NODE_RENDER_PASS CurrentRenderPass = ESNRP_NONE;
    float TotalTime = 0.0f;
    std::uint32_t UpdateCounter = 0;
    float TimeStep = 0.0f;
    std::uint32_t CullTests = 0;
    std::uint32_t CulledNodes = 0;
    std::uint32_t TimeUpdatedNodes = 0;
    std::uint32_t AnimatedNodes = 0;
    std::uint32_t TraversedNodes = 0;
    bool Compiling = false;
    boost::intrusive_ptr<ISceneCollisionManager> CollisionManager;
};

} // namespace lumora::scene
