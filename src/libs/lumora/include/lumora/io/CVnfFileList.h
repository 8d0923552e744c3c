#pragma once
// A snapshot of one folder of the data folder: sub-folders first, then files, each group by
// name without regard to letter case.
#include "lumora/io/IFileList.h"

#include <string>
#include <vector>

namespace lumora::io {

class CVnfFileList : public IFileList {
public:
    struct SFileEntry {
        std::string name;
        std::string fullName;
        bool isDirectory = false;

        bool operator<(const SFileEntry& other) const;
    };

    explicit CVnfFileList(const char* path);

    unsigned int getFileCount() const override { return static_cast<unsigned int>(mFiles.size()); }
    const char* getFileName(unsigned int index) const override;
    const char* getFullFileName(unsigned int index) override;
    bool isDirectory(unsigned int index) const override;

private:
    std::vector<SFileEntry> mFiles;
};

} // namespace lumora::io
