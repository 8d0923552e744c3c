// Reading and writing a large attribute document. The anchor is TinyXML parsing the same
// characters (as 8-bit text, the form it reads) and walking every element and attribute.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/io/CAttributes.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/CXMLReaderImpl.h"
#include "lumora/io/CXMLWriter.h"

using namespace lumora;
using namespace lumora::io;

namespace {

class VectorWriteFile : public IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override {
        ++writes;
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(bytes.size()); }
    const char* getFileName() const override { return "bench.xml"; }
    const char* getFullPath() const override { return "bench.xml"; }
    std::vector<std::uint8_t> bytes;
    long writes = 0;
};

class BytesCallBack : public IFileReadCallBack {
public:
    explicit BytesCallBack(const std::vector<std::uint8_t>& b) : bytes(b) {}
    int read(void* buffer, int byteCount) override {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(byteCount), bytes.size());
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), static_cast<std::uint8_t*>(buffer));
        return static_cast<int>(n);
    }
    long getSize() const override { return static_cast<long>(bytes.size()); }
    const std::vector<std::uint8_t>& bytes;
};

// About one million characters: groups of typical scene-node attributes.
boost::intrusive_ptr<CAttributes> makeSet() {
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    core::CMatrix4<float> m;
    m[12] = 1.5f;
    m[13] = -2.25f;
    for (int g = 0; g < 1750; ++g) {
        set->push("Node", g);
        set->addString("Name", ("node_" + std::to_string(g)).c_str());
        set->addInt("Id", g);
        set->addBool("Visible", (g & 1) != 0);
        set->addFloat("Speed", 0.125f * static_cast<float>(g));
        set->addVector3d("Position", {1.25f * g, -3.5f, 100.f / (g + 1)});
        set->addVector3d("Rotation", {0.f, 90.f, 45.5f});
        set->addColor("Colour", video::SColor(255, g & 0xFF, 128, 7));
        set->addMatrix("Transform", m);
        set->addString("Note", L"a <quoted> \"text\" & more");
        set->addArray("Tags", {L"static", L"shadow", L"lod" + std::to_wstring(g % 4)});
        set->pop();
    }
    return set;
}

struct Documents {
    std::vector<std::uint8_t> utf32;  // as the engine writes it
    std::string text;                 // the same characters, one byte each
    long writes = 0;
};

const Documents& documents() {
    static const Documents docs = [] {
        Documents d;
        auto set = makeSet();
        boost::intrusive_ptr<VectorWriteFile> file(new VectorWriteFile);
        CXMLAttributesWriter writer(new CXMLWriter(file, false), true, nullptr);
        writer.write(set.get());
        d.utf32 = file->bytes;
        d.writes = file->writes;
        // Drop the byte-order mark for the 8-bit form.
        for (std::size_t i = 4; i + 3 < d.utf32.size(); i += 4) {
            d.text.push_back(static_cast<char>(d.utf32[i]));
        }
        return d;
    }();
    return docs;
}

template <class TChar>
void walkReader(CXMLReaderImpl<TChar, IReferenceCounted>& reader, benchmark::State& state) {
    long nodes = 0;
    long attrs = 0;
    while (reader.read()) {
        ++nodes;
        attrs += reader.getAttributeCount();
        benchmark::DoNotOptimize(reader.getNodeName());
    }
    benchmark::DoNotOptimize(nodes);
    benchmark::DoNotOptimize(attrs);
}

void BM_ReadWideEngineFile(benchmark::State& state) {
    const auto& d = documents();
    for (auto _ : state) {
        BytesCallBack source(d.utf32);
        CXMLReaderImpl<wchar_t, IReferenceCounted> reader(&source, false);
        walkReader(reader, state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
    state.counters["chars"] = static_cast<double>(d.text.size());
}

void BM_ReadNarrow8Bit(benchmark::State& state) {
    const auto& d = documents();
    const std::vector<std::uint8_t> bytes(d.text.begin(), d.text.end());
    for (auto _ : state) {
        BytesCallBack source(bytes);
        CXMLReaderImpl<char, IReferenceCounted> reader(&source, false);
        walkReader(reader, state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
}

void BM_TinyXmlAnchor(benchmark::State& state) {
    const auto& d = documents();
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(d.text.c_str());
        long elements = 0;
        long attrs = 0;
        // Depth-first walk over every element and attribute.
        std::vector<const TiXmlElement*> stack;
        if (const TiXmlElement* root = doc.RootElement()) stack.push_back(root);
        while (!stack.empty()) {
            const TiXmlElement* e = stack.back();
            stack.pop_back();
            ++elements;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) ++attrs;
            for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
                stack.push_back(c);
            }
        }
        benchmark::DoNotOptimize(elements);
        benchmark::DoNotOptimize(attrs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
}

void BM_ReadAttributeBlock(benchmark::State& state) {
    const auto& d = documents();
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    for (auto _ : state) {
        auto* block = static_cast<std::uint8_t*>(::operator new(d.utf32.size()));
        std::copy(d.utf32.begin(), d.utf32.end(), block);
        auto reader = createIXMLReader(createMemoryReadFile(block, static_cast<long>(d.utf32.size()), "b.xml", true));
        CXMLAttributesReader attrReader(reader, false, nullptr);
        attrReader.read(set.get());
        benchmark::DoNotOptimize(set->getGroupsCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
}

void BM_WriteAttributeBlock(benchmark::State& state) {
    auto set = makeSet();
    long writes = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        boost::intrusive_ptr<VectorWriteFile> file(new VectorWriteFile);
        file->bytes.reserve(documents().utf32.size());
        CXMLAttributesWriter writer(new CXMLWriter(file, false), true, nullptr);
        writer.write(set.get());
        writes = file->writes;
        size = file->bytes.size() / 4;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["writeCalls"] = static_cast<double>(writes);
}

BENCHMARK(BM_TinyXmlAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWideEngineFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNarrow8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAttributeBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAttributeBlock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
