#pragma once
// Adapters from engine read files to the resource loader's readers: the sequential reader the
// image loads through, and the reader of on-demand blocks (synchronous: the callback form reads
// at once and ignores its callback).
#include "lumora/collada/file/File.h"
#include "lumora/io/IReadFile.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::collada {

class CResFileReader : public res::FileReader {
public:
    explicit CResFileReader(const boost::intrusive_ptr<io::IReadFile>& file) : File(file) {}

    long tell() override { return File ? File->getPos() : 0; }
    int read(void* buffer, std::uint32_t size) override;
    bool seek(long position, bool relative) override { return File && File->seek(position, relative); }
    long getSize() override { return File ? File->getSize() : 0; }

private:
    boost::intrusive_ptr<io::IReadFile> File;
};

class COnDemandReader : public res::onDemandReader {
public:
    explicit COnDemandReader(const boost::intrusive_ptr<io::IReadFile>& file) : File(file) {}

    int read(int size, int offset, void* buffer) override;
    int read(int size, int offset, void* buffer, Callback, void*) override
    {
        return read(size, offset, buffer);
    }

private:
    boost::intrusive_ptr<io::IReadFile> File;
};

} // namespace lumora::collada
