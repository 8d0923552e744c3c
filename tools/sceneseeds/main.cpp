// vnsceneseeds <directory>: saves a few scenes with the scene manager, as fuzz seeds: nested
// empty nodes with transforms and hidden parts, a camera, a mesh node, a scene with user data
// and one with scene attributes only.
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/node/ISceneUserDataSerializer.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace lumora;

namespace {

// Collects a saved scene in memory. Writes append and report the full size, seeking is refused,
// and the position is therefore the number of bytes so far.
class VectorWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        Bytes.insert(Bytes.end(), p, p + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "seed"; }
    const char* getFullPath() const override { return "seed"; }
    std::vector<unsigned char> Bytes;
};

// Gives every node named "tagged" a small block of user data.
class Tagger : public scene::ISceneUserDataSerializer {
public:
    // Fs is borrowed, not owned, so the file system must outlive the tagger.
    explicit Tagger(io::IFileSystem* fs) : Fs(fs) {}
    void onNodeLoaded(scene::ISceneNode*) override {}
    void onReadUserData(scene::ISceneNode*, io::IAttributes*) override {}
    // Null means the node has no user data to save. A tagged node gets a new attribute set on each
    // call, so nodes don't share one.
    boost::intrusive_ptr<io::IAttributes> getUserDataToSave(scene::ISceneNode* node) override
    {
        if (std::string(node->getName()) != "tagged")
            return nullptr;
        boost::intrusive_ptr<io::IAttributes> a = Fs->createEmptyAttributes(nullptr);
        a->addString("tag", "seed");
        a->addInt("count", 3);
        return a;
    }
    io::IFileSystem* Fs;
};

// Holds the driver and file system that the scenes share, while each save builds a scene manager
// of its own.
struct Seeds {
    // The cast gives the null a type, so that the constructor taking a driver host is meant; the
    // driver runs without a host.
    Seeds()
        : Driver(new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))), FileSystem(new io::CVnfFileSystem(Fs))
    {
    }

    // Builds a scene in a new manager, so nothing carries over between seeds, then saves it to
    // memory and copies the bytes to disk. Returns false if saving, opening, writing or closing
    // fails; a failed scene save leaves no file behind, as the file is opened afterwards.
    bool save(const std::filesystem::path& dir, const char* name,
              const std::function<void(scene::CSceneManager&)>& build, bool withUserData = false)
    {
        boost::intrusive_ptr<scene::CSceneManager> manager(
            new scene::CSceneManager(Driver, FileSystem, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr));
        build(*manager);
        boost::intrusive_ptr<VectorWriteFile> file(new VectorWriteFile);
        Tagger tagger(FileSystem.get());
        const bool saved = manager->saveScene(file, withUserData ? &tagger : nullptr);
        // The bytes are already collected, so emptying the manager doesn't change the seed. This
        // comes before the check of saved, so the scene is taken down on failure too.
        manager->setActiveCamera(nullptr);
        manager->clear();
        if (!saved)
            return false;
        FILE* out = std::fopen((dir / name).c_str(), "wb");
        if (out == nullptr)
            return false;
        // The file is closed even after a short write, because fclose stands on the left of the
        // &&. Its result counts as well, since buffered bytes may fail to reach the disk only at
        // that point.
        const bool ok = std::fwrite(file->Bytes.data(), 1, file->Bytes.size(), out) == file->Bytes.size();
        return std::fclose(out) == 0 && ok;
    }

    // Must stay declared before FileSystem, which is built from it: members are initialised in
    // this order and destroyed in reverse.
    vnf::Fs Fs;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
};

} // namespace

// Returns 2 for wrong usage, 1 if a seed could not be written and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnsceneseeds <directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // A directory that already exists is fine; a failure throws instead of returning a code.
    std::filesystem::create_directories(dir);
    Seeds seeds;
    bool ok = seeds.save(dir, "tree.scene", [](scene::CSceneManager& m) {
        auto group = m.addSceneNode("empty");
        group->setName("group");
        group->setPosition(core::vector3df(1, 2, 3));
        // Three levels deep: the visible group, a hidden child, and an unnamed node below that
        // child.
        auto child = m.addSceneNode("empty", group.get());
        child->setName("child");
        child->setVisible(false);
        m.addSceneNode("empty", child.get());
        m.setAmbientLight(video::SColorf(0.2f, 0.3f, 0.4f, 1.0f));
    });
    // The save stands before && ok, so it runs even if an earlier seed failed, and one failure
    // still makes the final result false.
    ok = seeds.save(dir, "camera_and_mesh.scene", [](scene::CSceneManager& m) {
        m.addSceneNode("camera");
        m.addSceneNode("mesh");
    }) && ok;
    // Both nodes go through the tagger, but "plain" gets null from it, so the seed holds a node
    // with user data beside one without.
    ok = seeds.save(dir, "user_data.scene", [](scene::CSceneManager& m) {
        m.addSceneNode("empty")->setName("tagged");
        m.addSceneNode("empty")->setName("plain");
    }, true) && ok;
    ok = seeds.save(dir, "empty.scene", [](scene::CSceneManager&) {}) && ok;
    if (!ok) {
        std::fprintf(stderr, "vnsceneseeds: could not write the seeds\n");
        return 1;
    }
    return 0;
}
