#pragma once
// The resource table: each item of game data has an integer id, its index in
// "data/Res.array". The table answers the id of a short name, the shortest id whose short name
// begins with a prefix, an id's file ("dvd name") and short name, and the ids of a folder's
// files. One more entry, "data/zz" / "zz", is appended after the file's N entries.
//
// The writer sorts the table so that, inside every folder, sub-folders and files (by short
// name) come in ascending byte order; the folder and prefix queries search by halving and rely
// on it. All names live in one bump arena. Main thread only; the table never changes after
// loading.
#include "vnf/memory/ForwardAllocator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileManager {
public:
    static constexpr char const* kTableName = "data/Res.array";
    static constexpr std::size_t kArenaSize = 1224676;

    struct Mapping {
        char const* dvdName;
        char const* shortName;
    };
    struct File {
        char const* path;  // the rest of the dvd name below its folder
        char const* shortName;
        int id;
    };
    // A name's first sixteen bytes, big-endian and zero-padded: comparing keys orders names as
    // strcmp does up to there, so the search by halving rarely needs the names themselves.
    struct NameKey {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        // Set by the constructor when the name is shorter than the key: equal keys then mean
        // equal names.
        explicit NameKey(char const* name, bool* complete = nullptr);
        NameKey() = default;
        bool operator==(NameKey const&) const = default;
        bool operator<(NameKey const& o) const { return high != o.high ? high < o.high : low < o.low; }
    };
    struct SIDEntryMap {
        char const* name;
        int id;
    };
    class Folder {
    public:
        Folder() = default;
        Folder(char const* name, int length) : m_name(name), m_length(length) {}

        void AddFile(char const* path, char const* shortName, int id);
        Folder* OpenFolder(char const* name, int length, bool create);
        Folder* HasFolder(char const* name, int length);
        // The folder of a "/"-separated path below this one; null when it is not in the tree.
        Folder const* GetFolder(char const* path) const;
        void Sort();

        std::vector<File> const& Files() const { return m_files; }

    private:
        char const* m_name = "";
        int m_length = 0;
        std::vector<File> m_files;
        std::vector<Folder> m_folders;
    };

    static FileManager* s_mgr;

    // Loads the table through the resource path of kTableName. False, with the reason in
    // LastError(), when the file is missing or damaged; no table is made then.
    static bool Init();
    static void Destroy();
    static std::string const& LastError();
    // "." becomes "_", A-Z become lower case; answers the terminating zero.
    static char* StringToShortName(char* text);

    FileManager();
    ~FileManager();
    FileManager(FileManager const&) = delete;
    FileManager& operator=(FileManager const&) = delete;

    // The table from the bytes of a Res.array; false (and an empty table) when they are damaged:
    // a negative or impossible count, a name running past the end, an empty name.
    bool Load(unsigned char const* data, int size);

    int _GetId(char const* shortName) const;
    int _GetShortestIdFromPrefix(char const* prefix) const;
    int _GetIdFromDvdName(char const* dvdName) const;
    char const* _GetDvdName(int const& id) const { return m_mappings[static_cast<std::size_t>(id)].dvdName; }
    char const* _GetName(int const& id) const { return m_mappings[static_cast<std::size_t>(id)].shortName; }
    int _GetNumMappings() const { return static_cast<int>(m_mappings.size()); }
    Mapping const& _GetMapping(int index) const { return m_mappings[static_cast<std::size_t>(index)]; }
    // The dvd name up to its last "/" (empty without one).
    char* _GetDvdFolder(int const& id, char* out, int size) const;
    Folder const* _GetFolder(char const* path) const;
    int _GetResIdsFromDvdFolder(char const* path, int* ids) const;
    int _GetResIdsFromDvdFolderAndPrefix(char const* path, char const* prefix, int* ids) const;

    void _Debug_SetResUsed(int id);
    bool _Debug_IsResUsed(int id) const;
    bool _Debug_IsResUsedCurrentLevel(int id) const;
    void _Debug_ResetResUsedCurrentLevel();
    void _Debug_SetResLoaded(int id);
    void _Debug_ClearLoadedRessources();
    int _Debug_GetLoadedRessourcesCount() const;
    int _Debug_GetLoadedRessources(int* ids) const;
    int _Debug_GetMaxFileCount() const { return _GetNumMappings(); }

private:
    struct DebugFlags {
        std::uint8_t loaded = 0;
        std::uint8_t used = 0;
        std::uint8_t usedInLevel = 0;
    };

    void Clear();
    char* CopyName(char const* text);
    // The first sorted entry whose key is not less than key.
    std::size_t LowerBoundKey(NameKey const& key) const;
    // The first sorted entry whose name is not less than name.
    std::size_t LowerBound(char const* name) const;
    // The [first, last) range of sorted names that begin with prefix.
    std::pair<std::size_t, std::size_t> PrefixRange(char const* prefix) const;

    std::vector<Mapping> m_mappings;
    std::unique_ptr<ForwardAllocator> m_arena;
    Folder m_root;
    std::vector<SIDEntryMap> m_sortedIds;
    // The keys of m_sortedIds alone: the search by halving walks this compact array and looks
    // at names only among entries whose keys are equal.
    std::vector<NameKey> m_sortedKeys;
    std::vector<DebugFlags> m_debugFlags;
};
