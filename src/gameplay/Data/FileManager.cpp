/*
 * Turns the serialized resource table into in-memory indexes and answers look-ups by short name,
 * prefix, file name and folder. Init reads the file and hands its bytes to Load, which fills
 * m_mappings and derives the sorted names, their keys, the folder tree and the debug flags from
 * it. An id is an index into m_mappings and m_debugFlags, while m_sortedIds and m_sortedKeys share
 * a different, name-ordered index. The derived structures borrow the name strings held by
 * m_mappings, so they must be dropped together with it. Queries need a successful Load first.
 */
#include "Data/FileManager.h"

#include "Core/Sys.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"
#include "Data/ResourcePath.h"

#include "vnf/memory/CustomAllocator.h"

#include <algorithm>
#include <cstring>

FileManager* FileManager::s_mgr = nullptr;

namespace {

// Outlives the table, so the reason can still be read after Init has deleted a table that failed
// to load.
std::string gLastError;

// Folder order: byte-wise over the shorter length, the shorter name first when equal.
bool FolderLess(char const* a, int aLength, char const* b, int bLength)
{
    // Folder names point into longer paths and end at a slash, not a zero, so strcmp cannot be
    // used. For "ab" and "abc" the first two bytes are equal, and 2 < 3 puts "ab" first.
    int const c = std::memcmp(a, b, static_cast<std::size_t>(std::min(aLength, bLength)));
    return c != 0 ? c < 0 : aLength < bLength;
}

// Stands in for a missing name and is recognised by its address in Clear, because it never came
// from the allocator and must not be freed.
char const kEmpty[] = "";

} // namespace

FileManager::NameKey::NameKey(char const* name, bool* complete)
{
    // Earlier characters take higher bits: "ab" gives high = 0x6162000000000000 and low = 0. The
    // unsigned cast stops bytes from 0x80 up being sign-extended over their neighbours and keeps
    // strcmp's order.
    int i = 0;
    for (; i < 16 && name[i]; ++i) {
        std::uint64_t& half = i < 8 ? high : low;
        half |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (7 - i % 8));
    }
    // A 15-character name stops at its zero with i = 15 and is complete. A 16-character one is
    // not, since a longer name with the same start has the same key.
    if (complete)
        *complete = i < 16;
}

// ---- folders ----

void FileManager::Folder::AddFile(char const* path, char const* shortName, int id)
{
    Folder* folder = this;
    // For "data/gfx/a.tga" this opens "data", then "gfx" below it, and leaves "a.tga" as the
    // file's path. Folder names are not copied: they are pointers into the path, which must
    // outlive the tree.
    for (char const* slash = std::strchr(path, '/'); slash; slash = std::strchr(path, '/')) {
        folder = folder->OpenFolder(path, static_cast<int>(slash - path), true);
        path = slash + 1;
    }
    folder->m_files.push_back({path, shortName, id});
}

FileManager::Folder* FileManager::Folder::HasFolder(char const* name, int length)
{
    for (Folder& f : m_folders)
        if (f.m_length == length && std::memcmp(f.m_name, name, static_cast<std::size_t>(length)) == 0)
            return &f;
    return nullptr;
}

FileManager::Folder* FileManager::Folder::OpenFolder(char const* name, int length, bool create)
{
    Folder* found = HasFolder(name, length);
    if (!found && create) {
        // Growing the vector can move the sibling folders, so a pointer from an earlier call on
        // the same parent may no longer be valid.
        m_folders.emplace_back(name, length);
        found = &m_folders.back();
    }
    return found;
}

// Descends one path component per round. An empty path answers this folder itself, and a trailing
// slash changes nothing: "data/" ends at the same folder as "data".
FileManager::Folder const* FileManager::Folder::GetFolder(char const* path) const
{
    Folder const* folder = this;
    while (folder && *path) {
        char const* slash = std::strchr(path, '/');
        int const length = slash ? static_cast<int>(slash - path) : static_cast<int>(std::strlen(path));
        auto const& subs = folder->m_folders;
        auto it = std::partition_point(subs.begin(), subs.end(), [&](Folder const& f) {
            return FolderLess(f.m_name, f.m_length, path, length);
        });
        // A path that is not in the tree names no folder.
        if (it == subs.end() || it->m_length != length ||
            std::memcmp(it->m_name, path, static_cast<std::size_t>(length)) != 0)
            return nullptr;
        folder = &*it;
        path = slash ? slash + 1 : path + length;
    }
    return folder;
}

void FileManager::Folder::Sort()
{
    std::stable_sort(m_files.begin(), m_files.end(),
                     [](File const& a, File const& b) { return std::strcmp(a.shortName, b.shortName) < 0; });
    std::stable_sort(m_folders.begin(), m_folders.end(), [](Folder const& a, Folder const& b) {
        return FolderLess(a.m_name, a.m_length, b.m_name, b.m_length);
    });
    for (Folder& f : m_folders)
        f.Sort();
}

// ---- the table ----

bool FileManager::Init()
{
    // A repeated call keeps the loaded table and leaves the last error as it was.
    if (s_mgr)
        return true;
    gLastError.clear();
    char const* path = resources::GetResourcePath(kTableName);
    if (!path) {
        gLastError = std::string("the data file \"") + kTableName + "\" cannot be named: the data folder's path is too long";
        return false;
    }
    std::string const where = path;
    int size = 0;
    unsigned char* bytes = FileStream::Load(path, &size);
    if (!bytes) {
        gLastError = "the data file \"" + where + "\" is missing or cannot be read";
        return false;
    }
    auto* table = new FileManager();
    bool const ok = table->Load(bytes, size);
    // The names were copied while loading, so the table keeps no pointer into these bytes.
    FileStream::Unload(bytes);
    if (!ok) {
        delete table;
        gLastError = "the data file \"" + where + "\" is damaged";
        return false;
    }
    s_mgr = table;
    return true;
}

void FileManager::Destroy()
{
    delete s_mgr;
    s_mgr = nullptr;
}

std::string const& FileManager::LastError()
{
    return gLastError;
}

// Works in place and touches only ASCII letters, whatever the locale: "Foo.TGA" becomes "foo_tga".
char* FileManager::StringToShortName(char* text)
{
    for (; *text; ++text) {
        if (*text == '.')
            *text = '_';
        else if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
    }
    return text;
}

FileManager::FileManager() : m_arena(std::make_unique<ForwardAllocator>(kArenaSize)) {}

FileManager::~FileManager()
{
    // The destructor's body runs before the members are destroyed, so m_arena still exists while
    // the names are being freed.
    Clear();
}

void FileManager::Clear()
{
    // Names from the arena are no-op frees; any that overflowed it go back to the heap.
    for (Mapping const& m : m_mappings) {
        if (m.dvdName != kEmpty)
            CustomFree(const_cast<char*>(m.dvdName));
        if (m.shortName != kEmpty)
            CustomFree(const_cast<char*>(m.shortName));
    }
    m_mappings.clear();
    m_sortedIds.clear();
    m_sortedKeys.clear();
    m_debugFlags.clear();
    m_root = Folder();
}

char* FileManager::CopyName(char const* text)
{
    std::size_t const n = std::strlen(text);
    auto* copy = static_cast<char*>(CustomAlloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

bool FileManager::Load(unsigned char const* data, int size)
{
    Clear();
    BufferStream buffer(1, size, const_cast<unsigned char*>(data));
    DataStream in(buffer, DataStream::kLittleEndian);
    // The count is checked before anything is reserved, so a damaged one cannot ask for huge
    // memory: with 1000 bytes left, at most 100 entries pass. The product is 64-bit because ten
    // times a large count would overflow an int.
    int const n = in.ReadInt();
    // Every entry takes at least its two lengths and two non-empty names.
    if (in.Failed() || n < 0 || std::int64_t{n} * 10 > in.Remaining())
        return false;
    // The extra place is for the entry appended after the loop.
    m_mappings.reserve(static_cast<std::size_t>(n) + 1);
    bool ok = true;
    // Name allocations up to the matching pop go to the arena. The loop ends through ok and not by
    // a return, so the pop is reached on failure too.
    PushCustomAllocator(m_arena.get());
    for (int i = 0; i < n && ok; ++i) {
        char* dvd = in.ReadAndAllocateString();
        char* shortName = in.ReadAndAllocateString();
        // Stored before the check, so that if only one name of the pair was read, Clear still
        // finds and frees it.
        m_mappings.push_back({dvd ? dvd : kEmpty, shortName ? shortName : kEmpty});
        ok = dvd && shortName && !in.Failed();
    }
    // The appended entry gets the next id: after three entries with ids 0 to 2 it is 3.
    if (ok) {
        char* dvd = CopyName("data/zz");
        char* shortName = CopyName("zz");
        m_mappings.push_back({dvd ? dvd : kEmpty, shortName ? shortName : kEmpty});
    }
    PopCustomAllocator();
    if (!ok) {
        Clear();
        return false;
    }

    m_sortedIds.reserve(m_mappings.size());
    // AddFile appends in id order, so each folder keeps the order of the file, which the searches
    // by halving depend on.
    for (std::size_t id = 0; id < m_mappings.size(); ++id) {
        m_sortedIds.push_back({m_mappings[id].shortName, static_cast<int>(id)});
        m_root.AddFile(m_mappings[id].dvdName, m_mappings[id].shortName, static_cast<int>(id));
    }
    // Stability keeps equal short names in ascending id order, so _GetId answers the lowest id of
    // duplicates.
    std::stable_sort(m_sortedIds.begin(), m_sortedIds.end(),
                     [](SIDEntryMap const& a, SIDEntryMap const& b) { return std::strcmp(a.name, b.name) < 0; });
    // Built after the sort, so that position i means the same entry in both arrays.
    m_sortedKeys.reserve(m_sortedIds.size());
    for (SIDEntryMap const& e : m_sortedIds)
        m_sortedKeys.emplace_back(e.name);
    m_debugFlags.assign(m_mappings.size(), DebugFlags{});
    return true;
}

std::size_t FileManager::LowerBoundKey(NameKey const& key) const
{
    std::size_t const n = m_sortedKeys.size();
    if (n == 0)
        return 0;
    // Halving without branches on the comparisons: the compiler turns the step into a
    // conditional move, so a look-up costs its memory reads rather than mispredictions.
    NameKey const* base = m_sortedKeys.data();
    // The answer stays between base and base + length. For keys 10, 20, 30, 40, 50 and a search
    // for 35, base moves to 2, then 3, and stays there as 40 is not less. The last comparison
    // below adds one only when even the remaining key is less, so a search for 60 answers 5, one
    // past the end.
    for (std::size_t length = n; length > 1;) {
        std::size_t const half = length / 2;
        NameKey const& probe = base[half - 1];
        bool const less = (probe.high < key.high) | ((probe.high == key.high) & (probe.low < key.low));
        base += less ? half : 0;
        length -= half;
    }
    return static_cast<std::size_t>(base - m_sortedKeys.data()) + (*base < key ? 1 : 0);
}

std::size_t FileManager::LowerBound(char const* name) const
{
    NameKey const key(name);
    std::size_t const from = LowerBoundKey(key);
    // Without an equal key the range is empty and from is already the answer.
    std::size_t to = from;
    while (to < m_sortedKeys.size() && m_sortedKeys[to] == key)
        ++to;
    // Names are compared only among the entries that share the key.
    auto it = std::partition_point(m_sortedIds.begin() + static_cast<std::ptrdiff_t>(from),
                                   m_sortedIds.begin() + static_cast<std::ptrdiff_t>(to),
                                   [&](SIDEntryMap const& e) { return std::strcmp(e.name, name) < 0; });
    return static_cast<std::size_t>(it - m_sortedIds.begin());
}

std::pair<std::size_t, std::size_t> FileManager::PrefixRange(char const* prefix) const
{
    std::size_t const length = std::strlen(prefix);
    auto first = m_sortedIds.begin() + static_cast<std::ptrdiff_t>(LowerBound(prefix));
    // Every name from first on is at least the prefix, so the test holds for the matches and fails
    // from the first greater name. With "aa", "ab", "abc", "b" and prefix "ab" the range is [1,
    // 3). An empty prefix selects all names.
    auto last = std::partition_point(first, m_sortedIds.end(), [&](SIDEntryMap const& e) {
        return std::strncmp(prefix, e.name, length) >= 0;
    });
    return {static_cast<std::size_t>(first - m_sortedIds.begin()), static_cast<std::size_t>(last - m_sortedIds.begin())};
}

int FileManager::_GetId(char const* shortName) const
{
    bool complete = false;
    NameKey const key(shortName, &complete);
    std::size_t at = LowerBoundKey(key);
    if (at >= m_sortedKeys.size() || !(m_sortedKeys[at] == key))
        return -1;
    if (complete)
        return m_sortedIds[at].id;
    // Names of sixteen or more characters can share a key with others, so the text itself decides.
    at = LowerBound(shortName);
    return at < m_sortedIds.size() && std::strcmp(m_sortedIds[at].name, shortName) == 0 ? m_sortedIds[at].id : -1;
}

int FileManager::_GetShortestIdFromPrefix(char const* prefix) const
{
    auto [first, last] = PrefixRange(prefix);
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = first; i < last; ++i) {
        std::size_t const length = std::strlen(m_sortedIds[i].name);
        // The strict comparison lets the first name in sorted order win a tie.
        if (best < 0 || length < bestLength) {
            best = m_sortedIds[i].id;
            bestLength = length;
        }
    }
    return best;
}

int FileManager::_GetIdFromDvdName(char const* dvdName) const
{
    // There is no index by file name, so this compares entries one by one and answers the lowest
    // matching id.
    for (std::size_t id = 0; id < m_mappings.size(); ++id)
        if (std::strcmp(m_mappings[id].dvdName, dvdName) == 0)
            return static_cast<int>(id);
    return -1;
}

char* FileManager::_GetDvdFolder(int const& id, char* out, int size) const
{
    char const* name = _GetDvdName(id);
    char const* slash = std::strrchr(name, '/');
    std::size_t n = slash ? static_cast<std::size_t>(slash - name) : 0;
    // Leaves room for the terminator: "data/gfx/a.tga" with size 6 gives "data/". The id is not
    // checked and must be valid.
    if (size > 0)
        n = std::min(n, static_cast<std::size_t>(size) - 1);
    std::memcpy(out, name, n);
    out[n] = '\0';
    return out;
}

FileManager::Folder const* FileManager::_GetFolder(char const* path) const
{
    return m_root.GetFolder(path ? path : "");
}

// Lists only files directly in the folder, not those in sub-folders. Passing null for ids just
// counts, which tells the caller how large the array must be, as no limit is applied here.
int FileManager::_GetResIdsFromDvdFolder(char const* path, int* ids) const
{
    Folder const* folder = _GetFolder(path);
    if (!folder)
        return 0;
    int count = 0;
    for (File const& f : folder->Files()) {
        if (ids)
            ids[count] = f.id;
        ++count;
    }
    return count;
}

int FileManager::_GetResIdsFromDvdFolderAndPrefix(char const* path, char const* prefix, int* ids) const
{
    Folder const* folder = _GetFolder(path);
    if (!folder)
        return 0;
    std::size_t const length = std::strlen(prefix);
    auto const& files = folder->Files();
    // Files are ordered by short name, so the matches form one run starting at the first name not
    // less than the prefix.
    auto first = std::partition_point(files.begin(), files.end(),
                                      [&](File const& f) { return std::strcmp(f.shortName, prefix) < 0; });
    int count = 0;
    for (auto it = first; it != files.end() && std::strncmp(prefix, it->shortName, length) == 0; ++it) {
        if (ids)
            ids[count] = it->id;
        ++count;
    }
    return count;
}

void FileManager::_Debug_SetResUsed(int id)
{
    if (id < 0 || id >= _GetNumMappings())
        return;
    // The first flag lasts until the table is cleared, while the second is also reset by
    // _Debug_ResetResUsedCurrentLevel.
    m_debugFlags[static_cast<std::size_t>(id)].used = 1;
    m_debugFlags[static_cast<std::size_t>(id)].usedInLevel = 1;
}

bool FileManager::_Debug_IsResUsed(int id) const
{
    return id >= 0 && id < _GetNumMappings() && m_debugFlags[static_cast<std::size_t>(id)].used;
}

bool FileManager::_Debug_IsResUsedCurrentLevel(int id) const
{
    return id >= 0 && id < _GetNumMappings() && m_debugFlags[static_cast<std::size_t>(id)].usedInLevel;
}

void FileManager::_Debug_ResetResUsedCurrentLevel()
{
    for (DebugFlags& f : m_debugFlags)
        f.usedInLevel = 0;
}

void FileManager::_Debug_SetResLoaded(int id)
{
    if (id >= 0 && id < _GetNumMappings())
        m_debugFlags[static_cast<std::size_t>(id)].loaded = 1;
}

void FileManager::_Debug_ClearLoadedRessources()
{
    for (DebugFlags& f : m_debugFlags)
        f.loaded = 0;
}

int FileManager::_Debug_GetLoadedRessourcesCount() const
{
    return _Debug_GetLoadedRessources(nullptr);
}

// Ids come out in ascending order. A null array only counts, which is how
// _Debug_GetLoadedRessourcesCount uses it.
int FileManager::_Debug_GetLoadedRessources(int* ids) const
{
    int count = 0;
    for (std::size_t id = 0; id < m_debugFlags.size(); ++id) {
        if (!m_debugFlags[id].loaded)
            continue;
        if (ids)
            ids[count] = static_cast<int>(id);
        ++count;
    }
    return count;
}
