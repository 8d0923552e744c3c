// The game's data look-ups against their anchors over the same data: resource ids by short name
// against std::unordered_map, texts by packed id against std::unordered_map, and reading a
// compressed data file through FileStream against the LZMA decoder called directly on the same
// bytes. Each Ratio benchmark times both sides in every iteration and reports the median ratio
// (goals: look-ups at most 1.5, the compressed file at most 1.1).
#include "Data/BufferStream.h"
#include "Data/CompressedData.h"
#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "Data/StringMgr.h"
#include "vnf/app/App.h"
#include "vntools/GameData.h"

#include <LzmaDec.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

using Clock = std::chrono::steady_clock;

// Sorts the caller's vector in place and takes the element at half the size, the upper of the two
// middle ones for an even count: index 100 of 200 samples. No samples give 0.
double Median(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A table the size of a full game's: 20000 resources in 100 folders.
struct Resources {
    // Builds the table and the map from one list. 7919 shares no factor with 20000, so (i * 7919)
    // % 20000 reaches each number once and the names are unique: i = 3 gives 23757 % 20000, hence
    // "obj_03757_d" in data/folder3.
    Resources()
    {
        std::vector<gd::Resource> list;
        for (int i = 0; i < 20000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "obj_%05d_%c", (i * 7919) % 20000, 'a' + i % 26);
            list.push_back({"data/folder" + std::to_string(i % 100) + "/" + name + ".bin", name});
        }
        // Sorting has to come before both uses of the list, because the map below takes an entry's
        // position in the sorted list as its id.
        list = gd::SortedForTable(list);
        std::string const bytes = gd::ResTable(list);
        if (!table.Load(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size())))
            std::abort();
        for (std::size_t id = 0; id < list.size(); ++id) {
            names.push_back(list[id].shortName);
            map.emplace(list[id].shortName, static_cast<int>(id));
        }
        // Look-ups then do not follow the table's order, and the fixed seed repeats the same order
        // in every run for both sides.
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
    }
    FileManager table;
    std::unordered_map<std::string, int> map;
    std::vector<std::string> names;
};

// Built on the first call, so a run that filters these benchmarks out does not pay for it. Callers
// fetch it before their timed loop.
Resources& TheResources()
{
    static Resources r;
    return r;
}

// The sum gives each look-up a use, and the caller hands it to DoNotOptimize so the loop cannot be
// dropped.
long TablePass(Resources& r)
{
    long sum = 0;
    for (std::string const& n : r.names)
        sum += r.table._GetId(n.c_str());
    return sum;
}

// Passing c_str() makes find build a std::string key for each look-up, so this side starts from a
// plain C string as the table does. The result is used without a check because every name in names
// was also put in the map.
long MapPass(Resources& r)
{
    long sum = 0;
    for (std::string const& n : r.names)
        sum += r.map.find(n.c_str())->second;
    return sum;
}

void BM_ResourceIdByName(benchmark::State& state)
{
    Resources& r = TheResources();
    for (auto _ : state)
        benchmark::DoNotOptimize(TablePass(r));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(r.names.size()));
}

void BM_ResourceIdByNameUnorderedMap(benchmark::State& state)
{
    Resources& r = TheResources();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapPass(r));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(r.names.size()));
}

// The ratio is table time over map time, so lower is better for the table: 3 ms against 2 ms gives
// 1.5, the limit of the goal.
void BM_ResourceIdByNameRatio(benchmark::State& state)
{
    Resources& r = TheResources();
    std::vector<double> ratios;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        benchmark::DoNotOptimize(MapPass(r));
        auto const t1 = Clock::now();
        benchmark::DoNotOptimize(TablePass(r));
        auto const t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ratio"] = Median(ratios);
}

// 40 tables of 500 texts.
struct Texts {
    // Writes the tables in the game's format and loads them back through StringMgr, then fills the
    // map from what StringMgr returns.
    Texts()
    {
        std::vector<gd::Table> tables;
        for (int t = 0; t < 40; ++t) {
            gd::Table table{"table" + std::to_string(t), {}};
            for (int i = 0; i < 500; ++i)
                table.texts.push_back({"s" + std::to_string(i), "text " + std::to_string(t) + "/" + std::to_string(i)});
            tables.push_back(std::move(table));
        }
        bytes = gd::StringTables(tables);
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        if (!strings.LoadTables(LANGUAGE_EN, in))
            std::abort();
        for (int t = 0; t < 40; ++t)
            for (int i = 0; i < 500; ++i) {
                // The table number sits above the low 16 bits and the text's index within them:
                // table 3, text 7 is 3 * 65536 + 7 = 196615.
                ids.push_back(t << 16 | i);
                // The map holds the pointer StringMgr returned, not the text, so both sides end in
                // a pointer and neither copies characters.
                map.emplace(t << 16 | i, strings.GetString(t << 16 | i));
            }
        std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
    }
    std::string bytes;
    StringMgr strings;
    std::unordered_map<int, char const*> map;
    std::vector<int> ids;
};

Texts& TheTexts()
{
    static Texts t;
    return t;
}

// Adds up addresses without reading the texts, so only the look-up is timed. The sum is unsigned
// and may wrap; its value has no meaning.
std::size_t StringPass(Texts& t)
{
    std::size_t sum = 0;
    for (int id : t.ids)
        sum += reinterpret_cast<std::uintptr_t>(t.strings.GetString(id));
    return sum;
}

std::size_t StringMapPass(Texts& t)
{
    std::size_t sum = 0;
    for (int id : t.ids)
        sum += reinterpret_cast<std::uintptr_t>(t.map.find(id)->second);
    return sum;
}

void BM_StringById(benchmark::State& state)
{
    Texts& t = TheTexts();
    for (auto _ : state)
        benchmark::DoNotOptimize(StringPass(t));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(t.ids.size()));
}

void BM_StringByIdUnorderedMap(benchmark::State& state)
{
    Texts& t = TheTexts();
    for (auto _ : state)
        benchmark::DoNotOptimize(StringMapPass(t));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(t.ids.size()));
}

// Times the map first and StringMgr second in each iteration, and divides the second time by the
// first.
void BM_StringByIdRatio(benchmark::State& state)
{
    Texts& t = TheTexts();
    std::vector<double> ratios;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        benchmark::DoNotOptimize(StringMapPass(t));
        auto const t1 = Clock::now();
        benchmark::DoNotOptimize(StringPass(t));
        auto const t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ratio"] = Median(ratios);
}

// A 4 MiB compressed data file of loosely repeating records, written once and removed at exit.
struct CompressedFile {
    // Whole records are appended until 4 MiB is reached, so the text can run slightly past that
    // size; plainSize keeps the exact length the passes need. The fixed seed makes the content the
    // same in every run.
    CompressedFile()
    {
        std::string plain;
        std::mt19937 random(3);
        while (plain.size() < (4u << 20))
            plain += "record " + std::to_string(random() % 5000) + " value " + std::to_string(random() % 97) + "\n";
        plainSize = plain.size();
        bytes = gd::Compress(plain);
        // The process id keeps runs at the same time in separate folders.
        folder = std::filesystem::temp_directory_path() / ("vnbench-gamedata-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        // The compressed name is looked for in the application's data folder.
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", folder.c_str());
        // The plain name, under which nothing is written: the data goes only to the stored name
        // below, so opening this path has to find the compressed form.
        path = (folder / "data" / "file.bin").string();
        std::string const stored = (folder / gd::StoredName("data/file.bin", gd::Storage::Compressed)).string();
        FILE* out = std::fopen(stored.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            std::abort();
        std::fclose(out);
    }
    // Runs at program exit, as the object is a function static. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~CompressedFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The stored file's content, header included, kept in memory so that DirectPass reads no file.
    std::string bytes;
    std::size_t plainSize = 0;
    std::filesystem::path folder;
    std::string path;
};

CompressedFile& TheFile()
{
    static CompressedFile f;
    return f;
}

// The decoder's allocation callback; the context pointer is unused, and memory from here goes back
// through SdkFree, which matches malloc with free.
void* SdkAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void SdkFree(void*, void* address)
{
    std::free(address);
}

// The anchor: the decoder on the bytes in memory, into a buffer of the claimed size.
std::size_t DirectPass(CompressedFile& f)
{
    ISzAlloc alloc = {&SdkAlloc, &SdkFree};
    // Allocated and zero-filled on every pass, so that cost is part of the anchor's time.
    std::vector<unsigned char> out(f.plainSize);
    // Both lengths work in two directions: they go in as the space and input available and come
    // back as the bytes written and consumed, so outLength is the decoded size at the return.
    SizeT outLength = out.size();
    // The header is skipped, not parsed: the decoder gets its properties from the constant
    // compressed::kProperties.
    SizeT inLength = f.bytes.size() - compressed::kHeaderSize;
    ELzmaStatus status;
    LzmaDecode(out.data(), &outLength, reinterpret_cast<unsigned char const*>(f.bytes.data()) + compressed::kHeaderSize,
               &inLength, compressed::kProperties, sizeof compressed::kProperties, LZMA_FINISH_END, &status, &alloc);
    return outLength;
}

// The game's way: open the data path (the plain name is missing, the compressed one decoded)
// and read it all.
std::size_t StreamPass(CompressedFile& f, std::vector<char>& buffer)
{
    // A new stream for every pass, so opening, decoding and reading are all timed. The caller's
    // buffer is reused, and resize allocates only when its capacity is too small.
    FileStream stream(f.path.c_str(), FileStream::kRead);
    int const size = stream.Size();
    buffer.resize(static_cast<std::size_t>(size));
    return static_cast<std::size_t>(stream.Read(buffer.data(), size));
}

void BM_CompressedFileStream(benchmark::State& state)
{
    CompressedFile& f = TheFile();
    std::vector<char> buffer;
    for (auto _ : state)
        if (StreamPass(f, buffer) != f.plainSize)
            state.SkipWithError("the file did not decode");
    // Counts decoded bytes, not stored ones, as BM_CompressedLzmaDirect does, so the two
    // throughputs can be compared.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(f.plainSize));
}

void BM_CompressedLzmaDirect(benchmark::State& state)
{
    CompressedFile& f = TheFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectPass(f));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(f.plainSize));
}

// Divides the stream's time by the decoder's: 44 ms against 40 ms gives 1.1, the limit of the
// goal.
void BM_CompressedFileRatio(benchmark::State& state)
{
    CompressedFile& f = TheFile();
    std::vector<char> buffer;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        benchmark::DoNotOptimize(DirectPass(f));
        auto const t1 = Clock::now();
        benchmark::DoNotOptimize(StreamPass(f, buffer));
        auto const t2 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ratio"] = Median(ratios);
}

} // namespace

BENCHMARK(BM_ResourceIdByName);
BENCHMARK(BM_ResourceIdByNameUnorderedMap);
// The ratio benchmarks fix their iteration count, which is also the number of samples the median
// is taken from.
BENCHMARK(BM_ResourceIdByNameRatio)->Iterations(200);
BENCHMARK(BM_StringById);
BENCHMARK(BM_StringByIdUnorderedMap);
BENCHMARK(BM_StringByIdRatio)->Iterations(500);
BENCHMARK(BM_CompressedFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedLzmaDirect)->Unit(benchmark::kMillisecond);
// Each iteration decodes the whole file twice, so few are run; 15 is odd, so the median is the
// true middle sample, index 7.
BENCHMARK(BM_CompressedFileRatio)->Unit(benchmark::kMillisecond)->Iterations(15);

BENCHMARK_MAIN();
