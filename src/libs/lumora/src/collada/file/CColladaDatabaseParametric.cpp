/*
 * Looks up a parametric animation set record by id and wraps it in a new reference-counted object.
 */
#include "lumora/collada/animation/CParametricAnimationSet.h"
#include "lumora/collada/file/CColladaDatabase.h"

namespace lumora::collada {

boost::intrusive_ptr<CParametricAnimationSet> CColladaDatabase::constructParametricAnimationSet(const char* id) const
{
    const SParametricAnimationSet* record = getParametricAnimationSet(id);
    // No record gives a null result, which callers must check before use.
    if (!record)
        return nullptr;
    return new CParametricAnimationSet(*this, *record);
}

} // namespace lumora::collada
