#pragma once
// The render-data model closing every composition: it keeps the system's world-space box, the
// back-to-front order of the live particles, and on request bakes them through four attribute
// bakers into the render streams (whose memory the scene node attaches from the driver's
// process buffer, or a caller hands in with setRenderBuffer).
//
// The particles are sorted farthest first by radix passes over their distance keys, then
// gathered into that order in spare storage when most of them change places, or moved in place
// along the permutation's cycles when few do. A particle-cloud composition may keep the fields
// its update and bake touch in arrays of their own (Lanes); the same steps then work on those.
#include "lumora/core/aabbox3d.h"
#include "lumora/particles/cloud/PCloudLanes.h"
#include "lumora/particles/render/CParticleSystemBaker.h"
#include "lumora/particles/render/PRenderData.h"
#include "lumora/particles/render/PSBakers.h"
#include "lumora/video/material/CMaterial.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::ps {

namespace detail {

// The indices of keys by decreasing key (keys are squared distances: never negative); the
// scratch arrays keep their memory between calls.
// True when the keys were far from their order (the radix passes, or for a few keys the
// comparison sort, ran): most records change places.
bool sortByDecreasingKey(const std::vector<float>& keys, std::vector<std::uint32_t>& order,
                         std::vector<std::uint64_t>& scratchA, std::vector<std::uint64_t>& scratchB);

// The in-place move of records into order (record i takes the one at order[i]) as a plan:
// the places of each cycle of the permutation in turn, the first marked kCycleStart. Record
// steps[s] takes the one at steps[s + 1], the cycle's last takes its first. Places that keep
// their record are left out. The order is left as the identity. Fewer than 2^31 records (a
// system holds at most its int MaxParticles).
constexpr std::uint32_t kCycleStart = 0x80000000u;
constexpr std::uint32_t kStepIndex = 0x7FFFFFFFu;
void planCycleMoves(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& steps);

// The same plan one place at a time, so a move can follow it a few places behind while the
// walk waits on the order.
class CycleWalk {
public:
    CycleWalk(std::uint32_t* order, std::uint32_t n) : Order(order), N(n) {}
    // The next place of the plan, or false when the plan is done.
    bool next(std::uint32_t& step)
    {
        if (InCycle) {
            const std::uint32_t k = Order[At];
            Order[At] = At;
            if (k != Start) {
                step = At = k;
                return true;
            }
            InCycle = false;
        }
        while (Next < N && Order[Next] == Next)
            ++Next;
        if (Next == N)
            return false;
        Start = At = Next++;
        InCycle = true;
        step = Start | kCycleStart;
        return true;
    }

private:
    std::uint32_t* Order;
    std::uint32_t N;
    std::uint32_t Next = 0;
    std::uint32_t Start = 0;
    std::uint32_t At = 0;
    bool InCycle = false;
};

} // namespace detail

template <class P, class ShaderB, class ColorB, class NormalB, class PositionB, class TexB>
class PRenderDataBillboardModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;
    static constexpr float kMax = std::numeric_limits<float>::max();

    PRenderDataBillboardModel() = default;
    PRenderDataBillboardModel(const PRenderDataBillboardModel&) = delete;
    PRenderDataBillboardModel& operator=(const PRenderDataBillboardModel&) = delete;
    ~PRenderDataBillboardModel() override
    {
        if (RenderBuffer != nullptr && AllocateBuffer)
            std::free(RenderBuffer);
    }

    // Whether the composition can keep the hot fields in the lanes.
    static constexpr bool BakesFromLanes = std::is_same_v<P, SParticle> && PositionB::IsBillboard;

    PRenderData* getRenderData(int) override
    {
        std::uint32_t baked = 0;
        if (RenderMesh != nullptr && RenderData.VertexStreams && RenderMesh->getVertexStreams()) {
            const std::uint32_t live = static_cast<std::uint32_t>(this->Particles.size());
            auto bakeFrom = [&](const auto& source) {
                return CParticleSystemBaker<P>::template bake<ColorB, NormalB, PositionB, TexB>(
                    *this, live, source, *RenderMesh->getVertexStreams(), *RenderData.VertexStreams, ViewMatrix,
                    RenderData.VertexSize);
            };
            if constexpr (BakesFromLanes) {
                if (this->Particles.isAhead())
                    baked = bakeFrom(
                        LaneSource{Lanes.Draw.data(), Lanes.Motion.data(), Lanes.Colour, this->AlignToVelocity});
                else
                    baked = bakeFrom(RecordSource{this->Particles.data()});
            } else {
                baked = bakeFrom(RecordSource{this->Particles.data()});
            }
        }
        const std::uint32_t vpp = RenderMesh != nullptr && RenderMesh->getVertexStreams()
                                      ? RenderMesh->getVertexStreams()->getVertexCount()
                                      : 0u;
        const std::uint32_t ipp = RenderMesh != nullptr ? RenderMesh->getPrimitiveStream().IndexCount : 0u;
        if (RenderData.VertexStreams)
            RenderData.VertexStreams->setVertexCount(vpp * baked);
        RenderData.PrimitiveStream.IndexCount = ipp * baked;
        RenderData.PrimitiveStream.VertexStart = 0;
        RenderData.PrimitiveStream.VertexEnd = vpp * baked;
        return &RenderData;
    }
    boost::intrusive_ptr<video::CVertexStreams> getRenderVertexStreams() override { return RenderData.VertexStreams; }
    unsigned getRenderBufferSizeNeeded() const override { return BufferSizeNeeded; }
    void setRenderBuffer(void* buffer, unsigned size) override
    {
        if (buffer == nullptr)
            return;
        video::IBuffer* vertices = vertexBuffer();
        if (RenderBuffer != nullptr && AllocateBuffer) {
            std::free(RenderBuffer);
            RenderBuffer = nullptr;
            if (vertices != nullptr)
                vertices->reset(0, nullptr, false);
        }
        AllocateBuffer = false;
        RenderBuffer = buffer;
        RenderBufferSize = size;
        if (vertices != nullptr)
            vertices->reset(size, buffer, false);
    }
    void initPRenderDataModel() override
    {
        const auto* max = static_cast<const int*>(this->getParameter("MaxParticles"));
        if (RenderMesh == nullptr)
            return;
        RenderData.setRenderDataInfo(*RenderMesh);
        const int count = max != nullptr && *max > 0 ? *max : 0;
        const std::uint64_t size = static_cast<std::uint64_t>(count) * RenderData.BytesPerParticle;
        BufferSizeNeeded = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(size);
        RenderData.PrimitiveStream =
            video::CPrimitiveStream(OutIndexBuffer, 0, 0, 0, 0, video::EIT_16BIT, video::EPT_TRIANGLES);
    }
    void initPRenderData(iterator, iterator) override {}
    void releaseParticleFields() override { Lanes.release(); }
    void applyPRenderData(iterator first, iterator last) override
    {
        startPRenderData(first, last);
        measurePRenderData(first, first, last);
        finishPRenderData(first, last);
    }
    // The step in three parts, so a composition can measure the particles a block at a time:
    // start before the first block, measure each block of [first, last) in order, finish.
    static constexpr bool AppliesPerParticle = true;
    void startPRenderData(iterator first, iterator last) { startPRenderDataFor(static_cast<std::size_t>(last - first)); }
    void startPRenderDataFor(std::size_t count)
    {
        BBox = core::aabbox3df(kMax, kMax, kMax, -kMax, -kMax, -kMax);
        // The eye is the view matrix's inverse translation (not the translation itself, which
        // would sort wrongly as soon as the camera turns or leaves the origin).
        const core::matrix4& V = ViewMatrix;
        Eye = core::vector3df(-(V[0] * V[12] + V[1] * V[13] + V[2] * V[14]),
                              -(V[4] * V[12] + V[5] * V[13] + V[6] * V[14]),
                              -(V[8] * V[12] + V[9] * V[13] + V[10] * V[14]));
        Keys.resize(count);
    }
    // Each particle's distance key and its share of the box.
    void measurePRenderData(iterator first, iterator blockFirst, iterator blockLast)
    {
        const core::vector3df eye = Eye;
        core::aabbox3df box = BBox;
        std::size_t i = static_cast<std::size_t>(blockFirst - first);
        for (iterator p = blockFirst; p != blockLast; ++p, ++i) {
            p->CameraDistance = Keys[i] = p->Position.getDistanceFromSQ(eye);
            const core::vector3df e = boxExtent(*p);
            growBox(box, p->Position - e);
            growBox(box, p->Position + e);
        }
        BBox = box;
    }
    void finishPRenderData(iterator first, iterator last)
    {
        // Most records changing places are gathered into the spare storage in order; otherwise
        // they are moved in place along the permutation's cycles (from one frame to the next
        // the order often barely changes, so few records move). Either way the bake then reads
        // them in sequence.
        if (sortKeys(static_cast<std::size_t>(last - first)) && first == this->Particles.begin() &&
            last == this->Particles.end()) {
            gather(this->Particles, this->Reordered, Order);
            return;
        }
        const std::size_t begin = static_cast<std::size_t>(first - this->Particles.begin());
        moveAlong(RecordAccess{this->Particles.data() + begin}, Order);
    }

    // The render-data step on the lanes: measure each block of [from, to) in order, then
    // finish with the live count.
    void measureLanes(std::size_t from, std::size_t to)
    {
        const core::vector3df eye = Eye;
        core::aabbox3df box = BBox;
        const SCloudDrawLane* d = Lanes.Draw.data();
        float* keys = Keys.data();
#if defined(__SSE2__)
        // Position and size lie side by side: the box grows by all three axes at once, with
        // the same comparisons as growBox (the fourth lane is never read).
        static_assert(offsetof(SCloudDrawLane, Size) == 3 * sizeof(float));
        __m128 low = _mm_setr_ps(box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z, 0.0f);
        __m128 high = _mm_setr_ps(box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z, 0.0f);
        const __m128 half = _mm_set1_ps(2.0f);
        for (std::size_t i = from; i < to; ++i) {
            const SCloudDrawLane& p = d[i];
            keys[i] = p.Position.getDistanceFromSQ(eye);
            const __m128 at = _mm_loadu_ps(&p.Position.X);
            const __m128 e = _mm_div_ps(_mm_shuffle_ps(at, at, _MM_SHUFFLE(3, 3, 3, 3)), half);
            low = _mm_min_ps(_mm_sub_ps(at, e), low);
            high = _mm_max_ps(_mm_add_ps(at, e), high);
        }
        alignas(16) float l[4];
        alignas(16) float h[4];
        _mm_store_ps(l, low);
        _mm_store_ps(h, high);
        box.MinEdge = {l[0], l[1], l[2]};
        box.MaxEdge = {h[0], h[1], h[2]};
#else
        for (std::size_t i = from; i < to; ++i) {
            const SCloudDrawLane& p = d[i];
            keys[i] = p.Position.getDistanceFromSQ(eye);
            const float h = p.Size / 2.0f;
            const core::vector3df e{h, h, h};
            growBox(box, p.Position - e);
            growBox(box, p.Position + e);
        }
#endif
        BBox = box;
    }
    // Where the last render-data step saw the eye.
    const core::vector3df& eye() const { return Eye; }
    void finishLanes(std::size_t n)
    {
        if (sortKeys(n)) {
            // The spare records keep the storage's capacity, as when the records themselves
            // are gathered: bringing the records up to date gathers them there.
            std::vector<P>& spare = this->Reordered.unsettled();
            if (spare.capacity() != this->Particles.capacity()) {
                std::vector<P> fresh;
                fresh.reserve(this->Particles.capacity());
                spare.swap(fresh);
            }
            gatherInto(Lanes.access(), Lanes.spares(n), Order);
            Lanes.tradeSpares();
            return;
        }
        moveAlong(Lanes.access(), Order);
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        const Entry entries[] = {{"AnimationDatabase", &this->AnimationDatabase},
                                 {"AllocateBuffer", &AllocateBuffer},
                                 {"RenderMesh", &RenderMesh},
                                 {"OutIndexBuffer", &OutIndexBuffer},
                                 {"RenderMaterial", &RenderMaterial},
                                 {"RenderBuffer", &RenderBuffer},
                                 {"RBufferSizeNeeded", &BufferSizeNeeded},
                                 {"ViewMatrix", &ViewMatrix},
                                 {"BBox", &BBox}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    // "RenderMesh": the template mesh; not owned.
    const scene::CMeshBuffer* RenderMesh = nullptr;
    boost::intrusive_ptr<video::CMaterial> RenderMaterial;
    PRenderData RenderData;
    core::matrix4 ViewMatrix;
    core::aabbox3df BBox{kMax, kMax, kMax, -kMax, -kMax, -kMax};
    // With this set a render buffer written through "RenderBuffer" belongs to the model and is
    // released with std::free.
    bool AllocateBuffer = true;
    void* RenderBuffer = nullptr;
    unsigned RenderBufferSize = 0;
    unsigned BufferSizeNeeded = 0;
    boost::intrusive_ptr<video::IBuffer> OutIndexBuffer;
    // The hot fields of the live particles while the records are behind (particle-cloud
    // billboards only).
    PCloudLanes Lanes;

private:
    // The records one at a time, for the bake.
    struct RecordSource {
        const P* Records;
        const P& operator()(std::size_t i) const { return Records[i]; }
        void prefetch(std::size_t i) const
        {
            const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(Records + i) + 32 * sizeof(P);
            __builtin_prefetch(reinterpret_cast<const void*>(ahead));
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
        }
    };
    // A record put together from the lanes with what the bake reads of it (the velocity only
    // when the quads follow it), in one scratch record whose other fields stay as for a fresh
    // particle.
    struct LaneSource {
        LaneSource(const SCloudDrawLane* draw, const SCloudMotionLane* motion, video::SColor colour,
                   bool alignToVelocity)
            : Draw(draw), Motion(motion), AlignToVelocity(alignToVelocity)
        {
            Scratch.Color = colour;
        }
        const SCloudDrawLane* Draw;
        const SCloudMotionLane* Motion;
        bool AlignToVelocity;
        mutable SParticle Scratch;
        // The lanes are only used while every texture transform is the identity.
        static constexpr bool IdentityTexTransforms = true;
        // The drawing lane of particle i, for a bake that reads it whole (its size follows its
        // position), and the fields all the particles share (the colour).
        const SCloudDrawLane& draw(std::size_t i) const { return Draw[i]; }
        const SParticle& common() const { return Scratch; }
        const SParticle& operator()(std::size_t i) const
        {
            const SCloudDrawLane& d = Draw[i];
            Scratch.Position = d.Position;
            Scratch.Size = d.Size;
            Scratch.SpinAngle = d.SpinAngle;
            // Only the side of the spin axis matters, and only to a spinning quad.
            if (d.SpinAngle != 0.0f)
                Scratch.SpinAxis.X = (Motion[i].Slot & kSpinAxisPositive) != 0 ? 1.0f : 0.0f;
            if (AlignToVelocity)
                Scratch.Velocity = Motion[i].Velocity;
            return Scratch;
        }
        void prefetch(std::size_t i) const
        {
            constexpr std::size_t kAhead = 96;
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Draw + i) +
                                                             kAhead * sizeof(SCloudDrawLane)));
            if (AlignToVelocity)
                __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Motion + i) +
                                                                 kAhead * sizeof(SCloudMotionLane)));
        }
    };
    // Places of records, for moveAlong and gatherInto.
    struct RecordAccess {
        P* Records;
        void prefetch(std::size_t j) const
        {
            const auto* ahead = reinterpret_cast<const char*>(Records + j);
            for (std::size_t at = 0; at < sizeof(P); at += 64)
                __builtin_prefetch(ahead + at);
            __builtin_prefetch(ahead + sizeof(P) - 1);
        }
        void prefetchForWrite(std::size_t j) const
        {
            const auto* ahead = reinterpret_cast<const char*>(Records + j);
            for (std::size_t at = 0; at < sizeof(P); at += 64)
                __builtin_prefetch(ahead + at, 1);
            __builtin_prefetch(ahead + sizeof(P) - 1, 1);
        }
        const P& take(std::size_t j) const { return Records[j]; }
        void put(std::size_t j, const P& p) const { Records[j] = p; }
        void copy(std::size_t to, std::size_t from) const { Records[to] = Records[from]; }
    };

    // The keys of the first n particles (the measure may have covered more, started before
    // the dead were removed) sorted into Order, the box moved with a local space; true when
    // most particles change places.
    bool sortKeys(std::size_t n)
    {
        Keys.resize(n);
        const core::matrix4* world = this->getWorldMatrixPtr();
        if (this->LocalSpace && world != nullptr && n != 0) {
            const core::vector3df t((*world)[12], (*world)[13], (*world)[14]);
            BBox.MinEdge += t;
            BBox.MaxEdge += t;
        }
        return detail::sortByDecreasingKey(Keys, Order, ScratchA, ScratchB);
    }

    // Follows the plan of detail::planCycleMoves as the walk gives it, kAhead places behind:
    // the walk says where the next records are, so their loads start that far ahead, and the
    // walk's own waits on the order overlap the copies.
    template <class Access>
    static void moveAlong(const Access& records, std::vector<std::uint32_t>& order)
    {
        constexpr std::size_t kAhead = 8;
        constexpr std::size_t kRing = 16;
        static_assert(kAhead + 2 <= kRing);
        std::uint32_t ring[kRing];
        detail::CycleWalk walk(order.data(), static_cast<std::uint32_t>(order.size()));
        std::size_t planned = 0;
        bool more = true;
        auto plan = [&] {
            std::uint32_t step;
            if (!more || !walk.next(step)) {
                more = false;
                return;
            }
            ring[planned++ % kRing] = step;
            records.prefetch(step & detail::kStepIndex);
        };
        for (std::size_t s = 0; s < kAhead; ++s)
            plan();
        std::remove_cvref_t<decltype(records.take(0))> held{};
        for (std::size_t s = 0; s < planned; ++s) {
            plan();
            const std::uint32_t step = ring[s % kRing];
            const std::uint32_t j = step & detail::kStepIndex;
            if ((step & detail::kCycleStart) != 0)
                held = records.take(j);
            const std::uint32_t following = s + 1 < planned ? ring[(s + 1) % kRing] : detail::kCycleStart;
            if ((following & detail::kCycleStart) == 0)
                records.copy(j, following);
            else
                records.put(j, held);
        }
    }
    // Record i of the new array is record order[i] of the old: the reads are known far ahead
    // (no walk along the cycles to wait on) and the writes go in sequence. The spare storage
    // takes the capacity of the particle storage, so the two can trade places.
    static void gather(ParticleRecords<P>& records, ParticleRecords<P>& spare, const std::vector<std::uint32_t>& order)
    {
        std::vector<P>& from = records.unsettled();
        std::vector<P>& to = spare.unsettled();
        if (to.capacity() != from.capacity()) {
            std::vector<P> fresh;
            fresh.reserve(from.capacity());
            to.swap(fresh);
        }
        to.resize(order.size());
        gatherInto(RecordAccess{from.data()}, RecordAccess{to.data()}, order);
        records.swap(spare);
    }
    // Entry i of to takes entry order[i] of from.
    template <class Access>
    static void gatherInto(const Access& from, const Access& to, const std::vector<std::uint32_t>& order)
    {
        // The places written are in sequence but cold (the spare was last used a frame ago):
        // they are claimed some way ahead too.
        constexpr std::size_t kAhead = 16;
        constexpr std::size_t kWriteAhead = 32;
        const std::size_t n = order.size();
        const std::uint32_t* at = order.data();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                from.prefetch(at[i + kAhead]);
            if (i + kWriteAhead < n)
                to.prefetchForWrite(i + kWriteAhead);
            to.put(i, from.take(at[i]));
        }
    }
    static void growBox(core::aabbox3df& box, const core::vector3df& p)
    {
        box.MinEdge.X = p.X < box.MinEdge.X ? p.X : box.MinEdge.X;
        box.MinEdge.Y = p.Y < box.MinEdge.Y ? p.Y : box.MinEdge.Y;
        box.MinEdge.Z = p.Z < box.MinEdge.Z ? p.Z : box.MinEdge.Z;
        box.MaxEdge.X = p.X > box.MaxEdge.X ? p.X : box.MaxEdge.X;
        box.MaxEdge.Y = p.Y > box.MaxEdge.Y ? p.Y : box.MaxEdge.Y;
        box.MaxEdge.Z = p.Z > box.MaxEdge.Z ? p.Z : box.MaxEdge.Z;
    }
    video::IBuffer* vertexBuffer() const
    {
        if (!RenderData.VertexStreams)
            return nullptr;
        const video::SVertexStream* s = RenderData.VertexStreams->findStream(video::EVA_POSITION);
        return s != nullptr ? s->Buffer.get() : nullptr;
    }

    core::vector3df Eye;
    std::vector<float> Keys;
    std::vector<std::uint32_t> Order;
    std::vector<std::uint64_t> ScratchA;
    std::vector<std::uint64_t> ScratchB;
};

} // namespace lumora::ps
