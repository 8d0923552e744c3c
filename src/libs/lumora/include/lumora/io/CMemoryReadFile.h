#pragma once
// A read file over a block of memory. With deleteMemoryWhenDropped the block is owned and
// shared by every clone; it goes back to the global operator delete with the last of them.
#include "lumora/io/IReadFile.h"

#include <memory>
#include <string>

namespace lumora::io {

class CMemoryReadFile : public IReadFile {
public:
    CMemoryReadFile(void* memory, long size, const char* name, bool deleteMemoryWhenDropped,
                    bool initialReference);
    explicit CMemoryReadFile(bool initialReference);

    int read(void* buffer, unsigned int size) override;
    bool readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                   void* userData) override;
    bool readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback,
                   void* userData) override;
    bool seek(long offset, bool relative = false) override;
    boost::intrusive_ptr<IReadFile> clone(bool keepPosition) const override;
    long getSize() const override { return mSize; }
    long getPos() const override { return mPos; }
    const char* getFileName() const override { return mName.c_str(); }
    void setFileName(const char* name) override { mName = name ? name : ""; }
    const char* getFullPath() const override { return mName.c_str(); }
    const void* getBuffer(long* position) override;
    bool isAllInMemory() const override { return true; }
    int readAt(void* buffer, unsigned int size, long offset) override;

    // Replaces block, size and name and rewinds; ownership does not change.
    void set(void* memory, long size, const char* name);
    bool isValid() const { return mData != nullptr && mSize >= 0; }

private:
    const unsigned char* mData = nullptr;
    std::shared_ptr<void> mOwner;
    long mSize = 0;
    long mPos = 0;
    std::string mName;
};

boost::intrusive_ptr<IReadFile> createMemoryReadFile(void* memory, long size, const char* name,
                                                     bool deleteMemoryWhenDropped);

} // namespace lumora::io
