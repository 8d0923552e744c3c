#pragma once
// The script Matrix of flash.geom: a 2D affine matrix in single precision that scripts build,
// combine, invert and apply to points. Its entries are reached only through its methods.
#include "vecta/core/Matrix.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASMatrix : public ASObject {
public:
    static constexpr int kClassId = 26;

    // The identity when no matrix is given.
    ASMatrix(Player* player, Matrix const* matrix);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    Matrix& getMatrix() { return mMatrix; }

    // "Matrix": up to six entries (a, b, c, d, tx, ty).
    static void ctor(FunctionCall const& call);

private:
    static void translate(FunctionCall const& call);
    static void rotate(FunctionCall const& call);
    static void scale(FunctionCall const& call);
    static void concat(FunctionCall const& call);
    static void clone(FunctionCall const& call);
    static void invert(FunctionCall const& call);
    static void transformPoint(FunctionCall const& call);

    Matrix mMatrix;
};

} // namespace vecta
