#pragma once
// A blend-space controller: turns a continuous parameter (an aiming direction, a point) into a
// few weighted animation clips for the blenders to mix.
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector3d.h"

namespace lumora::collada {

enum E_PARAMETRIC_CONTROLLER_TYPE {
    EPCT_2D = 0,
    EPCT_3D = 1,
};

// One weighted clip: animation index in the animation set, clip of that animation, weight.
struct SAnimationWeight {
    int Animation = 0;
    int Clip = 0;
    float Weight = 0.0f;
};

// A clip named by animation and clip index.
struct SAnimationClipID {
    std::int32_t Animation = 0;
    std::int32_t Clip = 0;
};
static_assert(sizeof(SAnimationClipID) == 8);

class IParametricController : public IReferenceCounted {
public:
    IParametricController(const CColladaDatabase& db, const parametric_animation_set::SParametricController& record)
        : Database(db), Kind(static_cast<E_PARAMETRIC_CONTROLLER_TYPE>(record.Kind))
    {
        const char* id = db.text(record.Id);
        Id = id ? id : "";
    }
    explicit IParametricController(E_PARAMETRIC_CONTROLLER_TYPE kind) : Database(), Kind(kind) {}

    // Writes the weighted clips for a parameter; how many (0 outside the blend space, and then
    // out is left as it was).
    virtual int getAnimationWeights(const core::vector3df& parameter, SAnimationWeight* out) = 0;

    const char* getId() const { return Id; }
    const CColladaDatabase& getDatabase() const { return Database; }
    E_PARAMETRIC_CONTROLLER_TYPE getType() const { return Kind; }

protected:
    const char* Id = "";
    CColladaDatabase Database;
    E_PARAMETRIC_CONTROLLER_TYPE Kind;
};

} // namespace lumora::collada
