#include "vecta/display/Character.h"

#include "vecta/script/Player.h"

namespace vecta {

Character::Character(Player* player, Character* parent, int id)
    : mPlayer(player), mParent(parent), mId(id)
{
}

Character::~Character() = default;

void Character::setMatrix(Matrix const& m)
{
    mMatrix = m;
    markWorldStale();
}

void Character::setCxForm(CxForm const& cx)
{
    mCxForm = cx;
    markWorldStale();
}

void Character::markWorldStale()
{
    mWorldMatrixStale = true;
    mWorldCxFormStale = true;
}

Matrix const& Character::getWorldMatrix()
{
    if (!mWorldMatrixStale)
        return mWorldMatrix;
    Character* parent = getParent();
    Matrix const outer = parent ? parent->getWorldMatrix() : Matrix::identity;
    Matrix const& m = mMatrix;
    Matrix w;
    w.m00 = finiteOrZero(outer.m00 * m.m00 + outer.m01 * m.m10);
    w.m01 = finiteOrZero(outer.m00 * m.m01 + outer.m01 * m.m11);
    w.m02 = finiteOrZero(outer.m00 * m.m02 + outer.m01 * m.m12 + outer.m02);
    w.m10 = finiteOrZero(outer.m10 * m.m00 + outer.m11 * m.m10);
    w.m11 = finiteOrZero(outer.m10 * m.m01 + outer.m11 * m.m11);
    w.m12 = finiteOrZero(outer.m10 * m.m02 + outer.m11 * m.m12 + outer.m12);
    mWorldMatrix = w;
    mWorldMatrixStale = false;
    return mWorldMatrix;
}

CxForm const& Character::getWorldCxForm()
{
    if (!mWorldCxFormStale)
        return mWorldCxForm;
    Character* parent = getParent();
    mWorldCxForm = parent ? parent->getWorldCxForm() : CxForm::identity;
    mWorldCxForm.concatenate(mCxForm);
    mWorldCxFormStale = false;
    return mWorldCxForm;
}

} // namespace vecta
