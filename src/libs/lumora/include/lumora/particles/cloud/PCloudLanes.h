#pragma once
// The fields of particle-cloud records that an update and a bake touch every frame, in arrays
// of their own, one entry per live particle in drawing order: what the bake draws from
// (position, size, spin angle), and what ageing, motion and spin read (velocity, age, lifetime,
// base size, spin period). Every particle takes the emitter's colour each update: it is kept
// once (Colour). The rest of each record stays where it lay when the
// particle entered the arrays; Slot names its place, and its top bit the side of the spin axis
// the bake needs (whether its X is above 0). The distance key is the eye's distance from the
// position, worked out again when the records catch up.
// Used while no step reads those other fields (no tracks, no forces, texture transforms all
// the identity).
#include "lumora/particles/cloud/SParticle.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumora::ps {

struct SCloudDrawLane {
    core::vector3df Position;
    float Size;
    float SpinAngle;
};
struct SCloudMotionLane {
    core::vector3df Velocity;
    float Age;
    float LifeTime;
    float BaseSize;
    float SpinPeriod;
    std::uint32_t Slot;
};
static_assert(sizeof(SCloudDrawLane) == 20 && sizeof(SCloudMotionLane) == 32);
constexpr std::uint32_t kSpinAxisPositive = 0x80000000u;
constexpr std::uint32_t kSlotIndex = 0x7FFFFFFFu;

class PCloudLanes {
public:
    std::size_t size() const { return Draw.size(); }
    void resize(std::size_t n)
    {
        Draw.resize(n);
        Motion.resize(n);
    }

    // Takes every record (slot i for record i); false, taking nothing, when a record's texture
    // transform is not the identity (the bake would need it).
    bool take(const std::vector<SParticle>& records)
    {
        fit(records.capacity());
        resize(0);
        return takeMore(records, 0, records.size());
    }
    // Records [from, from + n) after the entries there are (particles born since); false,
    // taking nothing, as take.
    bool takeMore(const std::vector<SParticle>& records, std::size_t from, std::size_t n)
    {
        static const SParticle fresh;
        for (std::size_t k = 0; k < n; ++k)
            if (std::memcmp(records[from + k].TexTransform, fresh.TexTransform, sizeof fresh.TexTransform) != 0)
                return false;
        const std::size_t at = size();
        resize(at + n);
        for (std::size_t k = 0; k < n; ++k) {
            const SParticle& p = records[from + k];
            Draw[at + k] = {p.Position, p.Size, p.SpinAngle};
            const std::uint32_t side = p.SpinAxis.X > 0.0f ? kSpinAxisPositive : 0u;
            const auto slot = static_cast<std::uint32_t>(from + k);
            Motion[at + k] = {p.Velocity, p.Age, p.LifeTime, p.BaseSize, p.SpinPeriod, slot | side};
        }
        return true;
    }

    // The whole records in the arrays' order, gathered into spare (the other fields from each
    // particle's slot, the distance key from eye), then the born records [bornFrom, bornFrom +
    // born) not yet taken; spare then trades places with records and the arrays are left empty.
    void giveBack(std::vector<SParticle>& records, std::vector<SParticle>& spare, const core::vector3df& eye,
                  std::size_t bornFrom, std::size_t born)
    {
        const std::size_t n = size();
        if (spare.capacity() != records.capacity()) {
            std::vector<SParticle> fresh;
            fresh.reserve(records.capacity());
            spare.swap(fresh);
        }
        spare.resize(n + born);
        for (std::size_t k = 0; k < born; ++k)
            spare[n + k] = records[bornFrom + k];
        for (std::size_t i = 0; i < n; ++i) {
            const SCloudDrawLane& d = Draw[i];
            const SCloudMotionLane& m = Motion[i];
            SParticle& p = spare[i];
            p = records[m.Slot & kSlotIndex];
            p.Position = d.Position;
            p.Size = d.Size;
            p.Color = Colour;
            p.SpinAngle = d.SpinAngle;
            p.CameraDistance = d.Position.getDistanceFromSQ(eye);
            p.Velocity = m.Velocity;
            p.Age = m.Age;
            p.LifeTime = m.LifeTime;
            p.BaseSize = m.BaseSize;
            p.SpinPeriod = m.SpinPeriod;
        }
        records.swap(spare);
        resize(0);
    }

    // Frees the arrays.
    void release()
    {
        std::vector<SCloudDrawLane>().swap(Draw);
        std::vector<SCloudDrawLane>().swap(DrawSpare);
        std::vector<SCloudMotionLane>().swap(Motion);
        std::vector<SCloudMotionLane>().swap(MotionSpare);
    }

    // Entry i of both arrays (and of their spares) taken, stored and moved together.
    struct SEntry {
        SCloudDrawLane D;
        SCloudMotionLane M;
    };
    struct Access {
        SCloudDrawLane* D;
        SCloudMotionLane* M;
        void prefetch(std::size_t j) const
        {
            __builtin_prefetch(D + j);
            __builtin_prefetch(M + j);
        }
        // Entry j about to be written (past the end is never written, nor read).
        void prefetchForWrite(std::size_t j) const
        {
            __builtin_prefetch(D + j, 1);
            __builtin_prefetch(M + j, 1);
        }
        SEntry take(std::size_t j) const { return {D[j], M[j]}; }
        void put(std::size_t j, const SEntry& e) const
        {
            D[j] = e.D;
            M[j] = e.M;
        }
        void copy(std::size_t to, std::size_t from) const
        {
            D[to] = D[from];
            M[to] = M[from];
        }
        void swap(std::size_t a, std::size_t b) const
        {
            const SEntry e = take(a);
            copy(a, b);
            put(b, e);
        }
    };
    Access access() { return {Draw.data(), Motion.data()}; }
    // The spares sized n, to be written and then traded with the arrays (tradeSpares).
    Access spares(std::size_t n)
    {
        DrawSpare.resize(n);
        MotionSpare.resize(n);
        return {DrawSpare.data(), MotionSpare.data()};
    }
    void tradeSpares()
    {
        Draw.swap(DrawSpare);
        Motion.swap(MotionSpare);
    }

    std::vector<SCloudDrawLane> Draw;
    std::vector<SCloudMotionLane> Motion;
    // The colour of every particle, as of the last update.
    video::SColor Colour;

private:
    // Room for the storage's capacity, so the arrays never grow while in use.
    void fit(std::size_t capacity)
    {
        if (Draw.capacity() == capacity && DrawSpare.capacity() == capacity)
            return;
        release();
        Draw.reserve(capacity);
        DrawSpare.reserve(capacity);
        Motion.reserve(capacity);
        MotionSpare.reserve(capacity);
    }

    std::vector<SCloudDrawLane> DrawSpare;
    std::vector<SCloudMotionLane> MotionSpare;
};

} // namespace lumora::ps
