#pragma once
// A kd-tree of elements with a centre (triangle boxes when batches are split): every element
// lives in a node at the tree's maximum depth, reached by comparing its centre with each
// node's split plane; the axes turn x, y, z from the root down. Nodes below the root come from
// a pool. It answers the element farthest from the tree box's centre and the k elements
// nearest to a query, both by squared centre distance.
//
// An element type T provides, found by argument-dependent look-up:
//   bool lessThanPlane(const T&, float value, int axis)      centre below value (false for NaN)
//   float distanceKdTree(const T&, const aabbox3d<float>&)  squared centre distance to the box's centre
//   float distanceKdTree(const T&, const T&)                squared distance of the two centres
//   float distanceKdTree(const T&, float value, int axis)   squared distance of the centre to the plane
//   bool sameKdElement(const T&, const T&)                  the same element for remove
#include "lumora/core/aabbox3d.h"

#include <boost/pool/object_pool.hpp>

#include <cstdint>
#include <queue>
#include <vector>

namespace lumora::video {

template <class T>
class CKdTree {
public:
    struct SKdNode {
        std::vector<T> Elements;
        float Split = 0.0f;
        SKdNode* Low = nullptr;
        SKdNode* High = nullptr;
        std::int8_t Axis = 0;
    };

    struct SKdDistance {
        float Distance;
        const T* Element;
        bool operator<(const SKdDistance& other) const { return Distance < other.Distance; }
    };

    CKdTree(const core::aabbox3d<float>& box, std::uint32_t depth) : Pool(32), MaxDepth(depth), Box(box)
    {
        Root.Axis = 0;
        Root.Split = (box.MinEdge.X + box.MaxEdge.X) * 0.5f;
    }
    // The pool frees the nodes with their element vectors.
    ~CKdTree() = default;
    CKdTree(const CKdTree&) = delete;
    CKdTree& operator=(const CKdTree&) = delete;

    void add(const T& e)
    {
        SKdNode* node = &Root;
        core::aabbox3d<float> nodeBox = Box;
        for (std::uint32_t depthLeft = MaxDepth; depthLeft != 0; --depthLeft) {
            const int a = node->Axis;
            const int next = (a + 1) % 3;
            const bool low = lessThanPlane(e, node->Split, a);
            if (low)
                component(nodeBox.MaxEdge, a) = node->Split;
            else
                component(nodeBox.MinEdge, a) = node->Split;
            SKdNode*& child = low ? node->Low : node->High;
            if (child == nullptr) {
                child = Pool.construct();
                child->Axis = static_cast<std::int8_t>(next);
                child->Split = (component(nodeBox.MinEdge, next) + component(nodeBox.MaxEdge, next)) * 0.5f;
            }
            node = child;
        }
        node->Elements.push_back(e);
        ++Count;
    }

    // Removes every element that is the same as e from the leaf e's centre leads to; answers
    // how many went.
    std::uint32_t remove(const T& e)
    {
        SKdNode* node = &Root;
        for (;;) {
            SKdNode* next = lessThanPlane(e, node->Split, node->Axis) ? node->Low : node->High;
            if (next == nullptr)
                break;
            node = next;
        }
        std::uint32_t removed = 0;
        std::vector<T>& v = node->Elements;
        for (std::size_t i = 0; i < v.size();) {
            if (sameKdElement(v[i], e)) {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                ++removed;
            } else {
                ++i;
            }
        }
        Count -= removed;
        return removed;
    }

    // Null when the tree is empty; the first of equal distances in depth-first, low-first order.
    const T* findFarthest() const
    {
        const T* best = nullptr;
        float bestDistance = -1.0f;
        farthest(Root, best, bestDistance);
        return best;
    }

    // Appends the (at most) k elements nearest to query, farthest first.
    void findKNearest(std::uint32_t k, const T& query, std::vector<T>& out) const
    {
        if (k == 0)
            return;
        std::priority_queue<SKdDistance> queue;
        float worst = 0.0f;
        nearest(Root, k, query, queue, worst);
        std::vector<const T*> found;
        while (!queue.empty()) {
            found.push_back(queue.top().Element);
            queue.pop();
        }
        for (const T* e : found)
            out.push_back(*e);
    }

    std::uint32_t getElementCount() const { return Count; }
    bool empty() const { return Count == 0; }
    std::uint32_t getMaxDepth() const { return MaxDepth; }
    const core::aabbox3d<float>& getBoundingBox() const { return Box; }
    const SKdNode& getRoot() const { return Root; }

private:
    static float& component(core::vector3d<float>& v, int axis) { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; }

    void farthest(const SKdNode& node, const T*& best, float& bestDistance) const
    {
        if (node.Low == nullptr && node.High == nullptr) {
            for (const T& e : node.Elements) {
                const float d = distanceKdTree(e, Box);
                if (d > bestDistance) {
                    bestDistance = d;
                    best = &e;
                }
            }
            return;
        }
        if (node.Low != nullptr)
            farthest(*node.Low, best, bestDistance);
        if (node.High != nullptr)
            farthest(*node.High, best, bestDistance);
    }

    void nearest(const SKdNode& node, std::uint32_t k, const T& query, std::priority_queue<SKdDistance>& queue,
                 float& worst) const
    {
        if (node.Low != nullptr || node.High != nullptr) {
            const bool low = lessThanPlane(query, node.Split, node.Axis);
            const SKdNode* near = low ? node.Low : node.High;
            const SKdNode* far = low ? node.High : node.Low;
            if (near != nullptr)
                nearest(*near, k, query, queue, worst);
            if (far != nullptr && (queue.size() < k || distanceKdTree(query, node.Split, node.Axis) < worst))
                nearest(*far, k, query, queue, worst);
            return;
        }
        for (const T& e : node.Elements) {
            const float d = distanceKdTree(query, e);
            if (queue.size() < k) {
                queue.push({d, &e});
                worst = worst > d ? worst : d;
            } else if (d < queue.top().Distance) {
                queue.pop();
                worst = queue.empty() ? 0.0f : queue.top().Distance;
                queue.push({d, &e});
                worst = worst > d ? worst : d;
            }
        }
    }

    SKdNode Root;
    boost::object_pool<SKdNode> Pool;
    std::uint32_t MaxDepth;
    core::aabbox3d<float> Box;
    std::uint32_t Count = 0;
};

} // namespace lumora::video
