/*
 * Implements scratch folders and a sandboxed HOME built on one. ScopedSandboxHome saves HOME and
 * the framework's two paths before changing HOME, and its destructor body restores them while its
 * folder member still exists.
 */
#include "support/TempDir.h"

#include "vnf/app/App.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vntest {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path is
    // taken only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "vntest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    mPath = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Gives back owner rights a test may have removed from the folder; the error-code overloads
    // keep the destructor from throwing.
    fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mPath, ec);
}

std::string TempDir::Write(std::string const& name, std::string const& bytes) const
{
    fs::path p = fs::path(mPath) / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string ReadFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScopedSandboxHome::ScopedSandboxHome()
{
    if (char const* h = std::getenv("HOME")) {
        mOld = h;
        mHadOld = true;
    }
    mOldAppPath = vnf::m_appPath;
    mOldSavePath = vnf::m_savePath;
    fs::create_directories(fs::path(mDir.Path()) / "app/native/data");
    fs::create_directories(fs::path(mDir.Path()) / "data");
    setenv("HOME", (mDir.Path() + "/data").c_str(), 1);
}

ScopedSandboxHome::~ScopedSandboxHome()
{
    // The flag keeps an unset HOME apart from an empty one.
    if (mHadOld)
        setenv("HOME", mOld.c_str(), 1);
    else
        unsetenv("HOME");
    std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", mOldAppPath.c_str());
    std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s", mOldSavePath.c_str());
}

} // namespace vntest
