/*
 * Redirects two global path buffers of the framework while an object of this type lives. The
 * constructor recreates a named folder under the test temp directory, saves the old buffers and
 * then overwrites them; the destructor copies them back before deleting the folder. Write and Read
 * reach files below that folder directly, without going through the framework.
 */
#pragma once
// Points the framework's data and save folders at fresh folders of the test's own for its life,
// and puts the old ones back afterwards: the online client's files land there.
#include "vnf/app/App.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace onlinetest {

struct ServiceFolders {
    std::filesystem::path root;
    char app[1024] = {};
    char save[1024] = {};

    explicit ServiceFolders(char const* name) : root(std::filesystem::path(testing::TempDir()) / name)
    {
        // Removes what an earlier run that ended early may have left under the same name.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "app");
        std::filesystem::create_directories(root / "save");
        // Each copy takes 1024 bytes, so both framework buffers must be at least that long.
        std::memcpy(app, vnf::m_appPath, sizeof app);
        std::memcpy(save, vnf::m_savePath, sizeof save);
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", (root / "app").c_str());
        std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s/", (root / "save").c_str());
    }
    ~ServiceFolders()
    {
        std::memcpy(vnf::m_appPath, app, sizeof app);
        std::memcpy(vnf::m_savePath, save, sizeof save);
        std::filesystem::remove_all(root);
    }
    void Write(char const* folder, char const* name, std::string const& text) const
    {
        std::FILE* f = std::fopen((root / folder / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string Read(char const* folder, char const* name) const
    {
        std::string text;
        if (std::FILE* f = std::fopen((root / folder / name).c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }
};

} // namespace onlinetest
