#pragma once
// The union of several selectors, queried in the order they were added; each holds a
// reference, and the same selector may be there twice.
#include "lumora/scene/collision/ITriangleSelector.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::scene {

class CMetaTriangleSelector : public ITriangleSelector {
public:
    CMetaTriangleSelector() = default;
    ~CMetaTriangleSelector() override = default;

    // A null selector is ignored.
    void addTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector);
    // Removes the first entry that is this selector; false when it is not there.
    bool removeTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector);
    void removeAllTriangleSelectors();

    int getTriangleCount() const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                      const core::matrix4* transform) const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount, const core::aabbox3df& box,
                      const core::matrix4* transform) const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                      const core::line3df& line, const core::matrix4* transform) const override;

private:
    std::vector<boost::intrusive_ptr<ITriangleSelector>> TriangleSelectors;
};

} // namespace lumora::scene
