#pragma once
// Emission domains: the shapes an emitter draws the start positions of new particles from.
// Each kind can draw a point (generate), test a point (within), follow the emitter's world
// matrix (transform), report its extent (size) and kind, and clone itself. Only the box uses
// the fraction passed to generate: particles started in one update are spread along the box's
// motion since the previous transform.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector3d.h"
#include "lumora/particles/PSRandom.h"

namespace lumora::ps {

class PDomain {
public:
    enum E_TYPE { EDT_BOX = 0, EDT_SPHERE = 1, EDT_CYLINDER = 2, EDT_POINT = 3, EDT_LINE = 4, EDT_CONE = 5, EDT_BLOB = 6 };

    virtual ~PDomain() = default;
    virtual bool within(const core::vector3df& p) const = 0;
    virtual core::vector3df generate(PSRandom& random, float fraction) const = 0;
    virtual void transform(const core::matrix4& m) = 0;
    virtual float size() const = 0;
    virtual int getType() const = 0;
    // A new domain of the same kind with every field copied, owned by the caller.
    virtual PDomain* copy() const = 0;
};

class PDPoint : public PDomain {
public:
    explicit PDPoint(const core::vector3df& point) : Point(point) {}
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom&, float) const override { return Point; }
    void transform(const core::matrix4& m) override;
    float size() const override { return 1.0f; }
    int getType() const override { return EDT_POINT; }
    PDomain* copy() const override { return new PDPoint(*this); }

    core::vector3df Point;
};

class PDLine : public PDomain {
public:
    PDLine(const core::vector3df& p0, const core::vector3df& p1);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float) const override;
    void transform(const core::matrix4& m) override;
    float size() const override { return Length; }
    int getType() const override { return EDT_LINE; }
    PDomain* copy() const override { return new PDLine(*this); }

    core::vector3df P0;
    core::vector3df Offset;
    core::vector3df Direction;
    float Length;
};

class PDBox : public PDomain {
public:
    PDBox(const core::vector3df& a, const core::vector3df& b);
    PDBox(float width, float height, float depth);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float fraction) const override;
    void transform(const core::matrix4& m) override;
    float size() const override { return Size; }
    int getType() const override { return EDT_BOX; }
    PDomain* copy() const override { return new PDBox(*this); }

    core::vector3df Min;
    core::vector3df Max;
    core::vector3df Extent;
    core::vector3df PrevMin;
    float Size;
    core::vector3df Dimensions;
    core::vector3df EdgeX;
    core::vector3df EdgeY;
    core::vector3df EdgeZ;

private:
    void setup(const core::vector3df& min, const core::vector3df& max);
};

class PDCylinder : public PDomain {
public:
    PDCylinder(const core::vector3df& p0, const core::vector3df& p1, float radius0, float radius1);
    PDCylinder(float height, float radius);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float) const override;
    void transform(const core::matrix4& m) override;
    float size() const override { return Size; }
    int getType() const override { return EDT_CYLINDER; }
    PDomain* copy() const override { return new PDCylinder(*this); }

    core::vector3df P0;
    core::vector3df Axis;
    core::vector3df U;
    core::vector3df V;
    float RadOuter;
    float RadInner;
    float RadOuterSqr;
    float RadInnerSqr;
    float RadDiff;
    float AxisLenInvSqr;
    float Size;
    float CanonicalHeight = 0.0f;
    bool Thin;
    // Only a cylinder from height and radius can be rebuilt by transform.
    bool Canonical = false;
};

class PDCone : public PDomain {
public:
    PDCone(const core::vector3df& apex, const core::vector3df& baseCentre, float radius0, float radius1);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float) const override;
    void transform(const core::matrix4&) override {}
    float size() const override { return Size; }
    int getType() const override { return EDT_CONE; }
    PDomain* copy() const override { return new PDCone(*this); }

    core::vector3df P0;
    core::vector3df Axis;
    core::vector3df U;
    core::vector3df V;
    float RadOuter;
    float RadInner;
    float RadOuterSqr;
    float RadInnerSqr;
    float RadDiff;
    float AxisLenInvSqr;
    float Size;
    bool Thin;
};

class PDSphere : public PDomain {
public:
    PDSphere(const core::vector3df& centre, float radius0, float radius1 = 0.0f);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float) const override;
    void transform(const core::matrix4& m) override;
    float size() const override { return Size; }
    int getType() const override { return EDT_SPHERE; }
    PDomain* copy() const override { return new PDSphere(*this); }

    core::vector3df Centre;
    float RadOuter;
    float RadInner;
    float RadOuterSqr;
    float RadInnerSqr;
    float RadDiff;
    float Size;
    bool Thin;
};

class PDBlob : public PDomain {
public:
    PDBlob(const core::vector3df& centre, float deviation);
    // Random: a point passes with the blob's density there (uses the 15-bit C-style generator).
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random, float) const override;
    void transform(const core::matrix4& m) override;
    float size() const override { return 1.0f; }
    int getType() const override { return EDT_BLOB; }
    PDomain* copy() const override { return new PDBlob(*this); }

    core::vector3df Centre;
    float Deviation;
    float ScaleExp;
    float ScaleGauss;
};

// Points and directions under the engine's matrix layout (translation in m12..m14).
// Inlined: the billboard bake calls it once a particle.
[[gnu::always_inline]] inline core::vector3df transformPoint(const core::matrix4& m, const core::vector3df& p)
{
    return {p.X * m[0] + p.Y * m[4] + p.Z * m[8] + m[12], p.X * m[1] + p.Y * m[5] + p.Z * m[9] + m[13],
            p.X * m[2] + p.Y * m[6] + p.Z * m[10] + m[14]};
}
inline core::vector3df transformDirection(const core::matrix4& m, const core::vector3df& p)
{
    return {p.X * m[0] + p.Y * m[4] + p.Z * m[8], p.X * m[1] + p.Y * m[5] + p.Z * m[9],
            p.X * m[2] + p.Y * m[6] + p.Z * m[10]};
}
inline core::vector3df normalized(core::vector3df v) { return v.normalize(); }

} // namespace lumora::ps
