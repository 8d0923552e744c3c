#pragma once
// What the animation tests share: key data laid out in memory for accessors built by hand, and
// databases written by the project's writer and loaded with their key data block.
#include "../file/DatabaseFixture.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/SAnimationAccessor.h"
#include "lumora/collada/file/CResFileReader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace animtest {

using namespace lumora;
using namespace lumora::collada;

template <class T>
std::string Bytes(std::initializer_list<T> values)
{
    std::string out(values.size() * sizeof(T), '\0');
    std::size_t i = 0;
    for (const T& v : values)
        std::memcpy(out.data() + sizeof(T) * i++, &v, sizeof(T));
    return out;
}

template <class T>
std::string Bytes(const std::vector<T>& values)
{
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// One sampler's key times and values kept alive for an accessor that points into them.
struct HandKeys {
    std::string Times;
    std::string Values;

    void fill(SAnimationSamplerKeys& s, std::int32_t encoding, std::int32_t interpolation, std::uint32_t stride,
              std::int32_t channelKind = 0) const
    {
        s.times = reinterpret_cast<const std::uint8_t*>(Times.data());
        const std::uint32_t size = keyTimeSize(encoding);
        s.keyCount = size ? static_cast<std::uint32_t>(Times.size() / size) : (Times.empty() ? 0 : 1);
        s.encoding = encoding;
        s.interpolation = interpolation;
        s.values = reinterpret_cast<const std::uint8_t*>(Values.data());
        s.valueBytes = static_cast<std::uint32_t>(Values.size());
        s.stride = stride;
        s.channelKind = channelKind;
    }
};

// A database written and loaded, with the key data block of its first segment acquired.
class LoadedDatabase {
public:
    explicit LoadedDatabase(const vntools::lsdb::Database& description)
        : Bytes_(vntools::lsdb::WriteDatabase(description))
    {
        Ok = lsdbtest::LoadImage(Image, Bytes_) == 0;
        if (!Ok)
            return;
        const SCollada* root = Image.root();
        const auto* segments = Image.get(root->Segments);
        auto list = segments ? Image.get(*segments) : std::span<const SAnimationSegment>();
        if (!list.empty()) {
            COnDemandReader reader(iotest::MemoryFile(Bytes_, "image.lsdb"));
            Data = static_cast<const SAnimationData*>(Image.acquire(list[0].Data, reader));
        }
    }

    const SAnimation* animation(const std::string& id) const
    {
        for (const SAnimation& a : Image.get(Image.root()->Animations)) {
            const char* text = Image.text(a.Id);
            if (text && id == text)
                return &a;
        }
        return nullptr;
    }

    const CAnimationTrackEx* track(const std::string& id) const
    {
        return CColladaDatabase::getAnimationTrackEx(Image, animation(id));
    }

    // Binds the animation with the track the database chooses for it.
    bool bind(SAnimationAccessor& accessor, const std::string& id, SAnimationAccessorCookie* cookie = nullptr) const
    {
        const CAnimationTrackEx* t = track(id);
        return t && accessor.bind(Image, animation(id), Data, *t, cookie);
    }

    std::string Bytes_;
    res::File Image;
    const SAnimationData* Data = nullptr;
    bool Ok = false;
};

} // namespace animtest
