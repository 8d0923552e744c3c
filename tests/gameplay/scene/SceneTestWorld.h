#pragma once
// What the game scene tests share: game data written by the project's writers (models as scene
// databases, shader sources) into a data folder with its resource table, a device whose file
// system is the game's, the scene database cache, and the game's scene manager over a driver
// (the null driver, or GLES2 on Mesa).
#include "gameplay/data/GameDataFolder.h"
#include "support/MesaScene.h"

#include "Data/FileManager.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"
#include "vntools/GameData.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

namespace gd = vntools::gamedata;
namespace lsdb = vntools::lsdb;

inline std::uint32_t FloatBits(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

template <class T>
std::string Bytes(std::vector<T> const& values)
{
    return lsdb::ArrayBytes(values);
}

inline lsdb::Node Node(std::string const& id, std::vector<lsdb::Node> children = {})
{
    lsdb::Node n;
    n.Id = id;
    n.Name = id;
    n.Children = std::move(children);
    return n;
}

inline lsdb::Node MeshNode(std::string const& id, float x = 0.0f)
{
    lsdb::Node n = Node(id);
    n.Position[0] = x;
    n.Instances = {lsdb::GeometryInstance("#quad", {0})};
    return n;
}

// A quad model: nodes as given, geometry "quad" (one unit quad of side 2 facing +Z) and material
// "m0" of effect `effect` (none: a material without effect).
inline lsdb::Database Model(std::vector<lsdb::Node> nodes, std::vector<lsdb::Effect> effects = {})
{
    lsdb::Database d;
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::QuadsMesh(1)}};
    d.Effects = std::move(effects);
    d.Materials = {lsdb::Material{"m0", {}, d.Effects.empty() ? lsdb::OptText() : lsdb::OptText("#" + d.Effects[0].Id),
                                  0, {}}};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = std::move(nodes);
    d.VisualScenes = {scene};
    return d;
}

// Moves node `target` along a straight line from `from` to `to` over [0, lengthMs] (linear keys).
inline void AddTranslation(lsdb::Database& d, std::string const& target, std::vector<float> from, std::vector<float> to,
                           int lengthMs)
{
    lsdb::AddTranslationTrack(d, target, {from.at(0), from.at(1), from.at(2)}, {to.at(0), to.at(1), to.at(2)}, lengthMs);
}

// A named node at a place, holding children.
inline lsdb::Node NodeAt(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    lsdb::Node n = Node(name, std::move(children));
    n.Position[0] = x;
    n.Position[1] = y;
    n.Position[2] = z;
    return n;
}

// Where the world puts a point of a model placed at `at` turned by `yaw`: yaw 0 faces +z, a
// heading of h faces (-sin h, 0, cos h).
inline lumora::core::vector3df Placed(lumora::core::vector3df const& at, float yaw, lumora::core::vector3df const& local)
{
    float const c = std::cos(yaw), s = std::sin(yaw);
    return at + lumora::core::vector3df(local.X * c - local.Z * s, local.Y, local.X * s + local.Z * c);
}

inline ::testing::AssertionResult Near(lumora::core::vector3df const& got, lumora::core::vector3df const& want,
                                       float tolerance = 0.01f)
{
    if ((got - want).getLength() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.X << ", " << got.Y << ", " << got.Z << ") instead of (" << want.X
                                         << ", " << want.Y << ", " << want.Z << ")";
}

// A bone as the exporter writes it: id "<name>-node" (tracks target ids), the name given.
inline lsdb::Node Bone(std::string const& name, std::vector<lsdb::Node> children = {})
{
    lsdb::Node n = Node(name + "-node", std::move(children));
    n.Name = name;
    return n;
}

// An animation file moving bone Bip01 linearly from the origin to `to` over [0, 1000] ms.
inline lsdb::Database MovingBip01(std::vector<float> to)
{
    lsdb::Database d = Model({Bone("Bip01")});
    AddTranslation(d, "Bip01-node", {0, 0, 0}, std::move(to), 1000);
    return d;
}

class SceneWorld : public ::testing::Test {
protected:
    // Files: dvd name -> bytes, each a resource of the table.
    void WriteData(std::vector<std::pair<std::string, std::string>> const& files)
    {
        FileManager::Destroy();
        // A GL test context lays out a sandbox of its own: the data read here is this folder's.
        std::strncpy(vnf::m_appPath, folder.Path().c_str(), sizeof vnf::m_appPath - 1);
        std::vector<gd::File> data;
        for (auto const& [dvd, bytes] : files) {
            std::string base = dvd.substr(dvd.find_last_of('/') + 1);
            // Scene databases and shader sources are kinds the game finds under hashed names.
            const gd::Storage storage = gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain;
            data.push_back({{dvd, gd::ShortName(base)}, bytes, storage});
        }
        ASSERT_TRUE(folder.WriteGameData(data));
        ASSERT_TRUE(FileManager::Init()) << FileManager::LastError();
    }

    // The engine's default effects (the built-in material types) as game data, with the files.
    static std::vector<std::pair<std::string, std::string>> WithDefaultEffects(
        std::vector<std::pair<std::string, std::string>> files)
    {
        files.push_back({std::string("data/") + lsdb::DefaultEffectsFileName,
                         lsdb::WriteDatabase(lsdb::DefaultEffectsDatabase())});
        for (auto const& [name, source] : lsdb::DefaultEffectShaders())
            files.push_back({"data/" + name, source});
        return files;
    }

    void StartEngine(boost::intrusive_ptr<lumora::video::IVideoDriver> (*makeDriver)(lumora::IDevice*) = nullptr)
    {
        lumora::init();
        files = new CustomFileSystem(fs);
        device = new testsupport::FileDevice(files.get());
        cache = new lumora::collada::CResFileManager(device.get());
        if (makeDriver)
            driver = makeDriver(device.get());
        else
            driver = new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        ASSERT_TRUE(driver);
        manager = new CustomSceneManager(driver, files, nullptr, nullptr, nullptr);
        SceneSettings::Install(&profile);
    }

    void TearDown() override
    {
        SceneSettings::Install(nullptr);
        SceneObject::ReleaseOverlayMaterials();
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        manager.reset();
        if (cache)
            cache->unloadAll();
        cache.reset();
        driver.reset();
        device.reset();
        files.reset();
        lumora::exit();
    }

    int Id(char const* shortName) const { return FileManager::s_mgr->_GetId(shortName); }

    gametest::GameDataFolder folder;
    vnf::Fs fs;
    DeviceProfile profile;
    boost::intrusive_ptr<CustomFileSystem> files;
    boost::intrusive_ptr<testsupport::FileDevice> device;
    boost::intrusive_ptr<lumora::collada::CResFileManager> cache;
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
};

} // namespace scenetest
