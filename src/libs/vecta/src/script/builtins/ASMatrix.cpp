/*
 * Implements the script matrix object around one stored Matrix. translate, rotate, scale, concat
 * and invert replace that matrix in place and return nothing, while clone and transformPoint leave
 * it alone and return a new object. Calls with a wrong receiver or missing arguments change
 * nothing and set no result.
 */
#include "vecta/script/builtins/ASMatrix.h"

#include "vecta/script/builtins/ASPoint.h"
#include "vecta/script/object/NativeArgs.h"

namespace vecta {

// A null pointer stands for the identity; otherwise the matrix is copied into the object.
ASMatrix::ASMatrix(Player* player, Matrix const* matrix) : ASObject(player), mMatrix(matrix ? *matrix : Matrix::identity)
{
    addBuiltinNative(this, "translate", translate);
    addBuiltinNative(this, "rotate", rotate);
    addBuiltinNative(this, "scale", scale);
    addBuiltinNative(this, "concat", concat);
    addBuiltinNative(this, "clone", clone);
    addBuiltinNative(this, "invert", invert);
    addBuiltinNative(this, "transformPoint", transformPoint);
}

void ASMatrix::ctor(FunctionCall const& call)
{
    // Starting from the identity means that entries without an argument keep their identity
    // values: four arguments leave the translation at zero. Arguments past the sixth are ignored.
    ASMatrix* made = create<ASMatrix>(callPlayer(call), nullptr);
    ASValue result(made);
    Matrix& m = made->mMatrix;
    float* const entries[6] = {&m.m00, &m.m01, &m.m10, &m.m11, &m.m02, &m.m12};
    int n = call.nargs < 6 ? call.nargs : 6;
    // Converted from the last argument to the first.
    for (int i = n - 1; i >= 0; --i)
        *entries[i] = finiteFloat(call.arg(i));
    setResult(call, result);
}

void ASMatrix::translate(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    if (!self || call.nargs < 2)
        return;
    Matrix t;
    t.m02 = finiteFloat(call.arg(0));
    t.m12 = finiteFloat(call.arg(1));
    // The new step is the left operand and the current matrix the right one, as in rotate, scale
    // and concat. Matrix products do not commute, so swapping them would apply the steps in
    // another order.
    self->mMatrix = Matrix::product(t, self->mMatrix);
}

void ASMatrix::rotate(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    if (!self || call.nargs < 1)
        return;
    Matrix s;
    // Unit scale leaves a pure rotation; scale below uses the same call with a zero angle.
    s.setScaleRotation(1.0f, 1.0f, narrowFloat(call.arg(0)));
    self->mMatrix = Matrix::product(s, self->mMatrix);
}

void ASMatrix::scale(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    if (!self || call.nargs < 2)
        return;
    Matrix s;
    s.setScaleRotation(narrowFloat(call.arg(0)), narrowFloat(call.arg(1)), 0.0f);
    self->mMatrix = Matrix::product(s, self->mMatrix);
}

void ASMatrix::concat(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    ASMatrix* other = castTo<ASMatrix>(call.arg(0).toObject());
    if (!self || call.nargs < 1 || !other)
        return;
    self->mMatrix = Matrix::product(other->mMatrix, self->mMatrix);
}

void ASMatrix::clone(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    if (!self)
        return;
    // The constructor copies the matrix, so later changes to either object do not show in the
    // other.
    setResult(call, ASValue(create<ASMatrix>(callPlayer(call), &self->mMatrix)));
}

void ASMatrix::invert(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    if (!self)
        return;
    // Built in a separate matrix, so the source is not overwritten while it is being read.
    Matrix inverse;
    inverse.setInverse(self->mMatrix);
    self->mMatrix = inverse;
}

void ASMatrix::transformPoint(FunctionCall const& call)
{
    ASMatrix* self = castTo<ASMatrix>(call.thisPtr);
    ASPoint* p = castTo<ASPoint>(call.arg(0).toObject());
    if (!self || call.nargs < 1 || !p)
        return;
    Matrix const& m = self->mMatrix;
    // Each row is a dot product plus its translation: with m00 = 2, m01 = 0, m02 = 5 and a point x
    // of 3, the new x is 11. The point passed in stays as it was.
    float x = m.m00 * p->x + m.m01 * p->y + m.m02;
    float y = m.m10 * p->x + m.m11 * p->y + m.m12;
    setResult(call, ASValue(create<ASPoint>(callPlayer(call), x, y)));
}

} // namespace vecta
