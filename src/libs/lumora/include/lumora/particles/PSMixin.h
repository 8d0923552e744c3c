#pragma once
// The composition: one class per particle type and render composition, deriving from the
// system interface and from the nine models in order. Parameters are looked up in the
// generation, size, colour, emitter, motion, spin and life models, then the render data; the
// first that knows the name answers.
#include "lumora/particles/PSManager.h"

namespace lumora::ps {

template <class P, class Generation, class Size, class Color, class Emitter, class Motion, class Forces, class Spin,
          class Life, class RenderData>
class PSManager::Mixin final : public IParticleSystem<P>,
                               public Generation,
                               public Size,
                               public Color,
                               public Emitter,
                               public Motion,
                               public Forces,
                               public Spin,
                               public Life,
                               public RenderData {
public:
    void* getParameter(const char* name) override
    {
        if (void* p = Generation::getParameter(name))
            return p;
        if (void* p = Size::getParameter(name))
            return p;
        if (void* p = Color::getParameter(name))
            return p;
        if (void* p = Emitter::getParameter(name))
            return p;
        if (void* p = Motion::getParameter(name))
            return p;
        if (void* p = Spin::getParameter(name))
            return p;
        if (void* p = Life::getParameter(name))
            return p;
        return RenderData::getParameter(name);
    }
};

} // namespace lumora::ps
