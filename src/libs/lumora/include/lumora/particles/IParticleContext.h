#pragma once
// The state every model of one particle system shares, and the operations through which the
// models reach each other. A system is one object composed at compile time from eight particle
// models and a render-data model (PSManager::Mixin); each derives virtually from this context,
// so the composition holds one context, and a model calls its siblings only through these
// virtual operations, once per range of particles, never per particle.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector3d.h"
#include "lumora/particles/PSRandom.h"
#include "lumora/particles/ParticleRecords.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::ps {

class PSManager;
struct PRenderData;
template <class P>
class PForce;

template <class P>
class IParticleContext {
public:
    using ParticleArray = ParticleRecords<P>;
    using iterator = typename ParticleArray::iterator;

    virtual ~IParticleContext() = default;

    // System interface.
    virtual void setSpeedScaleCalculated(bool calculated) = 0;
    virtual bool isSpeedScaleCalculated() const = 0;
    virtual float getSpeedS(int index) const = 0;
    virtual void setSpeedS(int index, float value) = 0;
    virtual void* getParameter(const char* name) = 0;
    // Render-data model.
    virtual PRenderData* getRenderData(int unused) = 0;
    virtual boost::intrusive_ptr<video::CVertexStreams> getRenderVertexStreams() = 0;
    virtual unsigned getRenderBufferSizeNeeded() const = 0;
    virtual void setRenderBuffer(void* buffer, unsigned size) = 0;
    virtual PSRandom* getPRand() = 0;
    virtual bool hasColorAnimationTrack() const = 0;
    virtual const core::matrix4* getWorldMatrixPtr() const = 0;
    virtual bool isSpinAxisInLocalSpace() const { return false; }
    virtual bool isAlignUp() const { return true; }
    virtual bool isKeepAlignUp() const { return true; }
    virtual const core::vector3df* getUpVector() const { return nullptr; }
    virtual float getSpeedScale(iterator particle, int index) = 0;

    virtual void initGenerationModel() = 0;
    virtual iterator generateParticles(int* count) = 0;
    virtual void initPSizeModel() = 0;
    virtual void initPSize(iterator first, iterator last) = 0;
    virtual void applyPSize(iterator first, iterator last) = 0;
    virtual void initPColorModel() = 0;
    virtual void initPColor(iterator first, iterator last) = 0;
    virtual void applyPColor(iterator first, iterator last, video::SColor& colour) = 0;
    virtual void initPEmitterModel() = 0;
    virtual void initPPosition(iterator first, iterator last, int count) = 0;
    virtual void initPMotionModel() = 0;
    virtual void initPMotion(iterator first, iterator last) = 0;
    virtual void applyPMotion(iterator first, iterator last) = 0;
    virtual int addPForce(PForce<P>* force) = 0;
    virtual void removePForce(PForce<P>* force) = 0;
    virtual void removePForce(int index) = 0;
    virtual void initPForcesModel() = 0;
    virtual void initPForces(iterator first, iterator last) = 0;
    virtual void applyPForces(iterator first, iterator last) = 0;
    virtual void initPSpinModel() = 0;
    virtual void initPSpin(iterator first, iterator last) = 0;
    virtual void applyPSpin(iterator first, iterator last) = 0;
    virtual void initPLifeModel() = 0;
    virtual void initPLife(iterator first, iterator last) = 0;
    virtual void applyPLife(iterator first, iterator last) = 0;
    virtual void initPRenderDataModel() = 0;
    virtual void initPRenderData(iterator first, iterator last) = 0;
    virtual void applyPRenderData(iterator first, iterator last) = 0;

    // Billboard orientation, written by the scene database's construction.
    bool AxisLock1 = false;
    bool AxisLock2 = false;
    core::vector3df BillboardAxis1{0.5f, 0.0f, 0.0f};
    core::vector3df BillboardAxis2{0.0f, 0.5f, 0.0f};
    bool AlignToVelocity = false;
    bool DirectionFromParameter = false;
    bool LocalAxes = false;
    // The live particles in no particular order; the capacity is the system's storage, reserved
    // through the manager's budget and never grown while in use.
    ParticleArray Particles;
    // Storage of the same capacity into which the render-data step gathers the records in
    // drawing order when most of them change places; the two then trade places. Freed with the
    // particle storage.
    ParticleArray Reordered;
    float Time = 0.0f;
    float PrevTime = 0.0f;
    float Step = 0.0f;
    // Particles live in the emitter's space (translation only) instead of world space.
    bool LocalSpace = false;
    const void* AnimationDatabase = nullptr;
    // The manager whose budget the storage counts against; set when the manager creates it.
    PSManager* Manager = nullptr;

    // The live particles back to front as of the last update (or render-data step): a copy of
    // the i-th, i below the live count. Callers read them here rather than from the array,
    // whose layout and order between steps are the models' own.
    P getDrawnParticle(std::size_t i) const { return Particles[i]; }

    bool hasStorage() const { return Particles.capacity() != 0; }
    // Frees the storage and gives its reservation back to the manager.
    void releaseStorage();
    // Frees what a composition keeps of the particles beside the records (with the storage).
    virtual void releaseParticleFields() {}
    void reserveStorage(int count);
};

} // namespace lumora::ps
