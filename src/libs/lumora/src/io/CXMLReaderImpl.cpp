/*
 * Creates XML readers over an engine read file, with either wide or narrow characters, by wrapping
 * the file in a callback that the reader pulls bytes from.
 */
#include "lumora/io/CXMLReaderImpl.h"

#include "lumora/io/IReadFile.h"

namespace lumora::io {

// Explicit instantiation emits the template's members here, so other sources can link to them.
template class CXMLReaderImpl<wchar_t, IReferenceCounted>;
template class CXMLReaderImpl<char, IReferenceCounted>;

namespace {

// Feeds a reader from an engine read file; holds one reference to the file while it lives.
class CLumoraXMLFileReadCallBack : public IFileReadCallBack {
public:
    explicit CLumoraXMLFileReadCallBack(const boost::intrusive_ptr<IReadFile>& file) : File(file) {}

    int read(void* buffer, int byteCount) override {
        // Stops a negative count before the cast, where -1 would become 4294967295.
        if (byteCount <= 0) {
            return 0;
        }
        return File->read(buffer, static_cast<unsigned int>(byteCount));
    }

    long getSize() const override { return File->getSize(); }

private:
    boost::intrusive_ptr<IReadFile> File;
};

} // namespace

boost::intrusive_ptr<IXMLReader> createIXMLReader(const boost::intrusive_ptr<IReadFile>& file) {
    if (!file) {
        return nullptr;
    }
    // The callback has its own counted reference, so the caller may drop the file while the reader
    // still uses it.
    return new CXMLReaderImpl<wchar_t, IReferenceCounted>(new CLumoraXMLFileReadCallBack(file), true);
}

boost::intrusive_ptr<IXMLReaderUTF8> createIXMLReaderUTF8(const boost::intrusive_ptr<IReadFile>& file) {
    if (!file) {
        return nullptr;
    }
    return new CXMLReaderImpl<char, IReferenceCounted>(new CLumoraXMLFileReadCallBack(file), true);
}

} // namespace lumora::io
