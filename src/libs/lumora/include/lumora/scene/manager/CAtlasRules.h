#pragma once
// Rules for drawing meshes whose textures were packed into an atlas: materials to leave alone,
// and per (effect, technique) the technique to switch to and which texture-coordinate streams
// to build from which. applyAtlasRules gives a material's mesh its new streams and one byte per
// coordinate stream for binding the atlas textures; without a rule, one texture takes a clone
// of the streams and several textures over one coordinate set share that set.
//
// Rules come from scene databases: source and destination coordinate indices out of range are
// skipped, and at most 16 coordinate streams are made.
#include "lumora/video/driver/CVertexStreams.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumora::video {
class CMaterial;
}

namespace lumora::scene {

class CAtlasRules {
public:
    struct SEffectRule {
        std::string SourceTechnique;
        std::string TargetTechnique;
        // Source coordinate index -> the destination indices that receive a copy of it.
        std::map<std::uint8_t, std::vector<std::uint8_t>> CoordinateRemap;
        // One byte per destination coordinate stream.
        std::vector<std::uint8_t> TextureTable;
    };

    struct SResult {
        // Empty: the mesh keeps its streams.
        boost::intrusive_ptr<video::CVertexStreams> Streams;
        std::vector<std::uint8_t> TextureTable;
    };

    void addExclude(const std::string& name) { Excludes.insert(name); }
    bool isExcluded(const std::string& name) const { return Excludes.count(name) != 0; }
    void addEffectRule(const std::string& effect, const std::string& technique, const SEffectRule& rule)
    {
        EffectRules[{effect, technique}] = rule;
    }
    const SEffectRule* getEffectRule(const std::string& effect, const std::string& technique) const;
    SEffectRule* getEffectRule(const std::string& effect, const std::string& technique);

    // May switch the material's technique to the rule's target technique.
    static SResult applyAtlasRules(const boost::intrusive_ptr<video::CMaterial>& material,
                                   const boost::intrusive_ptr<const video::CVertexStreams>& streams,
                                   const CAtlasRules* rules);

private:
    std::set<std::string> Excludes;
    std::map<std::pair<std::string, std::string>, SEffectRule> EffectRules;
};

} // namespace lumora::scene
