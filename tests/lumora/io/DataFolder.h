#pragma once
// A temporary data folder registered as the framework's data directory for the test's life.
#include "support/TempDir.h"
#include "vnf/io/Fs.h"

#include <string>

namespace iotest {

class DataFolder {
public:
    DataFolder() { mFs.SetDataDir(mDir.Path().c_str()); }

    std::string const& Path() const { return mDir.Path(); }
    std::string Write(std::string const& name, std::string const& bytes) const
    {
        return mDir.Write(name, bytes);
    }
    vnf::Fs& Fs() { return mFs; }

private:
    vntest::TempDir mDir;
    vnf::Fs mFs;
};

} // namespace iotest
