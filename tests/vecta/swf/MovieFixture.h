#pragma once
// Loading generated movies into definitions: a recording host, a player, the tag table and a
// temporary folder that the host opens files from. The registry and the sound hook are emptied
// before the allocator closes.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "support/VectaHost.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/RefCounted.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/TagLoaders.h"
#include "vnf/io/FileStream.h"

namespace vectatest {

class MovieFixture : public VectaTest {
protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        vecta::ensureLoadersRegistered();
        player = vecta::create<vecta::Player>();
        host.fileOpener = [this](char const* path, char const*) -> vnf::IOStream* {
            auto* s = vecta::create<vnf::FileStream>((dir / path).c_str(), vnf::ios::in);
            if (!s->IsOpened()) {
                vecta::destroy(s);
                return nullptr;
            }
            return s;
        };
    }
    void TearDown() override
    {
        player = nullptr;
        vecta::set_sound_handler(nullptr);
        vecta::clearsTagLoaders();
        VectaTest::TearDown();
    }

    // Reads a movie held in memory (the bytes must outlive the call).
    vecta::smart_ptr<vecta::MovieDefImpl> load(swfwriter::Bytes const& bytes, bool* ok = nullptr)
    {
        vecta::smart_ptr<vecta::MovieDefImpl> movie(vecta::create<vecta::MovieDefImpl>(player.get_ptr()));
        auto* file = vecta::create<vecta::File>(vecta::File::memory_buffer, static_cast<int>(bytes.size()),
                                                const_cast<std::uint8_t*>(bytes.data()));
        bool read = movie->read(file);
        if (ok)
            *ok = read;
        return movie;
    }

    static swfwriter::Bytes swf(swfwriter::Bytes const& tags, bool compressed = false,
                                std::uint16_t frameCount = 1)
    {
        swfwriter::MovieHeader h;
        h.frameCount = frameCount;
        return swfwriter::movie(h, tags, compressed);
    }

    bool logged(std::string const& text) const
    {
        for (auto const& l : host.lines) {
            if (l.text == text)
                return true;
        }
        return false;
    }
    int countLogged(std::string const& text) const
    {
        int n = 0;
        for (auto const& l : host.lines)
            n += l.text == text;
        return n;
    }

    // A PlaceObject2 adding a character at a depth.
    static swfwriter::PlaceObject2 placeAt(int depth, int id)
    {
        swfwriter::PlaceObject2 p;
        p.depth = static_cast<std::uint16_t>(depth);
        p.characterId = id;
        return p;
    }

    vntest::TempDir dir;
    vecta::smart_ptr<vecta::Player> player;
};

} // namespace vectatest
