// The renderer manager's side of technique-map loading: ids of maps and groups, one identity
// row per (map, group) entry, rules written into the rows, and the tables built at the end.
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/IMaterialTechniqueMapsReader.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <map>
#include <vector>

namespace lumora::video {

// Storage behind the reader's parsing. Each row holds one byte per technique of the registered
// renderers, and the byte at TechniqueMapBase + t says which technique stands in for technique t.
// Rows grow in Entries during the parse and reach the manager only in postLoad.
class CMaterialRendererManager::CMaterialTechniqueMapLoadState : public IMaterialTechniqueMapsReader {
public:
    explicit CMaterialTechniqueMapLoadState(CMaterialRendererManager& manager) : IMaterialTechniqueMapsReader(manager) {}

    std::uint32_t getIDCount(E_MAP_GROUP kind) const override
    {
        return static_cast<std::uint32_t>(names(kind).size());
    }

    // Ids are dense and start at 0, because a new name takes the map's size before it is added:
    // the first name gets 0, the second 1. A known name keeps its id. postLoad relies on this when
    // it uses ids as array indexes.
    std::uint32_t getID(E_MAP_GROUP kind, const char* name) override
    {
        auto& map = names(kind);
        auto [it, added] = map.try_emplace(name, static_cast<std::uint32_t>(map.size()));
        return it->second;
    }

    void clearIDs(E_MAP_GROUP kind) override { names(kind).clear(); }

    void clear() override
    {
        // The driver is told first, since pointers given out by getTechniqueMap lead into the
        // tables dropped on the next line.
        if (IVideoDriver* driver = Manager.getDriver())
            driver->resetTechniqueMap(&Manager);
        Manager.TechniqueMaps = STechniqueMapTables();
        // Renderers are numbered in name order: each starts where the ones before it end.
        std::uint32_t total = 0;
        // With renderers of 2, 3 and 1 techniques the bases become 0, 2 and 5 and the total 6. An
        // id without a renderer gets a base but takes up no room.
        for (auto it = Manager.idBegin(); it != Manager.idEnd(); ++it) {
            Manager.getProperties(*it).TechniqueMapBase = total;
            if (const CMaterialRenderer* r = Manager.get(*it).get())
                total += r->getTechniqueCount();
        }
        Manager.TechniqueTotal = total;
        Entries.clear();
        Current = Entries.end();
    }

    // Makes the entry if it is new; an existing row keeps the rules already written to it. The
    // entry becomes Current only when both a map and a group are open by name, so the {map, 0}
    // entry made for an outermost map is not selected.
    void insert(const SMapGroupKey& key) override
    {
        auto it = Entries.find(key);
        if (it == Entries.end()) {
            // The walk has to follow the same order as in clear(), because TechniqueMapBase is
            // used as an offset into this row. Two renderers of 2 and 3 techniques give 0 1 0 1 2.
            std::vector<unsigned char> row;
            // The identity: every technique of every renderer stays itself.
            for (auto id = Manager.idBegin(); id != Manager.idEnd(); ++id)
                if (const CMaterialRenderer* r = Manager.get(*id).get())
                    for (unsigned t = 0; t < r->getTechniqueCount(); ++t)
                        row.push_back(static_cast<unsigned char>(t));
            it = Entries.emplace(key, std::move(row)).first;
        }
        if (CurrentMap >= 0 && CurrentGroup >= 0 && key.Map == static_cast<std::uint32_t>(CurrentMap) &&
            key.Group == static_cast<std::uint32_t>(CurrentGroup))
            Current = it;
    }

    // Closing either level leaves the (map, group) pair, so no single row may stay selected for
    // later rules.
    void endMapGroup(E_MAP_GROUP) override { Current = Entries.end(); }

    // First collects the rows the open scopes select, then writes the rule into each. Only entries
    // that exist by now are reached; a wildcard does not make new ones or touch those inserted
    // later.
    void processRule(const char* from, std::uint8_t fromIndex, const char* to, std::uint8_t toIndex) override
    {
        std::vector<std::vector<unsigned char>*> rows;
        if (Current != Entries.end()) {
            rows.push_back(&Current->second);
        } else if (MapWildcard && GroupWildcard) {
            for (auto& e : Entries)
                rows.push_back(&e.second);
        } else {
            // Here one side is a wildcard and the other is named. With map "*" inside group 1, the
            // keys {0, 1}, {1, 1} and so on are tried, and pairs without an entry are passed over.
            const E_MAP_GROUP kind = MapWildcard ? EMG_MAP : EMG_GROUP;
            for (const auto& [name, id] : names(kind)) {
                const SMapGroupKey key = MapWildcard
                                             ? SMapGroupKey{id, static_cast<std::uint32_t>(CurrentGroup)}
                                             : SMapGroupKey{static_cast<std::uint32_t>(CurrentMap), id};
                auto it = Entries.find(key);
                if (it != Entries.end())
                    rows.push_back(&it->second);
            }
        }
        for (std::vector<unsigned char>* row : rows) {
            // For a renderer given by name the reader has already turned the technique names into
            // indexes.
            if (CurrentRenderer != 0xFFFF) {
                apply(*row, CurrentRenderer, fromIndex, toIndex);
                continue;
            }
            // With a renderer wildcard the same technique name can have a different index in each
            // renderer, so names are resolved one renderer at a time. Renderers that lack a name
            // are left unchanged, without an error.
            for (auto id = Manager.idBegin(); id != Manager.idEnd(); ++id) {
                std::uint8_t f = 0xFF;
                std::uint8_t t = 0xFF;
                if (getTechniqueIDs(*id, from, f, to, t))
                    apply(*row, *id, f, t);
            }
        }
    }

    // Flattens Entries into one byte block plus a map-by-group grid of row pointers. With 2
    // groups, key {1, 0} lands in grid slot 1 * 2 + 0 = 2; pairs without an entry stay null.
    void postLoad() override
    {
        const std::uint32_t mapCount = getIDCount(EMG_MAP);
        const std::uint32_t groupCount = getIDCount(EMG_GROUP);
        const std::uint32_t total = Manager.TechniqueTotal;
        STechniqueMapTables tables;
        tables.Rows.assign(std::size_t{mapCount} * groupCount, nullptr);
        // Sized in full before the loop, as Rows stores addresses inside Bytes and later growth
        // could move the buffer.
        tables.Bytes.resize(Entries.size() * std::size_t{total});
        std::size_t at = 0;
        for (const auto& [key, row] : Entries) {
            if (key.Map >= mapCount || key.Group >= groupCount)
                continue;
            std::copy(row.begin(), row.end(), tables.Bytes.begin() + static_cast<std::ptrdiff_t>(at));
            tables.Rows[std::size_t{key.Map} * groupCount + key.Group] = tables.Bytes.data() + at;
            at += total;
        }
        // The name tables borrow the text of the keys in MapIds and GroupIds, so they hold only as
        // long as those entries do.
        tables.MapNames.assign(mapCount, nullptr);
        for (const auto& [name, id] : Manager.MapIds)
            tables.MapNames[id] = name.c_str();
        tables.GroupNames.assign(groupCount, nullptr);
        for (const auto& [name, id] : Manager.GroupIds)
            tables.GroupNames[id] = name.c_str();
        // This must be a move: after a copy, Rows would still point into the local Bytes buffer.
        Manager.TechniqueMaps = std::move(tables);
    }

private:
    std::map<std::string, std::uint32_t>& names(E_MAP_GROUP kind) const
    {
        return kind == EMG_MAP ? Manager.MapIds : Manager.GroupIds;
    }

    // Writes toIndex as it is, without looking it up in the row, so rules do not chain, and a
    // later rule for the same technique replaces an earlier one.
    void apply(std::vector<unsigned char>& row, unsigned short renderer, std::uint8_t fromIndex, std::uint8_t toIndex)
    {
        const CMaterialRenderer* r = Manager.get(renderer).get();
        const std::uint32_t base = Manager.getProperties(renderer).TechniqueMapBase;
        // Renderers made during the load have no place in the rows.
        if (r == nullptr || base == 0xFFFFFFFFu || base + r->getTechniqueCount() > row.size())
            return;
        // 0xFF stands for every technique of the renderer: with base 2, 3 techniques and toIndex
        // 1, bytes 2 to 4 all become 1.
        if (fromIndex == 0xFF) {
            for (unsigned t = 0; t < r->getTechniqueCount(); ++t)
                row[base + t] = toIndex;
        } else if (fromIndex < r->getTechniqueCount()) {
            row[base + fromIndex] = toIndex;
        }
    }

    // Entries must be declared before Current, whose initializer calls Entries.end().
    std::map<SMapGroupKey, std::vector<unsigned char>> Entries;
    std::map<SMapGroupKey, std::vector<unsigned char>>::iterator Current = Entries.end();
};

bool CMaterialRendererManager::loadMaterialTechniqueMaps(const char* fileName, collada::CColladaFactory* factory)
{
    IDriverHost* device = Driver != nullptr ? Driver->getDevice() : nullptr;
    io::IFileSystem* files = device != nullptr ? device->getFileSystem() : nullptr;
    if (files == nullptr || fileName == nullptr)
        return false;
    boost::intrusive_ptr<io::IReadFile> file = files->createAndOpenFile(fileName);
    if (!file)
        return false;
    return loadMaterialTechniqueMaps(file, factory);
}

// The load state lives for this call only; what lasts is the manager's ids and tables. False does
// not mean that nothing was loaded: after an error inside the document, the tables are still built
// if a map was named.
bool CMaterialRendererManager::loadMaterialTechniqueMaps(const boost::intrusive_ptr<io::IReadFile>& file,
                                                         collada::CColladaFactory* factory)
{
    core::SScopedProcessBufferExcess excess;
    CMaterialTechniqueMapLoadState state(*this);
    return state.load(file, factory);
}

// Kind 0 searches the maps, any other value the groups; a null or unknown name gives -1.
int CMaterialRendererManager::getNameID(const char* name, int kind) const
{
    if (name == nullptr)
        return -1;
    const auto& map = kind == 0 ? MapIds : GroupIds;
    auto it = map.find(name);
    return it != map.end() ? static_cast<int>(it->second) : -1;
}

const char* CMaterialRendererManager::getMapName(std::uint32_t map) const
{
    return map < TechniqueMaps.MapNames.size() ? TechniqueMaps.MapNames[map] : nullptr;
}

const char* CMaterialRendererManager::getGroupName(std::uint32_t group) const
{
    return group < TechniqueMaps.GroupNames.size() ? TechniqueMaps.GroupNames[group] : nullptr;
}

// Returns the map's part of the grid, to be indexed by group id: result[g] is the technique row,
// or null if that pair has no entry. The pointer is good until the tables are next replaced.
const unsigned char* const* CMaterialRendererManager::getTechniqueMap(std::uint32_t map) const
{
    if (map >= TechniqueMaps.MapNames.size() || TechniqueMaps.Rows.empty())
        return nullptr;
    return TechniqueMaps.Rows.data() + std::size_t{map} * TechniqueMaps.GroupNames.size();
}

} // namespace lumora::video
