#pragma once
// A write file that keeps its entry in the framework's CRC map up to date: every write extends
// the entry's CRC, or, between begin() and end(), the CRC is taken once over the whole file.
#include "lumora/io/CVnfWriteFile.h"

namespace lumora::io {

class CVnfWriteFileCRC : public CVnfWriteFile {
public:
    CVnfWriteFileCRC(const char* name, bool append);

    int write(const void* buffer, unsigned int size) override;

    void begin() { mBatch = true; }
    // Sets the entry to the CRC of the whole file as written so far and ends the batch.
    void end();

private:
    bool mBatch = false;
};

} // namespace lumora::io
