/*
 * Turns a scene database into the bytes of a room file by running the engine without a display.
 * The database is written to memory, loaded back as a resource and built into a node tree, from
 * which a temporary scene manager makes rooms and portals and exports them. If no tree comes out,
 * the result is empty and a message goes to stderr.
 */
#include "SampleRoomFile.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"

#include <cstdio>

namespace vntools::sample {

std::string BuiltRoomFile(lsdb::Database const& scene, int tileSize)
{
    std::string bytes = lsdb::WriteDatabase(scene);
    std::string out;
    // The block below ends before lumora::exit(), so the driver, manager, file and nodes held by
    // its pointers are let go while the engine is still up.
    lumora::init();
    {
        boost::intrusive_ptr<lumora::video::IVideoDriver> driver(
            new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
        // Made beside any game already running in this process: the game's manager stays the
        // current one.
        CustomSceneManager* const current = CustomSceneManager::Get();
        boost::intrusive_ptr<CustomSceneManager> manager(new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr));
        CustomSceneManager::MakeCurrent(current);
        boost::intrusive_ptr<lumora::io::IReadFile> file =
            lumora::io::createMemoryReadFile(bytes.data(), static_cast<long>(bytes.size()), "rooms.lsdb", false);
        boost::intrusive_ptr<lumora::collada::CResFile> res(new lumora::collada::CResFile("rooms.lsdb", file, false));
        boost::intrusive_ptr<lumora::scene::ISceneNode> root;
        if (res->isLoaded()) {
            lumora::collada::CColladaDatabase database(res, &CustomColladaFactory::factory);
            root = database.constructScene(driver.get(), 0);
        }
        if (root) {
            manager->getRootSceneNode()->addChild(root);
            // Brings the tree's absolute transforms up to date before the rooms are made from it.
            root->updateAbsolutePosition(true);
            manager->CreateRoomsAndPortalsToExport(root.get(), tileSize);
            BufferStream stream;
            stream.Open(2, 0, nullptr);
            {
                DataStream data(stream, DataStream::kLittleEndian);
                manager->ExportRoomFile(data);
            }
            // GetPtr() stands at the write position, so stepping back by Tell() reaches the start:
            // after 300 bytes written, the copy begins 300 before it and takes 300.
            out.assign(reinterpret_cast<char const*>(stream.GetPtr()) - stream.Tell(), static_cast<std::size_t>(stream.Tell()));
            root->remove();
        } else {
            std::fprintf(stderr, "room file: the scene database does not load\n");
        }
        manager->setActiveCamera(nullptr);
        manager->clear();
    }
    lumora::exit();
    return out;
}

} // namespace vntools::sample
