#pragma once
// A file of the data folder read through a framework file stream. Opening goes through the
// engine file system's open (name map, CRC check); asynchronous reads are queued on the
// framework's reader thread and complete there. A file found through the name map has its
// first four bytes restored on every synchronous read.
#include "lumora/io/IReadFile.h"

#include <memory>
#include <string>

namespace vnf {
class FileStream;
class Stream;
}

namespace lumora::io {

class CVnfReadFile : public IReadFile {
public:
    explicit CVnfReadFile(const char* name);
    ~CVnfReadFile() override;

    int read(void* buffer, unsigned int size) override;
    bool readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                   void* userData) override;
    bool readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback,
                   void* userData) override;
    // The stream's answer (false without a stream or for an offset it cannot take).
    bool seek(long offset, bool relative = false) override;
    boost::intrusive_ptr<IReadFile> clone(bool keepPosition) const override;
    long getSize() const override;
    long getPos() const override;
    const char* getFileName() const override { return mName.c_str(); }
    void setFileName(const char* name) override { mName = name ? name : ""; }
    const char* getFullPath() const override { return mFullPath.c_str(); }
    // A positioned read (pread); the stream's position does not move.
    int readAt(void* buffer, unsigned int size, long offset) override;

    bool isOpen() const { return mStream != nullptr; }
    // True when the name map supplied the stored name.
    bool isMapped() const { return mMapped; }

    // One asynchronous read in flight.
    struct SAsyncReadDesc;

protected:
    // Opens the stream for `name` (the requested name); the file keeps it when it opens.
    void openFile(const char* name);

    static void onAsyncReadDone(int result, vnf::Stream& stream, void* user);

    std::unique_ptr<vnf::FileStream> mStream;
    std::string mName;
    std::string mFullPath;
    bool mMapped = false;
};

boost::intrusive_ptr<IReadFile> createReadFile(const char* name);

} // namespace lumora::io
