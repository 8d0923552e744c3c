/*
 * Builds particle emitter and force scene nodes from the records of a COLLADA database. An emitter
 * record is first decoded into a plain description, which moves into a new node; the node then
 * gets a particle system for a template mesh or for billboards, the billboard orientation, and a
 * track source. Fields are read by byte offset, so the offsets must agree with the record layout.
 * Bad data leads to defaults, clamped counts, a warning or, for forces, a null result, while an
 * emitter node is returned even when it has no particle system.
 */
#include "lumora/collada/ParticleConstruction.h"

#include "lumora/collada/animation/CParticleTrackSource.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SLight.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/os/Printer.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"

#include <cstring>
#include <span>

namespace lumora::collada {

namespace {

// 16-bit indices reach 16384 billboard quads.
constexpr std::int32_t kMaxParticles = 16384;

// Little-endian fields of a record already checked to lie inside the image.
struct SRecordView {
    const unsigned char* Base;

    // Puts the value together byte by byte, so neither alignment nor the host's byte order
    // matters. Each byte is widened before its shift, because a promoted int shifted by 24 could
    // run into the sign bit. The bytes 00 00 80 3F give 0x3F800000, which real turns into 1.0.
    // Nothing is checked here: offset + 3 must still lie inside the record.
    std::uint32_t word(std::uint32_t offset) const
    {
        return std::uint32_t{Base[offset]} | std::uint32_t{Base[offset + 1]} << 8 | std::uint32_t{Base[offset + 2]} << 16 |
               std::uint32_t{Base[offset + 3]} << 24;
    }
    std::int32_t integer(std::uint32_t offset) const { return static_cast<std::int32_t>(word(offset)); }
    std::uint8_t byte(std::uint32_t offset) const { return Base[offset]; }
    // Reads three floats stored in the record itself, at offset, offset + 4 and offset + 8,
    // whereas floats follows a reference to a table elsewhere.
    void reals(std::uint32_t offset, float (&out)[3]) const
    {
        for (std::uint32_t i = 0; i < 3; ++i)
            out[i] = real(offset + 4 * i);
    }
    float real(std::uint32_t offset) const
    {
        const std::uint32_t w = word(offset);
        float f;
        // Copying the bits avoids the aliasing violation that reading the integer through a float
        // pointer would be.
        std::memcpy(&f, &w, 4);
        return f;
    }
    // A table of n floats the record refers to; false (and out untouched) when it is missing or
    // lies outside the image.
    bool floats(const CColladaDatabase& db, std::uint32_t offset, float* out, int n) const
    {
        const std::span<const float> table = db.get(res::Ref<float>{word(offset)}, n);
        if (table.size() != static_cast<std::size_t>(n))
            return false;
        std::memcpy(out, table.data(), sizeof(float) * static_cast<std::size_t>(n));
        return true;
    }
};

// Decodes like SRecordView::real, but from a bare parameter block. The caller must have checked
// that the block reaches offset + 4 bytes; buildForce does so once for the whole block.
float realAt(const std::uint8_t* block, std::uint32_t offset)
{
    const std::uint32_t w = std::uint32_t{block[offset]} | std::uint32_t{block[offset + 1]} << 8 |
                            std::uint32_t{block[offset + 2]} << 16 | std::uint32_t{block[offset + 3]} << 24;
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

std::int32_t integerAt(const std::uint8_t* block, std::uint32_t offset)
{
    return static_cast<std::int32_t>(std::uint32_t{block[offset]} | std::uint32_t{block[offset + 1]} << 8 |
                                     std::uint32_t{block[offset + 2]} << 16 | std::uint32_t{block[offset + 3]} << 24);
}

// How a billboard stands: facing the camera about the system's "Direction" or about the
// particle's velocity, or about fixed half-length axes (each only when given).
enum class EOrientation { Direction, Velocity, Axes };

template <class P>
void orient(ps::IParticleContext<P>& context, EOrientation orientation, const float* axisA, const float* axisB)
{
    switch (orientation) {
    case EOrientation::Direction:
    case EOrientation::Velocity:
        // The two modes share their axis locks and differ in where the axis comes from, so exactly
        // one of these two flags ends up true.
        context.AlignToVelocity = orientation == EOrientation::Velocity;
        context.DirectionFromParameter = orientation == EOrientation::Direction;
        context.AxisLock1 = false;
        context.AxisLock2 = true;
        break;
    case EOrientation::Axes:
        // An axis that is not given leaves its lock and vector as the system had them. A given one
        // keeps its direction but not its length: (0, 3, 0) becomes (0, 0.5, 0).
        if (axisA != nullptr) {
            context.AxisLock1 = true;
            context.BillboardAxis1 = ps::normalized({axisA[0], axisA[1], axisA[2]}) / 2.0f;
        }
        if (axisB != nullptr) {
            context.AxisLock2 = true;
            context.BillboardAxis2 = ps::normalized({axisB[0], axisB[1], axisB[2]}) / 2.0f;
        }
        break;
    }
}

// The template mesh of a mesh emitter: buffer 0 of the geometry that the first instance of its
// render settings' node names. Null (logged) when any of it is missing or the bakers cannot
// copy it.
boost::intrusive_ptr<const scene::CMeshBuffer> emitterMesh(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                           const void* record, const std::string& id)
{
    // Each step passes a null on to the next, so the single test of buffer below covers a break
    // anywhere in the chain.
    const SInstanceEntry* entry = db.getResFile() ? db.getResFile()->getEmitterNodeInstance(record) : nullptr;
    const SInstance* instance = entry != nullptr ? db.get(entry->Instance) : nullptr;
    const char* geometry = instance != nullptr ? db.urlId(instance->Url) : nullptr;
    const boost::intrusive_ptr<IMesh> mesh = geometry != nullptr ? db.constructGeometry(driver, geometry) : nullptr;
    boost::intrusive_ptr<const scene::CMeshBuffer> buffer;
    // The buffer has its own counted reference, which lets it be returned although mesh goes away
    // at the end of this function.
    if (mesh && mesh->getMeshBufferCount() > 0)
        buffer = mesh->getMeshBuffer(0);
    if (!buffer) {
        os::Printer::logf(ELL_WARNING, "emitter \"%s\": its particle mesh is missing", id.c_str());
        return nullptr;
    }
    // The result is the reason as text, or null when the buffer can be used.
    if (const char* why = ps::IParticleSystemSceneNode::whyNotBakeable(*buffer)) {
        os::Printer::logf(ELL_WARNING, "emitter \"%s\": its particle mesh is not drawn: %s", id.c_str(), why);
        return nullptr;
    }
    return buffer;
}

std::uint32_t attributeMask(const scene::CMeshBuffer& mesh)
{
    // A buffer without vertex streams yields an empty mask instead of a null dereference.
    return mesh.getVertexStreams() ? mesh.getVertexStreams()->getActiveAttributeMask() : 0u;
}

} // namespace

ps::SEmitterDesc readEmitter(const CColladaDatabase& db, const SEmitter& record)
{
    // Offsets count from the start of the record. The farthest read is the four-byte reference at
    // 140, so the record must span at least 144 bytes.
    const SRecordView r{reinterpret_cast<const unsigned char*>(&record)};
    ps::SEmitterDesc e;
    if (const char* id = db.text(record.Id))
        e.Id = id;
    e.EmitterType = r.integer(8);
    // The result is not tested: without a readable table, Shape keeps the values the description
    // starts with.
    r.floats(db, 12, e.Shape, 3);
    e.MaxParticles = r.integer(24);
    e.BirthRate = r.real(32);
    e.Life = r.real(40);
    e.LifeVariation = r.real(44);
    e.TargetSize = r.real(48);
    e.SizeVariation = r.real(52);
    e.SizeGrowthTime = r.real(56);
    e.SizeFadeTime = r.real(60);
    e.Speed = r.real(64);
    e.SpeedVariation = r.real(68);
    e.DirectionKind = r.integer(72);
    // A direction kind is of no use without its four floats, so it falls back to EDK_NONE when
    // they cannot be read. The kind is tested first, so the reference is not followed for an
    // emitter that has no direction.
    if (e.DirectionKind != ps::SEmitterDesc::EDK_NONE && !r.floats(db, 76, e.Direction, 4))
        e.DirectionKind = ps::SEmitterDesc::EDK_NONE;
    e.AnimOffset = r.real(92);
    e.AnimOffsetVariation = r.real(96);
    e.DiffuseColorAnimKeyMappingType = r.integer(100);
    e.DiffuseColorAnimLength = r.real(104);
    e.DiffuseColorAnimLengthVariation = r.real(108);
    e.DiffuseColorAnimScaleMultiplier = r.real(112);
    e.DiffuseColorAnimScaleMultiplierVariation = r.real(116);
    e.SpinTime = r.real(120);
    e.SpinVariation = r.real(124);
    e.SpinPhase = r.real(128);
    e.SpinPhaseVariation = r.real(132);
    e.SpinAxisType = r.integer(136);
    // Type 1 is the case that needs the axis table; without the table the type drops to 0.
    if (e.SpinAxisType == 1 && !r.floats(db, 140, e.SpinAxis, 4))
        e.SpinAxisType = 0;
    // The count from the file is what the system reserves: bounded by what one draw can hold.
    if (e.MaxParticles < 0 || e.MaxParticles > kMaxParticles) {
        os::Printer::logf(ELL_WARNING, "emitter \"%s\": %d particles, kept to 0..%d", e.Id.c_str(),
                          static_cast<int>(e.MaxParticles), kMaxParticles);
        // A count of 20000 becomes 16384 and -5 becomes 0. At four corners a quad, 16384 quads use
        // 65536 vertices, numbered 0 to 65535, which is the whole 16-bit range.
        e.MaxParticles = e.MaxParticles < 0 ? 0 : kMaxParticles;
    }
    return e;
}

ps::SNimbusEmitterDesc readNimbusEmitter(const CColladaDatabase& db, const SNimbusEmitter& record)
{
    // The farthest field read is the float at 308, so the record must span at least 312 bytes.
    const SRecordView r{reinterpret_cast<const unsigned char*>(&record)};
    ps::SNimbusEmitterDesc e;
    if (const char* id = db.text(record.Id))
        e.Id = id;
    e.EmitterType = r.integer(8);
    r.floats(db, 12, e.Shape, 3);
    e.BirthRate = r.real(16);
    e.BirthRateVariation = r.real(20);
    e.MaxParticles = r.integer(24);
    e.MaxParticlesVariation = r.integer(28);
    e.Life = r.real(32);
    e.LifeVariation = r.real(36);
    if ((record.Flags & SNimbusEmitter::ENF_MESH) != 0) {
        // The block must be there in full, as the last byte read is number 53 of 54. If it is not,
        // the up vector and both alignment bytes keep their defaults; the emitter is still read.
        const std::span<const std::uint8_t> mesh = db.get(record.RenderData, 54);
        if (mesh.size() == 54) {
            const SRecordView m{mesh.data()};
            m.reals(4, e.UpVector);
            e.AlignUpToVelocity = m.byte(52);
            e.KeepAlignUpToVelocity = m.byte(53);
        }
    }
    // Sizes, directions and spin axes lie in this record itself, so unlike in readEmitter they
    // need no fallback for a missing table.
    r.reals(48, e.TargetSize);
    r.reals(60, e.SizeVariation);
    r.reals(72, e.SizeScale);
    e.SizeVariationUniform = r.byte(84);
    e.SizeScaleOverLife = r.byte(85);
    e.Speed = r.real(88);
    e.SpeedVariation = r.real(92);
    e.SpeedScale = r.real(96);
    e.SpeedScaleOverLife = r.byte(100);
    r.reals(104, e.Direction);
    r.reals(116, e.DirectionVariation);
    e.StartAngleType = r.byte(128);
    e.SpinKeepAlignedToMotion = r.byte(129);
    e.SpinPhase = r.real(132);
    e.SpinPhaseVariation = r.real(136);
    e.SpinTime = r.real(140);
    e.SpinVariation = r.real(144);
    e.SpinScale = r.real(148);
    e.SpinScaleOverLife = r.byte(152);
    e.SpinAxisInLocalSpace = r.byte(157);
    r.reals(160, e.SpinAxis);
    r.reals(172, e.SpinAxisVariation);
    r.reals(184, e.SpinPivotPoint);
    e.FlipU = r.byte(196);
    e.FlipV = r.byte(197);
    e.FlipRandom = r.byte(198);
    e.MotionRandom = r.real(200);
    e.MotionRandomVariation = r.real(204);
    e.MotionRandomScale = r.real(208);
    e.MotionRandomChangeTime = r.real(212);
    e.MotionRandomRandomness = r.real(216);
    e.MotionRandomScaleOverLife = r.byte(220);
    e.MotionRandomChangeTimeOverLife = r.byte(221);
    e.MotionRandomRandomnessOverLife = r.byte(222);
    e.TextureSubDiviseH = r.byte(224);
    e.TextureSubDiviseV = r.byte(225);
    e.TextureSubDiviseRandomPick = r.byte(226);
    e.AnimOffset = r.real(264);
    e.AnimOffsetVariation = r.real(268);
    e.DiffuseColorAnimKeyMappingType = r.integer(272);
    e.DiffuseColorAnimLength = r.real(276);
    e.DiffuseColorAnimLengthVariation = r.real(280);
    e.DiffuseColorAnimScaleMultiplier = r.real(284);
    e.DiffuseColorAnimScaleMultiplierVariation = r.real(288);
    e.TextureTranformAnimKeyMappingType = r.integer(292);
    e.TextureTranformAnimLength = r.real(296);
    e.TextureTranformAnimLengthVariation = r.real(300);
    e.TextureTransformAnimScaleMultiplier = r.real(304);
    e.TextureTransformAnimScaleMultiplierVariation = r.real(308);
    // Counts from the file are what the system reserves: bounded by what one draw can hold.
    const auto bound = [&e](std::int32_t& v, const char* what) {
        // The range is symmetric because a variation may be negative: -20000 becomes -16384 and
        // 300 stays as it is. The value is changed in place through the reference.
        if (v < -kMaxParticles || v > kMaxParticles) {
            os::Printer::logf(ELL_WARNING, "emitter \"%s\": %s %d kept to %d", e.Id.c_str(), what, static_cast<int>(v),
                              kMaxParticles);
            v = v < 0 ? -kMaxParticles : kMaxParticles;
        }
    };
    bound(e.MaxParticles, "particle count");
    bound(e.MaxParticlesVariation, "particle count variation");
    // bound lets negative values down to -16384 through, so the count itself still has to be
    // raised to 0; a variation keeps its sign.
    if (e.MaxParticles < 0)
        e.MaxParticles = 0;
    return e;
}

boost::intrusive_ptr<scene::ISceneNode> buildEmitter(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                     const SEmitter& record, const res::vector<res::String>* names)
{
    ps::SEmitterDesc desc = readEmitter(db, record);
    // Copied now because desc is moved into the node next, while the warnings below still need the
    // id.
    const std::string id = desc.Id;
    boost::intrusive_ptr<ps::CParticleSystemSceneNode> node(
        new ps::CParticleSystemSceneNode(std::move(desc), readNames(db, names)));
    if (record.RenderKind == SEmitter::ERK_MESH) {
        // Without a usable mesh initParticleSystem is not called; emitterMesh has then logged the
        // reason, and the node goes on without a system.
        if (const boost::intrusive_ptr<const scene::CMeshBuffer> mesh = emitterMesh(db, driver, &record, id))
            node->initParticleSystem(driver, false, attributeMask(*mesh), mesh);
    } else if (record.RenderKind == SEmitter::ERK_SPRITES) {
        const SEmitterSpriteData* sprite = db.get(record.RenderData.as<SEmitterSpriteData>());
        // Sprite types 3 and 4 are drawn. Missing sprite data takes the other branch as well and
        // is logged as type -1.
        if (sprite != nullptr && (sprite->SpriteType == 3 || sprite->SpriteType == 4)) {
            node->initParticleSystem(driver, true, ps::IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
            // The pointer is dereferenced without a test, so this relies on initParticleSystem
            // having just created the system and must stay after it.
            ps::IParticleSystem<ps::SParticle>& system = *node->getParticleSystem();
            // With no flags set, or a mode not listed below, the system keeps the orientation it
            // was initialised with.
            if (sprite->Flags != 0) {
                switch (sprite->OrientationMode) {
                case 1:
                    // Bit 2 says that AxisA is given and bit 4 that AxisB is: flags of 6 pass both
                    // axes, flags of 2 only the first, and orient leaves the other one alone.
                    orient(system, EOrientation::Axes, (sprite->Flags & 2u) != 0 ? sprite->AxisA : nullptr,
                           (sprite->Flags & 4u) != 0 ? sprite->AxisB : nullptr);
                    break;
                case 2: orient(system, EOrientation::Direction, nullptr, nullptr); break;
                case 3: orient(system, EOrientation::Velocity, nullptr, nullptr); break;
                default: break;
                }
            }
        } else {
            os::Printer::logf(ELL_WARNING, "emitter \"%s\": sprites of type %d are not drawn", id.c_str(),
                              sprite != nullptr ? static_cast<int>(sprite->SpriteType) : -1);
        }
    } else {
        os::Printer::logf(ELL_WARNING, "emitter \"%s\": render kind %d is not drawn", id.c_str(),
                          static_cast<int>(record.RenderKind));
    }
    // The track source is set after the system exists and is left out for a node that has none.
    if (node->getParticleSystem() != nullptr)
        setTrackSource(db, *node);
    // The node is returned even when it draws nothing, so callers get a node for the emitter in
    // either case.
    return node;
}

boost::intrusive_ptr<scene::ISceneNode> buildNimbusEmitter(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                           const SNimbusEmitter& record,
                                                           const res::vector<res::String>* names)
{
    ps::SNimbusEmitterDesc desc = readNimbusEmitter(db, record);
    // Taken before desc is moved from, for the messages of emitterMesh.
    const std::string id = desc.Id;
    boost::intrusive_ptr<ps::CLumoraNewParticleSystemSceneNode> node(
        new ps::CLumoraNewParticleSystemSceneNode(std::move(desc), readNames(db, names)));
    if ((record.Flags & SNimbusEmitter::ENF_MESH) != 0) {
        if (const boost::intrusive_ptr<const scene::CMeshBuffer> mesh = emitterMesh(db, driver, &record, id))
            node->initParticleSystem(driver, false, attributeMask(*mesh), mesh);
    } else {
        // In contrast to buildEmitter, the billboard system is set up before the sprite data is
        // looked at, so an emitter without sprite data is still drawn, with the default
        // orientation.
        node->initParticleSystem(driver, true, ps::IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
        ps::IParticleSystem<ps::NimbusParticle>& system = *node->getParticleSystem();
        const SNimbusSpriteData* sprite = db.get(record.RenderData.as<SNimbusSpriteData>());
        if (sprite != nullptr && sprite->Enabled > 0) {
            // The numbers differ from the modes in buildEmitter: here 0 is direction, 1 velocity
            // and 2 axes, while there 1 is axes, 2 direction and 3 velocity. The two switches
            // cannot be merged as they stand.
            switch (sprite->Mode) {
            case 0: orient(system, EOrientation::Direction, nullptr, nullptr); break;
            case 1: orient(system, EOrientation::Velocity, nullptr, nullptr); break;
            case 2:
                orient(system, EOrientation::Axes, sprite->HasAxisA != 0 ? sprite->AxisA : nullptr,
                       sprite->HasAxisB != 0 ? sprite->AxisB : nullptr);
                // Set for fixed axes alone; the other modes leave LocalAxes as it was.
                system.LocalAxes = sprite->LocalSpace != 0;
                break;
            default: break;
            }
        }
    }
    ps::IParticleSystem<ps::NimbusParticle>* system = node->getParticleSystem();
    // Reached with null when the template mesh could not be used: there is nothing to configure,
    // but the node is still returned.
    if (system == nullptr)
        return node;
    // Applies to mesh and billboard systems alike, hence its place after both branches.
    system->LocalSpace = (record.Flags & SNimbusEmitter::ENF_NODE_TRANSFORM) != 0;
    setTrackSource(db, *node);
    return node;
}

void setTrackSource(const CColladaDatabase& db, ps::IParticleSystemSceneNode& node)
{
    // Without a resource file behind the database no source is set. Otherwise the node takes
    // ownership of a source of its own.
    if (db.getResFile())
        node.setTrackSource(std::make_unique<CParticleTrackSource>(db));
}

std::vector<std::string> readNames(const CColladaDatabase& db, const res::vector<res::String>* names)
{
    std::vector<std::string> out;
    if (names == nullptr)
        return out;
    for (const res::String& name : db.get(*names))
        if (const char* text = db.text(name))
            out.emplace_back(text);
    return out;
}

boost::intrusive_ptr<ps::CForceSceneNode> buildForce(const CColladaDatabase& db, const SForce& record)
{
    // Block sizes by force kind, which must keep the order of the kinds and cover what each case
    // below reads: 3 * 4 = 12 for gravity, 6 * 4 = 24 for wind, 7 * 4 = 28 for the deflector, and
    // 12 * 4 + 3 = 51 for the vortex.
    static constexpr std::uint32_t kBlockBytes[4] = {12, 24, 28, 51};
    const char* text = db.text(record.Id);
    const std::string id = text != nullptr ? text : "";
    // Must come before the size table is indexed, since a larger kind would read past its four
    // entries. An unknown kind gives null without a message, whereas a short block is logged.
    if (record.Kind > SForce::EFK_VORTEX)
        return nullptr;
    const std::uint32_t bytes = kBlockBytes[record.Kind];
    const std::span<const std::uint8_t> block = db.get(record.Parameters.as<std::uint8_t>(), bytes);
    // This one test covers the reads below, which do no checking of their own.
    if (block.size() != bytes) {
        os::Printer::logf(ELL_ERROR, "force \"%s\": its parameter block is missing or short", id.c_str());
        return nullptr;
    }
    const std::uint8_t* p = block.data();
    const bool absolute = record.RelativePlacement != 0;
    switch (record.Kind) {
    case SForce::EFK_GRAVITY:
        // The returned intrusive_ptr takes the first reference to the new node.
        return new ps::CGravityForceSceneNode(id, absolute, {nullptr, realAt(p, 0), realAt(p, 4), integerAt(p, 8)});
    case SForce::EFK_WIND: {
        ps::SWindData d;
        d.Strength = realAt(p, 0);
        d.Decay = realAt(p, 4);
        d.Type = integerAt(p, 8);
        d.Turbulence = realAt(p, 12);
        d.Frequency = realAt(p, 16);
        d.Scale = realAt(p, 20);
        return new ps::CWindForceSceneNode(id, absolute, d);
    }
    case SForce::EFK_DEFLECTOR:
        return new ps::CDeflectorForceSceneNode(id, absolute,
                                                {nullptr, realAt(p, 0), realAt(p, 4), realAt(p, 8), realAt(p, 12),
                                                 realAt(p, 16), realAt(p, 20), realAt(p, 24)});
    // Kinds above the vortex have already been turned away, so this branch handles the vortex;
    // being the default, it also gives every path a return.
    default: {
        ps::SVortexData d;
        // The order of this array is the order of the floats in the block: entry i is read from
        // byte 4 * i, so OrbitalSpeed, entry 4, comes from byte 16 and OmDamping, entry 11, from
        // byte 44. Reordering the entries would silently swap parameters.
        float* fields[12] = {&d.AxialDrop, &d.AdRange,  &d.AdFalloff,        &d.AdDamping,
                             &d.OrbitalSpeed, &d.OsRange, &d.OsFalloff,      &d.OsDamping,
                             &d.OmAngularVelocity, &d.OmRange, &d.OmFalloff, &d.OmDamping};
        for (std::uint32_t i = 0; i < 12; ++i)
            *fields[i] = realAt(p, 4 * i);
        // Three single bytes follow the twelve floats, at 48 to 50, the last of the 51 bytes.
        d.OrbitalMotionType = p[48];
        d.Clockwise = p[49] != 0;
        d.LimitedRange = p[50] != 0;
        return new ps::CVortexForceSceneNode(id, absolute, d);
    }
    }
}

} // namespace lumora::collada
