#pragma once
// Start positions: drawn from the emission domain built from EmitterType and its shape values
// at init, following the emitter's world matrix unless the system lives in local space.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/emission/PDomain.h"

#include <cstring>
#include <memory>

namespace lumora::ps {

template <class P>
class PEmitterModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    PEmitterModel() : Domain(new PDBox(core::vector3df(-1, -1, -1), core::vector3df(1, 1, 1))) {}

    void initPEmitterModel() override
    {
        switch (EmitterType) {
        case 0: Domain.reset(new PDBox(Width, Height, RadiusLength)); break;
        case 1: Domain.reset(new PDSphere(core::vector3df(0, 0, 0), RadiusLength, 0.0f)); break;
        case 2: Domain.reset(new PDCylinder(Height, RadiusLength)); break;
        // An unknown shape would leave nowhere to place particles: they start at the emitter.
        default: Domain.reset(new PDPoint(core::vector3df(0, 0, 0))); break;
        }
    }
    void initPPosition(iterator first, iterator last, int count) override
    {
        const float u = count != 0 ? 1.0f / static_cast<float>(count) : 1.0f;
        const core::matrix4* world = this->getWorldMatrixPtr();
        if (!this->LocalSpace && world != nullptr) {
            // A point domain adds the translation each time: it is rebuilt at the origin first.
            if (Domain->getType() == PDomain::EDT_POINT)
                static_cast<PDPoint&>(*Domain).Point = core::vector3df(0, 0, 0);
            Domain->transform(*world);
        }
        PSRandom& random = *this->getPRand();
        int k = 1;
        for (iterator p = first; p != last; ++p, ++k)
            p->Position = Domain->generate(random, static_cast<float>(k) * u);
    }
    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "EmitterType") == 0)
            return &EmitterType;
        if (std::strcmp(name, "RadiusLength") == 0)
            return &RadiusLength;
        if (std::strcmp(name, "Width") == 0)
            return &Width;
        if (std::strcmp(name, "Height") == 0)
            return &Height;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }
    const PDomain* getDomain() const { return Domain.get(); }

    int EmitterType = 0;
    float RadiusLength = 2.0f;
    float Width = 2.0f;
    float Height = 2.0f;
    std::unique_ptr<PDomain> Domain;
};

} // namespace lumora::ps
