/*
 * Maps resource ids to names and back through FileManager's table, and checks that a resource
 * opens before it is used. Lookups by id pass Known first, so a bad id or absent manager yields a
 * fallback. CheckResource and CheckedResourcesScope share a per-thread list of good ids.
 */
#include "World/LevelData/LevelResource.h"

#include "Data/FileManager.h"
#include "Data/FileStream.h"

namespace level {

namespace {

bool Known(int id)
{
    // The null test comes first because the bound is read through s_mgr.
    return FileManager::s_mgr && id >= 0 && id < FileManager::s_mgr->_GetNumMappings();
}

// The resources found good while a CheckedResourcesScope is open; a stage checks a few.
struct CheckedResources {
    static constexpr int kMost = 32;
    int scopes = 0;
    int count = 0;
    int ids[kMost] = {};

    bool Has(int id) const
    {
        for (int i = 0; i < count; ++i)
            if (ids[i] == id)
                return true;
        return false;
    }
};
constinit thread_local CheckedResources t_checked;

} // namespace

std::string ResourceName(int id)
{
    if (!Known(id))
        return "resource " + std::to_string(id);
    return FileManager::s_mgr->_GetDvdName(id);
}

int IdOf(std::string const& shortName)
{
    return FileManager::s_mgr ? FileManager::s_mgr->_GetId(shortName.c_str()) : -1;
}

std::string NamePrefix(int id)
{
    if (!Known(id))
        return {};
    std::string const name = FileManager::s_mgr->_GetName(id);
    // Only the last underscore cuts: "a_b_c" gives "a_b", and "_a" gives an empty prefix.
    std::size_t const cut = name.rfind('_');
    return cut == std::string::npos ? name : name.substr(0, cut);
}

bool CheckResource(int id, char const* what, std::string& error)
{
    if (!Known(id)) {
        error = std::string(what) + " " + ResourceName(id) + ": no such resource";
        return false;
    }
    if (t_checked.scopes > 0 && t_checked.Has(id))
        return true;
    int size = 0;
    if (!ResStream::Probe(id, size)) {
        error = std::string(what) + " " + ResourceName(id) + ": missing";
        return false;
    }
    if (size <= 0) {
        error = std::string(what) + " " + ResourceName(id) + ": damaged (empty)";
        return false;
    }
    // A full list is no error: a 33rd good id is simply probed again on each call.
    if (t_checked.scopes > 0 && t_checked.count < CheckedResources::kMost)
        t_checked.ids[t_checked.count++] = id;
    return true;
}

CheckedResourcesScope::CheckedResourcesScope()
{
    ++t_checked.scopes;
}

CheckedResourcesScope::~CheckedResourcesScope()
{
    // Resetting the count is enough, since Has reads no ids beyond it.
    if (--t_checked.scopes == 0)
        t_checked.count = 0;
}

} // namespace level
