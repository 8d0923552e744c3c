// vntechniquemapseeds <directory>: writes a few technique-map documents with the engine's XML
// writer, as fuzz seeds. The renderers they name ("Alpha", "Beta") are the ones the fuzz target
// registers.
#include "lumora/io/CXMLWriter.h"
#include "lumora/io/IWriteFile.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

using namespace lumora;

namespace {

// Keeps the XML writer's output in memory, so that save can put it on disk in one step. Bytes are
// appended in call order and seek refuses, so the position always equals the number of bytes held.
class VectorWriteFile : public io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        Bytes.insert(Bytes.end(), p, p + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(Bytes.size()); }
    const char* getFileName() const override { return "seed"; }
    const char* getFullPath() const override { return "seed"; }
    std::vector<unsigned char> Bytes;
};

// Wraps whatever body writes in the root element, so body must close each element it leaves open
// or the root's closing tag will not match. Returns false if the file can't be opened, fully
// written or closed.
bool save(const std::filesystem::path& dir, const char* name, const std::function<void(io::IXMLWriter&)>& body)
{
    // This reference keeps the buffer alive after the writer below is gone.
    boost::intrusive_ptr<VectorWriteFile> file(new VectorWriteFile);
    {
        boost::intrusive_ptr<io::CXMLWriter> writer(new io::CXMLWriter(file, false));
        writer->writeXMLHeader();
        writer->writeElement(L"LUMORATECHNIQUEMAPS");
        writer->writeLineBreak();
        body(*writer);
        writer->writeClosingTag(L"LUMORATECHNIQUEMAPS");
    }
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(file->Bytes.data(), 1, file->Bytes.size(), out) == file->Bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may not reach the disk until then.
    return std::fclose(out) == 0 && ok;
}

// Writes one self-closing element, which is why no closing tag follows; the true argument selects
// that form.
void rule(io::IXMLWriter& w, const wchar_t* from, const wchar_t* to)
{
    w.writeElement(L"rule", true, L"from", from, L"to", to);
    w.writeLineBreak();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    bool ok = true;
    // With &= the later documents are still written when an earlier one fails. Closing tags must
    // mirror the opening order: rule, renderer, group, map.
    ok &= save(dir, "rule.xml", [](io::IXMLWriter& w) {
        w.writeElement(L"map", false, L"id", L"cheap");
        w.writeElement(L"group", false, L"ref", L"props");
        w.writeElement(L"renderer", false, L"ref", L"Alpha");
        rule(w, L"High", L"Low");
        w.writeClosingTag(L"renderer");
        w.writeElement(L"renderer", false, L"url", L"effects.lsdb#Beta");
        rule(w, L"*", L"Low");
        // The C++ literal yields a backslash and a star, so this document has an escaped star next
        // to the bare "*" of the rule above.
        rule(w, L"\\*", L"Main");
        w.writeClosingTag(L"renderer");
        w.writeClosingTag(L"group");
        w.writeClosingTag(L"map");
    });
    ok &= save(dir, "wildcards.xml", [](io::IXMLWriter& w) {
        w.writeElement(L"default_group", true, L"id", L"base");
        w.writeElement(L"map", false, L"id", L"a");
        // Refers to group "g" before the element that defines it, further down, so the name can't
        // be resolved in a single forward pass.
        w.writeElement(L"group", true, L"ref", L"g");
        w.writeClosingTag(L"map");
        w.writeElement(L"group", false, L"id", L"g");
        // Here the map sits inside the group, the reverse of the nesting in rule.xml, and both map
        // and renderer are given as "*".
        w.writeElement(L"map", false, L"ref", L"*");
        w.writeElement(L"renderer", false, L"ref", L"*");
        rule(w, L"Main", L"Low");
        w.writeClosingTag(L"renderer");
        w.writeClosingTag(L"map");
        w.writeClosingTag(L"group");
    });
    // The XML stays well formed; the errors are in its content: a map inside a map, an empty ref,
    // and a group "g" that this document never defines.
    ok &= save(dir, "errors.xml", [](io::IXMLWriter& w) {
        w.writeElement(L"map", false, L"id", L"outer");
        w.writeElement(L"map", true, L"id", L"inner");
        w.writeElement(L"group", false, L"ref", L"");
        w.writeClosingTag(L"group");
        w.writeClosingTag(L"map");
        w.writeElement(L"map", false, L"id", L"m");
        w.writeElement(L"group", false, L"ref", L"g");
        // "Gamma" is not among the renderer names the fuzz target registers.
        w.writeElement(L"renderer", false, L"ref", L"Gamma");
        rule(w, L"High", L"Low");
        w.writeClosingTag(L"renderer");
        w.writeElement(L"renderer", false, L"ref", L"Alpha");
        // Written directly because rule() always adds both attributes and this element must lack
        // "to".
        w.writeElement(L"rule", true, L"from", L"Nowhere");
        rule(w, L"Missing", L"Low");
        w.writeClosingTag(L"renderer");
        w.writeClosingTag(L"group");
        w.writeClosingTag(L"map");
        w.writeElement(L"default_group", true, L"id", L"late");
    });
    if (!ok) {
        std::fprintf(stderr, "could not write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
