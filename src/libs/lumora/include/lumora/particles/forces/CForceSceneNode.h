#pragma once
// Force scene nodes: gravity, wind, a vortex and a deflector, placed in the scene by their
// transformation. Binding a node to a particle system hands the system a force object that
// reads the node's parameter block, so changing the node acts at the next update of every
// system it is bound to. A force object outliving its node does nothing: the node tells its
// force objects when it goes.
#include "lumora/particles/forces/IForceSceneNode.h"
#include "lumora/particles/IParticleSystem.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/forces/PForce.h"
#include "lumora/particles/cloud/SParticle.h"

#include <memory>
#include <string>

namespace lumora::ps {

class CForceSceneNode : public IForceSceneNode {
public:
    // 'd', 'a', 'e', 'f' from the low byte up: how particle nodes recognise force nodes.
    static constexpr std::uint32_t TypeCode = 0x66656164u;

    // absolute: the placement comes from the relative transformation of the node given to
    // setTransformationPtr (its holder) instead of this node's own absolute transformation.
    CForceSceneNode(std::string id, bool absolute);
    ~CForceSceneNode() override;

    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override;
    const char* getUID() const override { return Id.c_str(); }
    scene::E_SCENE_NODE_TYPE getType() const override { return static_cast<scene::E_SCENE_NODE_TYPE>(TypeCode); }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Gives the system a force object of this node; each system bound gets its own.
    virtual void bind(IParticleSystem<SParticle>& system) = 0;
    virtual void bind(IParticleSystem<NimbusParticle>& system) = 0;
    void setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node) override;
    bool isAbsolute() const { return Absolute; }
    const core::matrix4* getTransformationPtr() const { return *transformationSlot(); }

protected:
    template <template <class> class Force, class P, class Data>
    void addProxy(IParticleSystem<P>& system, const Data* data);
    // The first field of the kind's parameter block.
    virtual const core::matrix4** transformationSlot() const = 0;
    void setTransformation(const core::matrix4* m) { *const_cast<const core::matrix4**>(transformationSlot()) = m; }

    std::string Id;
    bool Absolute;
    // Cleared when the node goes: force objects check it before reading the parameter block.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    scene::ISceneNode* Holder = nullptr;
};

// A force object of one node for one system.
template <class Force, class P>
class PForceProxy final : public Force {
public:
    using typename PForce<P>::iterator;
    PForceProxy(const typename std::remove_pointer_t<decltype(Force::Data)>* data, std::shared_ptr<bool> alive)
        : Force(data), Alive(std::move(alive))
    {
    }
    void apply(iterator first, iterator last, IParticleContext<P>& context) override
    {
        if (*Alive)
            Force::apply(first, last, context);
    }

private:
    std::shared_ptr<bool> Alive;
};

class CGravityForceSceneNode : public CForceSceneNode {
public:
    CGravityForceSceneNode(std::string id, bool absolute, const SGravityData& data);
    void bind(IParticleSystem<SParticle>& system) override { addProxy<PGravity>(system, &Data); }
    void bind(IParticleSystem<NimbusParticle>& system) override { addProxy<PGravity>(system, &Data); }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    SGravityData Data;

protected:
    const core::matrix4** transformationSlot() const override { return const_cast<const core::matrix4**>(&Data.Transformation); }
};

class CWindForceSceneNode : public CForceSceneNode {
public:
    CWindForceSceneNode(std::string id, bool absolute, const SWindData& data);
    void bind(IParticleSystem<SParticle>& system) override { addProxy<PWind>(system, &Data); }
    void bind(IParticleSystem<NimbusParticle>& system) override { addProxy<PWind>(system, &Data); }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    SWindData Data;

protected:
    const core::matrix4** transformationSlot() const override { return const_cast<const core::matrix4**>(&Data.Transformation); }
};

class CVortexForceSceneNode : public CForceSceneNode {
public:
    CVortexForceSceneNode(std::string id, bool absolute, const SVortexData& data);
    void bind(IParticleSystem<SParticle>& system) override { addProxy<PVortex>(system, &Data); }
    void bind(IParticleSystem<NimbusParticle>& system) override { addProxy<PVortex>(system, &Data); }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    SVortexData Data;

protected:
    const core::matrix4** transformationSlot() const override { return const_cast<const core::matrix4**>(&Data.Transformation); }
};

class CDeflectorForceSceneNode : public CForceSceneNode {
public:
    CDeflectorForceSceneNode(std::string id, bool absolute, const SDeflectorData& data);
    void bind(IParticleSystem<SParticle>& system) override { addProxy<PDeflector>(system, &Data); }
    void bind(IParticleSystem<NimbusParticle>& system) override { addProxy<PDeflector>(system, &Data); }
    // A deflector always takes the holder's relative transformation.
    void setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    SDeflectorData Data;

protected:
    const core::matrix4** transformationSlot() const override { return const_cast<const core::matrix4**>(&Data.Transformation); }
};

template <template <class> class Force, class P, class Data>
void CForceSceneNode::addProxy(IParticleSystem<P>& system, const Data* data)
{
    system.addPForce(new PForceProxy<Force<P>, P>(data, Alive));
}

} // namespace lumora::ps
