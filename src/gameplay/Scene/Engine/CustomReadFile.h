#pragma once
// An engine file over one resource of the resource table: the engine's readers (scene
// databases, images, shader sources) read game data through it. It owns its resource stream;
// a clone opens a stream of its own, so the two move independently. "Asynchronous" reads
// complete on the calling thread before they return.
#include "lumora/io/IReadFile.h"

#include <memory>
#include <string>

class ResStream;

class CustomReadFile : public lumora::io::IReadFile {
public:
    explicit CustomReadFile(int resourceId);
    ~CustomReadFile() override;

    int read(void* buffer, unsigned int size) override;
    bool readAsync(void* buffer, unsigned int size, AsyncCallback callback, void* userData) override;
    bool readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback, void* userData) override;
    bool seek(long offset, bool relative = false) override;
    boost::intrusive_ptr<lumora::io::IReadFile> clone(bool keepPosition) const override;
    long getSize() const override;
    long getPos() const override;
    // The resource's data path.
    char const* getFileName() const override;
    void setFileName(char const*) override {}
    // The application's full path of the resource.
    char const* getFullPath() const override;

    // The resource's file was found and opened.
    bool isOpen() const;

private:
    int m_resourceId;
    std::unique_ptr<ResStream> m_stream;
    std::string m_fullPath;
};
