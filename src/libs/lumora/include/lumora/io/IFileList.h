#pragma once
// A snapshot of one folder's entries, taken when the list is made.
#include "lumora/core/IReferenceCounted.h"

namespace lumora::io {

class IFileList : public IReferenceCounted {
public:
    virtual unsigned int getFileCount() const = 0;
    // Null when index is not below the count.
    virtual const char* getFileName(unsigned int index) const = 0;
    virtual const char* getFullFileName(unsigned int index) = 0;
    // False when index is not below the count.
    virtual bool isDirectory(unsigned int index) const = 0;
};

} // namespace lumora::io
