/*
 * Answers triangle queries for a group of selectors as if they were one. A query goes to the
 * children in the order they were added, and their results are joined in the caller's array. Null
 * selectors are refused when added, so the loops use the children without a test.
 */
#include "lumora/scene/collision/CMetaTriangleSelector.h"

#include <algorithm>

namespace lumora::scene {

void CMetaTriangleSelector::addTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector)
{
    if (selector)
        TriangleSelectors.push_back(selector);
}

// Only the first match is removed, so a selector added twice needs two calls. A null or unknown
// selector gives false.
bool CMetaTriangleSelector::removeTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector)
{
    const auto it = std::find(TriangleSelectors.begin(), TriangleSelectors.end(), selector);
    if (!selector || it == TriangleSelectors.end())
        return false;
    TriangleSelectors.erase(it);
    return true;
}

// Swapping with an empty vector also gives up the old storage, which clear would keep.
void CMetaTriangleSelector::removeAllTriangleSelectors()
{
    std::vector<boost::intrusive_ptr<ITriangleSelector>>().swap(TriangleSelectors);
}

int CMetaTriangleSelector::getTriangleCount() const
{
    int count = 0;
    for (const auto& s : TriangleSelectors)
        count += s->getTriangleCount();
    return count;
}

namespace {

// Runs one query per selector into the rest of the array.
template <class Query>
void collect(const std::vector<boost::intrusive_ptr<ITriangleSelector>>& selectors, core::triangle3df* triangles,
             int arraySize, int& outTriangleCount, Query query)
{
    int total = 0;
    for (const auto& s : selectors) {
        // Without an array, or once it is full, the remaining selectors are not asked, and the
        // count covers only what was written.
        if (triangles == nullptr || total >= arraySize)
            break;
        int written = 0;
        // With room for 100 and 30 written by the first selector, the second gets the array from
        // element 30 and a size of 70. A selector that leaves written untouched adds nothing, as
        // it starts at 0.
        query(*s, triangles + total, arraySize - total, written);
        total += written;
    }
    outTriangleCount = total;
}

} // namespace

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                         const core::matrix4* transform) const
{
    collect(TriangleSelectors, triangles, arraySize, outTriangleCount,
            [&](const ITriangleSelector& s, core::triangle3df* out, int size, int& written) {
                s.getTriangles(out, size, written, transform);
            });
}

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                         const core::aabbox3df& box, const core::matrix4* transform) const
{
    collect(TriangleSelectors, triangles, arraySize, outTriangleCount,
            [&](const ITriangleSelector& s, core::triangle3df* out, int size, int& written) {
                s.getTriangles(out, size, written, box, transform);
            });
}

void CMetaTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                         const core::line3df& line, const core::matrix4* transform) const
{
    collect(TriangleSelectors, triangles, arraySize, outTriangleCount,
            [&](const ITriangleSelector& s, core::triangle3df* out, int size, int& written) {
                s.getTriangles(out, size, written, line, transform);
            });
}

} // namespace lumora::scene
