// A frame of 100 animated 30-joint characters: one animation set (a position and a rotation
// track per joint, 60 keys at 30 per second, key times shared) played by 100 players, each
// bound to its own character's node tree, against a plain loop that interpolates the same keys
// (already located) and writes them into the same nodes. The Ratio benchmark times both in each
// iteration and reports players over plain loop.
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/device/IDevice.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "vnf/io/Fs.h"
#include "vntools/FileIo.h"
#include "vntools/LsdbWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lumora;
using namespace lumora::collada;

constexpr int kCharacters = 100;
constexpr int kJoints = 30;
constexpr int kKeys = 60;
// One frame at 60 per second, in milliseconds: 16.67 ms, or half the distance between two keys.
constexpr float kStep = 1000.0f / 60.0f;

template <class T>
std::string Bytes(const std::vector<T>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

std::string Joint(int j) { return "joint" + std::to_string(j); }

// Repeatable key data between -1 and 1; c is 0 to 2 for the position and 3 to 5 for the rotation's
// x, y and z.
float KeyValue(int joint, int key, int c) { return std::sin(0.1f * static_cast<float>(joint * 7 + key * 3 + c)); }

// Builds the animation library in memory: one scene of joints, one key-time array, one interleaved
// value array, and two animations per joint that point into those arrays.
vntools::lsdb::Database Character()
{
    vntools::lsdb::Database db;
    db.SharedKeyTimes = 1;
    // The clip ends at the last key: 59 * 1000 / 30 gives 1966 ms in integer arithmetic.
    db.DefaultClip = {"all", 0, (kKeys - 1) * 1000 / 30};
    vntools::lsdb::VisualScene scene;
    scene.Id = "scene";
    for (int j = 0; j < kJoints; ++j) {
        vntools::lsdb::Node node;
        node.Id = Joint(j);
        scene.Nodes.push_back(node);
    }
    db.VisualScenes.push_back(scene);
    std::vector<std::uint16_t> times;
    std::vector<float> values; // per key: per joint position (3) then rotation (4)
    for (int k = 0; k < kKeys; ++k) {
        times.push_back(static_cast<std::uint16_t>(k));
        for (int j = 0; j < kJoints; ++j) {
            for (int c = 0; c < 3; ++c)
                values.push_back(KeyValue(j, k, c));
            // With w at 2 and the others within 1, the length is never zero, and the dot product
            // of any two keys before normalising is at least 4 - 3 = 1. Neighbouring keys
            // therefore never need a sign flip, and the plain loop can blend them directly.
            float q[4] = {KeyValue(j, k, 3), KeyValue(j, k, 4), KeyValue(j, k, 5), 2.0f};
            const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (float c : q)
                values.push_back(c / n);
        }
    }
    // Bytes from one key of a joint to its next: 30 joints of 7 floats make 840.
    const auto stride = static_cast<std::uint16_t>(kJoints * 28);
    for (int j = 0; j < kJoints; ++j) {
        for (int kind : {1, 5}) {
            vntools::lsdb::Animation a;
            a.Id = Joint(j) + (kind == 1 ? "-position" : "-rotation");
            a.Target = Joint(j);
            a.ChannelKind = kind;
            a.Components = kind == 1 ? 3 : 4;
            a.KeyTimeEncoding = 3;
            // The two array numbers are positions in segment.Arrays below, so its order of times,
            // then values, must match.
            a.KeyTimeArray = 0;
            a.ValueArray = 1;
            // Joint 2, for example, has its position at byte 56 and its rotation at 68, after
            // three floats.
            a.ValueOffset = static_cast<std::uint16_t>(j * 28 + (kind == 1 ? 0 : 12));
            a.KeyStride = stride;
            db.Animations.push_back(a);
        }
    }
    vntools::lsdb::AnimationSegment segment;
    segment.First = 0;
    segment.End = db.DefaultClip.End + 1;
    segment.Arrays = {Bytes(times), Bytes(values)};
    segment.Kind = 2;
    db.Segments.push_back(segment);
    return db;
}

class BenchDevice : public IDevice {
public:
    explicit BenchDevice(vnf::Fs& fs) : IDevice(SCreationParameters{}) { FileSystem = new io::CVnfFileSystem(fs); }
};

class CharacterRoot : public scene::CEmptySceneNode, public IAnimationTargetRoot {
public:
    CharacterRoot()
    {
        for (int j = 0; j < kJoints; ++j) {
            Joints.push_back(new scene::CEmptySceneNode);
            addChild(Joints.back());
        }
    }
    // Matches the names that Character() writes as animation targets; an unknown name gives null.
    // uid itself must not be null.
    scene::ISceneNode* findAnimatedNode(const char* uid) override
    {
        for (int j = 0; j < kJoints; ++j)
            if (Joint(j) == uid)
                return Joints[static_cast<std::size_t>(j)].get();
        return nullptr;
    }
    std::vector<boost::intrusive_ptr<scene::CEmptySceneNode>> Joints;
};

struct Crowd {
    std::string dir;
    // Declared ahead of device, whose file system is built on it, so that it is destroyed later.
    vnf::Fs fs;
    boost::intrusive_ptr<BenchDevice> device;
    boost::intrusive_ptr<CResFileManager> cache;
    boost::intrusive_ptr<CAnimationSet> set;
    std::vector<boost::intrusive_ptr<CharacterRoot>> roots;
    std::vector<boost::intrusive_ptr<CSceneNodeAnimatorSet>> players;
    std::vector<float> keys; // the same values as the database, for the plain loop
    float time = 0.0f;

    Crowd()
    {
        // mkdtemp writes the final name into its argument, hence an array and not a pointer to a
        // literal.
        char pattern[] = "/tmp/anim_bench_XXXXXX";
        dir = ::mkdtemp(pattern);
        const vntools::lsdb::Database db = Character();
        vntools::WriteWholeFile(dir + "/character.lsdb", vntools::lsdb::WriteDatabase(db));
        // The library is named below without a folder, so the data directory has to be set before
        // it is added.
        fs.SetDataDir(dir.c_str());
        device = new BenchDevice(fs);
        cache = new CResFileManager(device.get());
        set = new CAnimationSet;
        set->addAnimationLibrary("character.lsdb");
        set->compile();
        // All players share the one compiled set. Character c starts at c * 13 ms, the last at
        // 1287 ms, still inside the clip; plainFrame() uses the same offsets.
        for (int c = 0; c < kCharacters; ++c) {
            roots.push_back(new CharacterRoot);
            players.push_back(new CSceneNodeAnimatorSet(set));
            roots.back()->addAnimator(players.back());
            // Characters out of step with each other.
            players.back()->getTimelineCtrl()->jumpTo(static_cast<float>(c) * 13.0f);
        }
        const auto& values = db.Segments[0].Arrays[1];
        // Four bytes per float: 60 keys * 30 joints * 7 values make 12600 floats.
        keys.resize(values.size() / 4);
        std::memcpy(keys.data(), values.data(), values.size());
    }
    ~Crowd()
    {
        // Released by hand because members are destroyed only after this body, when the library
        // file would already be gone. The file goes before its folder, as rmdir removes only empty
        // ones.
        players.clear();
        roots.clear();
        set = nullptr;
        cache = nullptr;
        std::remove((dir + "/character.lsdb").c_str());
        ::rmdir(dir.c_str());
    }

    // Calls each player directly with the step, not an absolute time, so every call moves the
    // players on by one frame.
    void playFrame()
    {
        for (std::size_t c = 0; c < players.size(); ++c)
            players[c]->animateNode(roots[c].get(), kStep);
    }

    // The same keys, located by arithmetic, interpolated and written into the same nodes.
    void plainFrame()
    {
        time += kStep;
        const float length = static_cast<float>(kKeys - 1) * 1000.0f / 30.0f;
        for (std::size_t c = 0; c < roots.size(); ++c) {
            // Wraps at the last key, 1966.67 ms. With time at 1900, character 10 is at 2030, which
            // wraps to 63.33 ms: frame 1.9, so key 1 with r = 0.9.
            const float t = std::fmod(time + static_cast<float>(c) * 13.0f, length);
            const float frame = t * 30.0f / 1000.0f;
            const int k = static_cast<int>(frame);
            // If rounding puts frame on the last key, that key is blended with itself instead of
            // reading past the array.
            const int k1 = k + 1 < kKeys ? k + 1 : k;
            const float r = frame - static_cast<float>(k);
            for (int j = 0; j < kJoints; ++j) {
                const float* a = keys.data() + (static_cast<std::size_t>(k) * kJoints + j) * 7;
                const float* b = keys.data() + (static_cast<std::size_t>(k1) * kJoints + j) * 7;
                float v[7];
                for (int i = 0; i < 7; ++i)
                    v[i] = a[i] + (b[i] - a[i]) * r;
                // A linear blend of unit quaternions is shorter than one, so it is normalised
                // again. w is positive in every key, which keeps n above zero.
                const float n = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
                scene::ISceneNode& node = *roots[c]->Joints[static_cast<std::size_t>(j)];
                node.setPosition(core::vector3df(v[0], v[1], v[2]));
                node.setRotation(core::quaternion(v[3] / n, v[4] / n, v[5] / n, v[6] / n));
            }
        }
    }
};

// Built at the first call, which the benchmarks make outside their timed loops, and removed with
// its files at exit. Player positions and time carry over from one benchmark to the next.
Crowd& crowd()
{
    static Crowd c;
    return c;
}

void BM_PlainLoop(benchmark::State& state)
{
    Crowd& c = crowd();
    for (auto _ : state) {
        c.plainFrame();
        // Makes the compiler treat the node writes as observed, so it cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_Players(benchmark::State& state)
{
    Crowd& c = crowd();
    for (auto _ : state) {
        c.playFrame();
        benchmark::ClobberMemory();
    }
    // Items are characters, as in BM_PlainLoop, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// Both in every iteration; the counter is player time over plain-loop time.
void BM_Ratio(benchmark::State& state)
{
    Crowd& c = crowd();
    // Times are summed over all iterations before dividing, so long iterations weigh more than in
    // a mean of separate ratios.
    double players = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        c.playFrame();
        auto t1 = std::chrono::steady_clock::now();
        // Always runs second, on nodes that playFrame() has just written.
        c.plainFrame();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        players += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plain > 0.0 ? players / plain : 0.0;
    // Mean player time per frame in microseconds: 0.05 s over 100 iterations gives 500.
    state.counters["frame_us"] = state.iterations() ? 1e6 * players / static_cast<double>(state.iterations()) : 0.0;
}

BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_Players);
BENCHMARK(BM_Ratio);

} // namespace

BENCHMARK_MAIN();
