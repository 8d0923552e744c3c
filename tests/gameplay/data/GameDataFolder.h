#pragma once
// A data folder the game's file code reads from: relative names resolve into it and the
// application's data path (vnf::m_appPath) names it, as in the program's sandbox. Restores the
// previous path when it goes.
#include "support/TempDir.h"

#include "Data/FileManager.h"
#include "vnf/app/App.h"
#include "vnf/io/Fs.h"
#include "vntools/GameData.h"

#include <cstring>
#include <string>

namespace gametest {

class GameDataFolder {
public:
    GameDataFolder()
    {
        std::memcpy(mOldPath, vnf::m_appPath, sizeof mOldPath);
        std::strncpy(vnf::m_appPath, mDir.Path().c_str(), sizeof vnf::m_appPath - 1);
        mFs.SetDataDir(mDir.Path().c_str());
    }
    ~GameDataFolder()
    {
        FileManager::Destroy();
        std::memcpy(vnf::m_appPath, mOldPath, sizeof mOldPath);
    }
    GameDataFolder(GameDataFolder const&) = delete;
    GameDataFolder& operator=(GameDataFolder const&) = delete;

    std::string const& Path() const { return mDir.Path(); }
    std::string Write(std::string const& name, std::string const& bytes) const { return mDir.Write(name, bytes); }
    bool WriteGameData(std::vector<vntools::gamedata::File> const& files) const
    {
        return vntools::gamedata::WriteGameData(mDir.Path(), files);
    }
    // The stored file of a dvd name, as the writer stores it.
    std::string Stored(std::string const& dvdName, vntools::gamedata::Storage storage) const
    {
        return mDir.Path() + "/" + vntools::gamedata::StoredName(dvdName, storage);
    }

private:
    vntest::TempDir mDir;
    vnf::Fs mFs;
    char mOldPath[sizeof vnf::m_appPath] = {};
};

} // namespace gametest
