/*
 * Loads one resource whole while constructing; m_valid is set last, so each early return leaves
 * the object invalid with its reason in m_error.
 */
#include "World/LevelData/LevelFile.h"

#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "World/LevelData/LevelResource.h"

LevelFile::LevelFile(int resId, char const* what)
    : m_name(level::ResourceName(resId))
{
    if (!FileManager::s_mgr || resId < 0 || resId >= FileManager::s_mgr->_GetNumMappings()) {
        m_error = std::string(what) + " " + m_name + ": no such resource";
        return;
    }
    ResStream res(resId);
    if (!res.IsValid()) {
        m_error = std::string(what) + " " + m_name + ": missing";
        return;
    }
    int const size = res.Size();
    // A size of 0 or less skips the read and still counts as valid, with a null buffer and a
    // reader over no bytes.
    if (size > 0) {
        m_bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(size));
        m_size = static_cast<std::size_t>(size);
        if (res.Read(m_bytes.get(), size) != size) {
            m_bytes.reset();
            m_size = 0;
            m_error = std::string(what) + " " + m_name + ": cannot be read";
            return;
        }
    }
    m_valid = true;
}
