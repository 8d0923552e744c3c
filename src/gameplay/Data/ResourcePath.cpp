/*
 * Turns a resource name or table id into a path under the application's data folder. The id form
 * looks up the name and passes it to the name form, which swaps in the hashed file name where the
 * kind calls for one. Both answer with the same shared buffer, so a path must be copied before the
 * next one is asked for.
 */
#include "Data/ResourcePath.h"

#include "Core/Sys.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"

#include "vnf/app/App.h"

#include <cstdio>
#include <cstring>

namespace resources {

namespace {

char s_pathBuffer[kPathBufferSize];

char const* const kHashedKinds[] = {".tga", ".ttf", ".wav", ".adn", ".lsdb", ".pf", ".room",
                                    ".lang", ".glyph", ".col", ".sh", ".swf"};

} // namespace

bool IsSoftObfuscatedRes(char const* name)
{
    for (char const* kind : kHashedKinds)
        if (std::strstr(name, kind))
            return true;
    return false;
}

char const* GetResourcePath(char const* name)
{
    if (!name)
        return nullptr;
    if (IsSoftObfuscatedRes(name))
        name = FileStream::GetSoftObfuscatedFileName(name);
    int const n = std::snprintf(s_pathBuffer, sizeof s_pathBuffer, "%s/%s", vnf::m_appPath, name);
    // A length of 512 is already too long, since the closing zero needs the last byte.
    if (n < 0 || n >= static_cast<int>(sizeof s_pathBuffer)) {
        sys::println("resource path too long: %s/%s", vnf::m_appPath, name);
        s_pathBuffer[0] = '\0';
        return nullptr;
    }
    return s_pathBuffer;
}

char const* GetResourcePath(int id)
{
    FileManager* table = FileManager::s_mgr;
    if (!table || id < 0 || id >= table->_GetNumMappings())
        return nullptr;
    table->_Debug_SetResUsed(id);
    return GetResourcePath(table->_GetDvdName(id));
}

} // namespace resources
