#pragma once
// A read-only window of fixed start and size onto another read file: an archive member.
// The window never reads outside [start, end) of its underlying file, whatever the seek, and
// reads at its own position without moving the underlying file, so several windows may share
// one underlying file.
#include "lumora/io/IReadFile.h"

#include <string>

namespace lumora::io {

class CLimitReadFile : public IReadFile {
public:
    // A window over size bytes from the file's current position, on a private clone of it.
    CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long size, const char* name);
    // fullPath null takes the file's full path joined with the name; cloneFile false reads
    // through file itself.
    CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long size, const char* name,
                   const char* fullPath, bool cloneFile);
    // A window at a given start: archive members, which need not move the archive file first.
    CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long start, long size,
                   const char* name, const char* fullPath, bool cloneFile);

    int read(void* buffer, unsigned int size) override;
    bool readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                   void* userData) override;
    bool readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback,
                   void* userData) override;
    bool seek(long offset, bool relative = false) override;
    boost::intrusive_ptr<IReadFile> clone(bool keepPosition) const override;
    long getSize() const override { return mEnd - mStart; }
    long getPos() const override { return mPos - mStart; }
    const char* getFileName() const override { return mName.c_str(); }
    void setFileName(const char* name) override { mName = name ? name : ""; }
    const char* getFullPath() const override { return mFullPath.c_str(); }
    // Offsets count from the window's start; nothing outside the window is read.
    int readAt(void* buffer, unsigned int size, long offset) override;

    const boost::intrusive_ptr<IReadFile>& getUnderlyingFile() const { return mFile; }

protected:
    void init(const boost::intrusive_ptr<IReadFile>& file, long size, const char* fullPath,
              bool cloneFile);
    void initAt(const boost::intrusive_ptr<IReadFile>& file, long start, long size,
                const char* fullPath, bool cloneFile);

private:
    std::string mName;
    std::string mFullPath;
    long mStart = 0;
    long mEnd = 0;
    boost::intrusive_ptr<IReadFile> mFile;
    long mPos = 0;
};

boost::intrusive_ptr<IReadFile> createLimitReadFile(const char* name,
                                                    const boost::intrusive_ptr<IReadFile>& file,
                                                    long size);

} // namespace lumora::io
