// Reading and writing a large attribute document. The anchors are TinyXML and pugixml parsing
// the same characters (as 8-bit text; pugixml also from the same UTF-32 bytes the wide reader
// gets) and walking every element and attribute. The Ratio case times the readers and pugixml
// in turns within each iteration and reports the time ratios, and the peak of C heap memory
// each holds while it parses and walks, over the document's size in bytes.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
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

// Heap accounting for the memory figures: this program's malloc family counts the usable size
// of every block while a measurement is on and hands the work to the C library's own entry
// points.
extern "C" {
// Calling malloc from inside its own replacement would recurse forever, so the hooks below reach
// the allocator through these glibc names.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

namespace {

// These atomics are constant-initialised, so the hooks can read them even for allocations made
// before main by static constructors.
std::atomic<bool> gCounting{false};
// Net change since the measurement began, not the size of the heap; it can go below zero when the
// measured call frees a block allocated earlier.
std::atomic<long> gLive{0};
std::atomic<long> gPeak{0};

// fetch_add returns the old total, so adding bytes again gives the total this call produced. With
// gLive at 100 and a peak of 150, a 64-byte block gives 164 and raises the peak; freeing it
// returns gLive to 100 and leaves the peak at 164.
void countBlock(long bytes) {
    const long live = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop also ends once another thread has stored a value
    // at least as high.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// Peak bytes the call holds above what was held before it.
template <class F>
long peakHeapOf(F&& f) {
    // Both counters are cleared before the flag goes up, so nothing from an earlier measurement is
    // carried in. They are shared by the whole process, so measurements must not nest or overlap.
    gLive.store(0);
    gPeak.store(0);
    gCounting.store(true);
    f();
    gCounting.store(false);
    return gPeak.load();
}

} // namespace

// Counts the usable size rather than the requested one, because free receives only the pointer and
// has to subtract the same figure that was added here.
extern "C" void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    if (p != nullptr && gCounting.load(std::memory_order_relaxed)) countBlock(static_cast<long>(malloc_usable_size(p)));
    return p;
}

// Count and size are passed on unmultiplied, which leaves the overflow check to the C library; a
// null result adds nothing.
extern "C" void* calloc(std::size_t count, std::size_t size) {
    void* p = __libc_calloc(count, size);
    if (p != nullptr && gCounting.load(std::memory_order_relaxed)) countBlock(static_cast<long>(malloc_usable_size(p)));
    return p;
}

extern "C" void* realloc(void* old, std::size_t size) {
    const bool counting = gCounting.load(std::memory_order_relaxed);
    // The old size has to be read before the call, since the block may no longer exist after it.
    const long before = counting && old != nullptr ? static_cast<long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    // When a non-zero request fails, the old block is still allocated and the totals must stay as
    // they are. With size 0, glibc frees the block and returns null, so only the subtraction
    // applies.
    if (counting && (p != nullptr || size == 0)) {
        // Subtracting first means that growing a block from 24 to 1000 usable bytes moves the
        // total by 976 and never counts both sizes together.
        countBlock(-before);
        if (p != nullptr) countBlock(static_cast<long>(malloc_usable_size(p)));
    }
    return p;
}

// The size is taken while the block is still valid, so the counting has to come before the
// release.
extern "C" void free(void* p) {
    if (p != nullptr && gCounting.load(std::memory_order_relaxed)) countBlock(-static_cast<long>(malloc_usable_size(p)));
    __libc_free(p);
}

namespace {

// An append-only file in memory: seeking is refused, and the position is the number of bytes
// collected so far.
class VectorWriteFile : public IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override {
        // Counts calls, not bytes, to show how finely the XML writer splits its output.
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

// Keeps no position: each read copies from the start of the vector, so it suits a reader that
// fetches the document in a single call. It holds a reference, so the vector must outlive it.
class BytesCallBack : public IFileReadCallBack {
public:
    explicit BytesCallBack(const std::vector<std::uint8_t>& b) : bytes(b) {}
    int read(void* buffer, int byteCount) override {
        // Asking for more than there is yields what there is: 10 bytes requested from a 4-byte
        // vector copies and returns 4.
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
    // Gives the matrix fractional and negative elements, so number formatting and parsing get more
    // than whole values.
    m[12] = 1.5f;
    m[13] = -2.25f;
    // Values depend only on g, so each call builds the same set: 1750 groups of ten attributes,
    // 17,500 in all. Each push needs its pop, or the following groups would nest inside this one.
    for (int g = 0; g < 1750; ++g) {
        set->push("Node", g);
        set->addString("Name", ("node_" + std::to_string(g)).c_str());
        set->addInt("Id", g);
        set->addBool("Visible", (g & 1) != 0);
        set->addFloat("Speed", 0.125f * static_cast<float>(g));
        // The divisor is g + 1 so that the first group, with g at 0, gives 100 instead of dividing
        // by zero.
        set->addVector3d("Position", {1.25f * g, -3.5f, 100.f / (g + 1)});
        set->addVector3d("Rotation", {0.f, 90.f, 45.5f});
        set->addColor("Colour", video::SColor(255, g & 0xFF, 128, 7));
        set->addMatrix("Transform", m);
        // Contains characters with a special meaning in XML, so escaping on writing and unescaping
        // on reading are part of the work.
        set->addString("Note", L"a <quoted> \"text\" & more");
        set->addArray("Tags", {L"static", L"shadow", L"lod" + std::to_wstring(g % 4)});
        set->pop();
    }
    return set;
}

// Holds one document in two encodings. The length of text doubles as the character count, which
// the reading cases use as their common throughput figure.
struct Documents {
    std::vector<std::uint8_t> utf32;  // as the engine writes it
    std::string text;                 // the same characters, one byte each
    long writes = 0;
};

// The function-local static is built on the first call and shared afterwards. The reading cases
// call this ahead of their loops, so building the document is not timed.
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
            // Keeps the low byte of each little-endian unit, so 41 00 00 00 becomes the single
            // byte 41. This loses nothing only while characters stay below 256, as the ASCII
            // content of makeSet does.
            d.text.push_back(static_cast<char>(d.utf32[i]));
        }
        return d;
    }();
    return docs;
}

// Pulls nodes until read returns false. Handing the name and the totals to DoNotOptimize stops the
// compiler from discarding the walk.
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
        // A walk uses the reader up, so source and reader are made anew each time, and their
        // construction and destruction are timed too.
        BytesCallBack source(d.utf32);
        CXMLReaderImpl<wchar_t, IReferenceCounted> reader(&source, false);
        walkReader(reader, state);
    }
    // Throughput is counted in characters, not in the four bytes each takes here, so the figure
    // compares directly with the 8-bit cases.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
    state.counters["chars"] = static_cast<double>(d.text.size());
}

void BM_ReadNarrow8Bit(benchmark::State& state) {
    const auto& d = documents();
    // BytesCallBack needs a byte vector; converting before the loop keeps this copy out of the
    // timing.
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
        // Declared inside the loop, so building and destroying the whole tree is part of each
        // iteration.
        TiXmlDocument doc;
        doc.Parse(d.text.c_str());
        long elements = 0;
        long attrs = 0;
        // Depth-first walk over every element and attribute.
        std::vector<const TiXmlElement*> stack;
        if (const TiXmlElement* root = doc.RootElement()) stack.push_back(root);
        while (!stack.empty()) {
            // Taking from the back visits later siblings first, which does not matter for counts;
            // the explicit stack avoids recursion.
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

// Every element and attribute of a pugixml document, depth first.
long walkPugixml(const pugi::xml_document& doc) {
    long seen = 0;
    std::vector<pugi::xml_node> stack;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) stack.push_back(n);
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        ++seen;
        benchmark::DoNotOptimize(n.name());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            ++seen;
            benchmark::DoNotOptimize(a.value());
        }
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) stack.push_back(c);
    }
    return seen;
}

// pugixml reads from the caller's bytes into its own copy, as the engine's readers do.
long parsePugixml(const void* bytes, std::size_t size, pugi::xml_encoding encoding) {
    pugi::xml_document doc;
    // A document that fails to parse gives -1, which a walk cannot return because it counts up
    // from 0.
    if (!doc.load_buffer(bytes, size, pugi::parse_default, encoding)) return -1;
    return walkPugixml(doc);
}

// Mirrors parsePugixml: set-up, parsing, walk and clean-up happen within one call, so both sides
// are timed and measured over the same span.
template <class TChar>
long parseEngine(const std::vector<std::uint8_t>& bytes) {
    BytesCallBack source(bytes);
    CXMLReaderImpl<TChar, IReferenceCounted> reader(&source, false);
    long seen = 0;
    while (reader.read()) {
        // One for the node plus its attributes, as walkPugixml counts: a node with two attributes
        // adds 3.
        seen += 1 + reader.getAttributeCount();
        benchmark::DoNotOptimize(reader.getNodeName());
    }
    return seen;
}

void BM_PugixmlAnchor(benchmark::State& state) {
    const auto& d = documents();
    for (auto _ : state) benchmark::DoNotOptimize(parsePugixml(d.text.data(), d.text.size(), pugi::encoding_utf8));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
}

void BM_PugixmlAnchorUtf32(benchmark::State& state) {
    const auto& d = documents();
    for (auto _ : state) benchmark::DoNotOptimize(parsePugixml(d.utf32.data(), d.utf32.size(), pugi::encoding_utf32_le));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.text.size()));
}

// The narrow reader against pugixml on the 8-bit text, and the wide reader against pugixml on
// the UTF-32 bytes, timed in turns; peak heap of one parse and walk over the document's bytes.
void BM_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& d = documents();
    const std::vector<std::uint8_t> bytes(d.text.begin(), d.text.end());
    // Seconds are summed over the iterations and divided once at the end, so the result is a ratio
    // of totals rather than an average of ratios.
    double narrow = 0, pugiNarrow = 0, wide = 0, pugiWide = 0;
    for (auto _ : state) {
        // Five time stamps bound four adjacent parses, so a slow spell of the machine tends to hit
        // both sides of a ratio alike.
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(parseEngine<char>(bytes));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(parsePugixml(d.text.data(), d.text.size(), pugi::encoding_utf8));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(parseEngine<wchar_t>(d.utf32));
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(parsePugixml(d.utf32.data(), d.utf32.size(), pugi::encoding_utf32_le));
        const auto t4 = Clock::now();
        narrow += std::chrono::duration<double>(t1 - t0).count();
        pugiNarrow += std::chrono::duration<double>(t2 - t1).count();
        wide += std::chrono::duration<double>(t3 - t2).count();
        pugiWide += std::chrono::duration<double>(t4 - t3).count();
    }
    // Above 1 the engine's reader is the slower one: 0.9 s against 0.6 s gives 1.5.
    state.counters["narrow_over_pugixml"] = narrow / pugiNarrow;
    state.counters["wide_over_pugixml"] = wide / pugiWide;
    const double text = static_cast<double>(bytes.size());
    const double utf32 = static_cast<double>(d.utf32.size());
    // Measured after the timed loop, so the counting does not weigh on the ratios. The input was
    // allocated earlier and is therefore not part of the peak.
    state.counters["narrow_peak_over_doc"] =
        static_cast<double>(peakHeapOf([&] { benchmark::DoNotOptimize(parseEngine<char>(bytes)); })) / text;
    state.counters["wide_peak_over_doc"] =
        static_cast<double>(peakHeapOf([&] { benchmark::DoNotOptimize(parseEngine<wchar_t>(d.utf32)); })) / utf32;
    state.counters["pugixml_peak_over_doc"] = static_cast<double>(peakHeapOf([&] {
        benchmark::DoNotOptimize(parsePugixml(d.text.data(), d.text.size(), pugi::encoding_utf8));
    })) / text;
}

void BM_ReadAttributeBlock(benchmark::State& state) {
    const auto& d = documents();
    boost::intrusive_ptr<CAttributes> set(new CAttributes(false));
    for (auto _ : state) {
        // The final true passed to createMemoryReadFile hands the block to the file, so each
        // iteration needs a fresh one and must not free it. Allocating and copying it are timed.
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
        // Reserving the known size up front spares the writes from growing and copying the vector.
        file->bytes.reserve(documents().utf32.size());
        CXMLAttributesWriter writer(new CXMLWriter(file, false), true, nullptr);
        writer.write(set.get());
        writes = file->writes;
        // Turns bytes into four-byte characters, the byte-order mark included: 4004 bytes count as
        // 1001. The set does not change, so the last iteration's figures stand for them all.
        size = file->bytes.size() / 4;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["writeCalls"] = static_cast<double>(writes);
}

BENCHMARK(BM_TinyXmlAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlAnchorUtf32)->Unit(benchmark::kMillisecond);
// Uses wall time, in line with the steady clock inside the case, and runs for at least two seconds
// so the sums cover more iterations.
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadWideEngineFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNarrow8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAttributeBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAttributeBlock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
