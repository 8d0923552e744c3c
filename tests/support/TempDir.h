#pragma once
// A temporary folder removed with everything in it when the object goes.
#include <string>

namespace vntest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& Path() const { return mPath; }
    std::string operator/(std::string const& name) const { return mPath + "/" + name; }

    // Writes bytes to a file below the folder (creating folders on the way); returns its path.
    std::string Write(std::string const& name, std::string const& bytes) const;

private:
    std::string mPath;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(std::string const& path);

// Points HOME at a fresh sandbox "<root>/data" (with "<root>/app/native/data") for the
// object's lifetime and restores the old value afterwards. An application started under it
// points the framework's data and save folders into the sandbox; those are put back too, so a
// later test of the process does not save into a folder that is gone.
class ScopedSandboxHome {
public:
    ScopedSandboxHome();
    ~ScopedSandboxHome();
    std::string Root() const { return mDir.Path(); }
    std::string DataFolder() const { return mDir.Path() + "/app/native/data"; }
    std::string SaveFolder() const { return mDir.Path() + "/data"; }

private:
    TempDir mDir;
    std::string mOld;
    bool mHadOld = false;
    std::string mOldAppPath, mOldSavePath;
};

} // namespace vntest
