#pragma once
// Write-only engine file: the XML writer and every engine saver write through it.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::io {

class IWriteFile : public IReferenceCounted {
public:
    // Bytes written.
    virtual int write(const void* buffer, unsigned int size) = 0;
    // False when the file is not open.
    virtual bool flush() = 0;
    // From the start, or from the current position when relative; true on success.
    virtual bool seek(long offset, bool relative = false) = 0;
    virtual long getPos() const = 0;
    virtual const char* getFileName() const = 0;
    virtual const char* getFullPath() const = 0;
};

} // namespace lumora::io
