#pragma once
// A template restricts which animations enter an animation set when it compiles and supplies
// rest values for channels no library animates. Each compile runs one cycle: setUnAdded(),
// isAnimationExist() for every library animation (it marks the entry it matches), then
// addChannels(), which gives every entry nothing matched a channel record of its own.
//
// Channel records are read with the database they live in, since their texts are references
// inside that database's image. The template owns its entries and their channel records.
#include "lumora/collada/file/CColladaDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumora::scene {
class ISceneNode;
}

namespace lumora::collada {

class CAnimationTrackEx;

struct SAnimationTemplate {
    // Set when an animation matched the entry or addChannels() gave it a channel record.
    std::uint8_t added = 0;
    // Transformation group: 1 position, 5 rotation, 10 scale.
    std::int32_t group = 0;
    // The node the entry stands for, when it was made from a scene node.
    scene::ISceneNode* node = nullptr;
    // The target name channels carry for the node (its UID, or the node record's id).
    std::string uid;
    // The database the node was built from.
    const CColladaDatabase* database = nullptr;
    // Made by addChannels(): kind = group; its target is `uid` (image texts cannot point at
    // memory of ours).
    std::unique_ptr<SChannel> channel;
};

class IAnimationSetTemplate {
public:
    IAnimationSetTemplate() = default;
    IAnimationSetTemplate(const IAnimationSetTemplate&) = delete;
    IAnimationSetTemplate& operator=(const IAnimationSetTemplate&) = delete;
    virtual ~IAnimationSetTemplate();

    // Whether an entry stands for the channel (a record of `owner`); marks that entry.
    virtual bool isAnimationExist(const SChannel* channel, const CColladaDatabase& owner) = 0;
    // A rest value for the channel, of `size` bytes.
    virtual bool getDefaultValue(const SChannel* channel, const CColladaDatabase& owner, std::uint32_t size,
                                 const void** value) const = 0;

    // Clears every entry's mark and forgets its channel record.
    void setUnAdded();
    // Gives every unmarked entry a channel record and marks it; the lists are not changed.
    void addChannels(std::vector<const SChannel*>* channels, std::vector<const CAnimationTrackEx*>* tracks);

    const std::vector<std::unique_ptr<SAnimationTemplate>>& getEntries() const { return Entries; }

protected:
    std::vector<std::unique_ptr<SAnimationTemplate>> Entries;
};

} // namespace lumora::collada
