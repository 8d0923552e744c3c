#pragma once
// Placeholder until file locations land: the three folders the application sets.
#include <string>

namespace vnf {

class Fs {
public:
    void SetHomeDir(char const* path) { if (path) mHome = path; }
    void SetTempDir(char const* path) { if (path) mTemp = path; }
    void SetDataDir(char const* path) { if (path) mData = path; }
    char const* GetHomeDir() const { return mHome.c_str(); }
    char const* GetTempDir() const { return mTemp.c_str(); }
    char const* GetDataDir() const { return mData.c_str(); }

private:
    std::string mHome, mTemp, mData;
};

} // namespace vnf
