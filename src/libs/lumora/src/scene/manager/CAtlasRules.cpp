/*
 * Matches a material's textures with the texture coordinate sets of its vertex streams.
 * applyAtlasRules returns new streams and a table with a texture index for each of their
 * coordinate sets. A rule for the material's effect and technique decides when there is one;
 * otherwise only a single texture or a single coordinate set is handled, and other mixes give an
 * empty result. A rule may also switch the technique of the material passed in.
 */
#include "lumora/scene/manager/CAtlasRules.h"

#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

namespace lumora::scene {

using video::CVertexStreams;
using video::SVertexStream;

namespace {

constexpr unsigned MaxTexCoords = 16;

bool isTexCoord(unsigned attribute) { return attribute >= video::EVA_TEXCOORD0 && attribute <= video::EVA_TEXCOORD15; }

// Attribute is not copied, since the target may be a different coordinate set from the source.
void copyStream(SVertexStream& to, const SVertexStream& from)
{
    to.Buffer = from.Buffer;
    to.Offset = from.Offset;
    to.ValueType = from.ValueType;
    to.ComponentCount = from.ComponentCount;
    to.Stride = from.Stride;
}

const SVertexStream* texCoordStream(const CVertexStreams& streams, unsigned index)
{
    // Null stands for both an index out of range and a set the streams lack, so callers need a
    // single test.
    if (index >= streams.getTexCoordCount() || index >= MaxTexCoords)
        return nullptr;
    const SVertexStream* s = streams.getStream(static_cast<video::E_VERTEX_ATTRIBUTE>(video::EVA_TEXCOORD0 + index));
    return s != streams.getStreamsEnd() ? s : nullptr;
}

// New streams with count coordinate sets and every other attribute of the source copied over.
boost::intrusive_ptr<CVertexStreams> withOtherAttributes(const CVertexStreams& source, unsigned count)
{
    // Counts above 16 are cut to 16. The coordinate sets of the result are left for the caller to
    // fill through copyTexCoord.
    const auto sets = static_cast<std::uint8_t>(count < MaxTexCoords ? count : MaxTexCoords);
    boost::intrusive_ptr<CVertexStreams> result =
        CVertexStreams::allocate(sets, source.getAttributeMask() & ~video::EVA_TEXCOORD_MASK);
    if (!result)
        return result;
    result->setVertexCount(source.getVertexCount());
    for (const SVertexStream* s = source.getStreamsBegin(); s != source.getStreamsEnd(); ++s) {
        if (isTexCoord(s->Attribute))
            continue;
        SVertexStream* d = result->getStream(s->Attribute);
        if (d != result->getStreamsEnd())
            copyStream(*d, *s);
    }
    return result;
}

void copyTexCoord(CVertexStreams& result, const SVertexStream& source, unsigned destination)
{
    // A remap can name a set beyond those allocated; such a target is ignored.
    if (destination >= result.getTexCoordCount())
        return;
    SVertexStream* d = result.getStream(static_cast<video::E_VERTEX_ATTRIBUTE>(video::EVA_TEXCOORD0 + destination));
    if (d != result.getStreamsEnd())
        copyStream(*d, source);
}

} // namespace

// The effect and technique are looked up as a pair: there is no fallback to a rule for the effect
// alone.
const CAtlasRules::SEffectRule* CAtlasRules::getEffectRule(const std::string& effect, const std::string& technique) const
{
    auto it = EffectRules.find({effect, technique});
    return it != EffectRules.end() ? &it->second : nullptr;
}

CAtlasRules::SEffectRule* CAtlasRules::getEffectRule(const std::string& effect, const std::string& technique)
{
    auto it = EffectRules.find({effect, technique});
    return it != EffectRules.end() ? &it->second : nullptr;
}

CAtlasRules::SResult CAtlasRules::applyAtlasRules(const boost::intrusive_ptr<video::CMaterial>& material,
                                                  const boost::intrusive_ptr<const CVertexStreams>& streams,
                                                  const CAtlasRules* rules)
{
    SResult result;
    if (!material || !streams || !material->getMaterialRenderer())
        return result;
    const video::CMaterialRenderer& renderer = *material->getMaterialRenderer();
    const unsigned n = streams->getTexCoordCount();
    unsigned c = 0;
    // Counts the texture parameters by asking again from the ID after each one found. 0xFFFF means
    // none is left; 0xFFFE ends the loop by itself, because its successor would be 0xFFFF.
    for (unsigned short id = renderer.getParameterID(video::ESPT_TEXTURE, 0, false); id != 0xFFFF;
         id = id == 0xFFFE ? 0xFFFF : renderer.getParameterID(video::ESPT_TEXTURE, static_cast<unsigned short>(id + 1), false))
        ++c;
    if (n == 0 || c == 0)
        return result;

    if (rules != nullptr) {
        const char* name = material->getName();
        if (name != nullptr && rules->isExcluded(name))
            return result;
        const unsigned char technique = material->getTechnique();
        // A technique index past the renderer's list is looked up under an empty name instead of
        // being read out of bounds.
        const char* techniqueName =
            technique < renderer.getTechniqueCount() ? renderer.getTechnique(technique).Name.c_str() : nullptr;
        const SEffectRule* rule = rules->getEffectRule(renderer.getName(), techniqueName != nullptr ? techniqueName : "");
        if (rule != nullptr) {
            const unsigned char target = renderer.getTechniqueID(rule->TargetTechnique.c_str());
            // 0xFF means that the renderer does not know the target technique, and the material
            // then keeps its own. Otherwise the caller's material is changed, not a copy.
            if (target != 0xFF)
                material->getState().Technique = target;
            result.Streams = withOtherAttributes(*streams, static_cast<unsigned>(rule->TextureTable.size()));
            if (result.Streams) {
                // One source can feed several new sets: with source 0 mapped to 0 and 1 and a
                // table of 2 entries, old set 0 is written to new sets 0 and 1. Sources that the
                // streams lack are skipped.
                for (const auto& [source, destinations] : rule->CoordinateRemap) {
                    const SVertexStream* s = texCoordStream(*streams, source);
                    if (s == nullptr)
                        continue;
                    for (std::uint8_t d : destinations)
                        copyTexCoord(*result.Streams, *s, d);
                }
                result.Streams->updateStates(false);
            }
            result.TextureTable = rule->TextureTable;
            return result;
        }
    }

    // One texture serves all sets, so n = 3 gives the table 0, 0, 0. Tested before n == 1, so one
    // texture with one set is simply cloned.
    if (c == 1) {
        result.Streams = streams->clone();
        result.TextureTable.assign(n, 0);
    } else if (n == 1) {
        // The only set is repeated for each texture: c = 3 yields three equal sets and the table
        // 0, 1, 2.
        const SVertexStream* s = texCoordStream(*streams, 0);
        result.Streams = withOtherAttributes(*streams, c);
        if (result.Streams) {
            for (unsigned d = 0; s != nullptr && d < c; ++d)
                copyTexCoord(*result.Streams, *s, d);
            result.Streams->updateStates(false);
        }
        for (unsigned i = 0; i < c; ++i)
            result.TextureTable.push_back(static_cast<std::uint8_t>(i));
    }
    return result;
}

} // namespace lumora::scene
