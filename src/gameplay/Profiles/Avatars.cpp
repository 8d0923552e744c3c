/*
 * Keeps a list of name and texture pairs, searched from the front by exact name. Downloaded text
 * passes through Base64_decode and the host's LoadTexture before it is stored, and a failure at
 * either step logs a line and leaves the list unchanged. Lookups that find nothing hand back the
 * caller's default texture, so a player without an entry can still be drawn.
 */
#include "Profiles/Avatars.h"

#include "Core/Sys.h"
#include "vnwebtools/Codec.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A null text becomes an empty string, so the constructor accepts null for the prefix, method and
// path.
std::string Cut(char const* text, int chars)
{
    std::string s = text ? text : "";
    if (int(s.size()) > chars)
        s.resize(std::size_t(chars));
    return s;
}

} // namespace

Avatars::Avatars(AvatarsHost& host, char const* prefix, char const* method, char const* path)
    : m_host(host), m_prefix(Cut(prefix, kPrefixChars)), m_method(Cut(method, kMethodChars)),
      m_path(Cut(path, kPathChars))
{
}

// The caller must already hold m_lock. A null name ends the loop at once and gives -1.
int Avatars::IndexLocked(char const* name) const
{
    for (std::size_t i = 0; name && i < m_avatars.size(); ++i) {
        if (m_avatars[i].name == name)
            return int(i);
    }
    return -1;
}

int Avatars::GetAvatarIndex(char const* name)
{
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    return IndexLocked(name);
}

int Avatars::Count()
{
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    return int(m_avatars.size());
}

void Avatars::AddAvatar(char const* name, Texture const& texture)
{
    if (!name || !*name)
        return;
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    // No check for a name already present: with two entries of one name, lookups return the older.
    m_avatars.push_back(AvatarData{name, texture});
}

void Avatars::AddAvatar(char const* name, char const* data, Texture const& defaultTexture)
{
    if (!name || !data || !*data)
        return;
    char* bytes = nullptr;
    int length = 0;
    // data is not empty here, so data + 1 points at worst to the terminating zero, which decodes
    // to length 0 and is refused below.
    Base64_decode(data + 1, int(std::strlen(data + 1)), bytes, length);
    std::unique_ptr<char[]> owned(bytes);
    if (length <= 0) {
        sys::println("avatars: no image in the avatar of \"%s\"", name);
        return;
    }
    std::string const textureName = m_prefix + "_" + name;
    // The loader copies what it keeps: the decoded bytes are freed once the texture exists.
    Texture texture = m_host.LoadTexture(textureName.c_str(), reinterpret_cast<unsigned char const*>(bytes), length,
                                         defaultTexture);
    if (!texture) {
        sys::println("avatars: the avatar of \"%s\" is no image", name);
        return;
    }
    {
        // The lock covers only the push: decoding, texture loading and the menu call run without
        // it. The entry is in the list before the menu hears of it, so a menu that asks for the
        // texture then can find it.
        vnf::LockGuard<vnf::Mutex> guard(m_lock);
        m_avatars.push_back(AvatarData{name, texture});
    }
    if (!m_method.empty())
        m_host.NotifyMenu(m_path.c_str(), m_method.c_str(), name);
}

Avatars::Texture Avatars::GetAvatarTexture(char const* name, Texture const& defaultTexture)
{
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    int const i = IndexLocked(name);
    return i >= 0 ? m_avatars[std::size_t(i)].texture : defaultTexture;
}

void Avatars::RemoveAvatar(char const* name)
{
    if (!name)
        return;
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    // Only the first entry of that name goes.
    auto const it = std::find_if(m_avatars.begin(), m_avatars.end(), [&](AvatarData const& a) { return a.name == name; });
    if (it != m_avatars.end())
        m_avatars.erase(it);
}

void Avatars::ClearAvatars()
{
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    m_avatars.clear();
}

void Avatars::ClearAvatarsExcept(char const* const* names, int count)
{
    vnf::LockGuard<vnf::Mutex> guard(m_lock);
    // Null entries in names are skipped. With names null or count 0 nothing matches, and the whole
    // list is emptied.
    std::erase_if(m_avatars, [&](AvatarData const& a) {
        for (int i = 0; names && i < count; ++i) {
            if (names[i] && a.name == names[i])
                return false;
        }
        return true;
    });
}

void Avatars::Base64_decode(char const* text, int length, char*& out, int& outLength)
{
    if (!text || length < 0) {
        out = nullptr;
        outLength = -1;
        return;
    }
    std::string const input(text, std::size_t(length));
    std::uint32_t const size = vnwt::Codec::GetDecodedBase64DataSize(input);
    // The extra zeroed byte keeps the buffer non-empty and ends the decoded bytes with a zero.
    out = new char[size + 1]();
    outLength = int(vnwt::Codec::DecodeBase64(input, reinterpret_cast<std::uint8_t*>(out)));
}
