#pragma once
// A file written through a framework file stream. Relative names lie under the data folder,
// absolute names are used as they are. There is no explicit close: the stream closes with the
// file.
#include "lumora/io/IWriteFile.h"

#include "vnf/io/FileStream.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace lumora::io {

class CVnfWriteFile : public IWriteFile {
public:
    CVnfWriteFile(const char* name, bool append);

    int write(const void* buffer, unsigned int size) override;
    bool flush() override { return mOpened; }
    // The stream's answer (false when not open or for an offset it cannot take).
    bool seek(long offset, bool relative = false) override;
    long getPos() const override;
    const char* getFileName() const override { return mName.c_str(); }
    const char* getFullPath() const override;

    bool isOpen() const { return mOpened; }

protected:
    bool openFile(bool append);

    std::string mName;
    vnf::FileStream mStream;
    bool mOpened = false;
};

boost::intrusive_ptr<IWriteFile> createWriteFile(const char* name, bool append, bool keepCrc);

} // namespace lumora::io
