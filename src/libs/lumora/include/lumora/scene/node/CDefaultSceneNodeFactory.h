#pragma once
// The engine's own node factory, factory 0 of every scene manager: it names eleven node type
// codes and makes the stock nodes with fixed defaults. Names are case-sensitive.
// "shadowVolume" is named and makes nothing.
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/node/ISceneNodeFactory.h"

#include <vector>

namespace lumora::gui {
class ICursorControl;
}

namespace lumora::scene {

class CSceneManager;

class CDefaultSceneNodeFactory : public ISceneNodeFactory {
public:
    struct SSceneNodeTypePair {
        E_SCENE_NODE_TYPE Type;
        const char* Name;
    };

    // The factory holds the scene manager by plain pointer and must not outlive it.
    CDefaultSceneNodeFactory(CSceneManager* manager, gui::ICursorControl* cursorControl,
                             const boost::intrusive_ptr<io::IFileSystem>& fileSystem);

    boost::intrusive_ptr<ISceneNode> addSceneNode(E_SCENE_NODE_TYPE type, ISceneNode* parent) override;
    boost::intrusive_ptr<ISceneNode> addSceneNode(const char* typeName, ISceneNode* parent) override;
    unsigned getCreatableSceneNodeTypeCount() const override { return static_cast<unsigned>(Types.size()); }
    E_SCENE_NODE_TYPE getCreateableSceneNodeType(unsigned index) const override;
    const char* getCreateableSceneNodeTypeName(unsigned index) const override;
    const char* getCreateableSceneNodeTypeName(E_SCENE_NODE_TYPE type) const override;
    // ESNT_UNKNOWN for a name not in the table (or null).
    E_SCENE_NODE_TYPE getTypeFromName(const char* name) const;
    gui::ICursorControl* getCursorControl() const { return CursorControl; }

private:
    std::vector<SSceneNodeTypePair> Types;
    CSceneManager* Manager;
    gui::ICursorControl* CursorControl;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
};

} // namespace lumora::scene
