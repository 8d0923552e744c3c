#pragma once
// Text tests: a movie fixture whose player has its own context with both glyph providers, and
// a host that maps font names to the DejaVu files of the system's font package (or to files
// the test writes), opening absolute paths as they are.
#include <map>
#include <string>

#include "../swf/MovieFixture.h"
#include "swfwriter/TextTags.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/Font.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphRecordDrawing.h"
#include "vecta/text/TextGlyphRecord.h"

namespace vectatest {

inline std::string const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline std::string const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline std::string const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class TextFixture : public MovieFixture {
protected:
    void SetUp() override
    {
        MovieFixture::SetUp();
        fonts["DejaVu Sans"] = kDejaVuSans;
        fonts["DejaVu SansB"] = kDejaVuSansBold;
        fonts["DejaVu Sans Mono"] = kDejaVuMono;
        host.fileOpener = [this](char const* path, char const*) -> vnf::IOStream* {
            std::string p = path;
            std::string full = !p.empty() && p[0] == '/' ? p : dir / path;
            auto* s = vecta::create<vnf::FileStream>(full.c_str(), vnf::ios::in);
            if (!s->IsOpened()) {
                vecta::destroy(s);
                return nullptr;
            }
            return s;
        };
        host.fontFinder = [this](vecta::FontDescriptor const& d, vecta::FontInfos& infos) {
            ++fontRequests;
            std::string key = std::string(d.name.c_str()) + (d.bold ? "B" : "") + (d.italic ? "I" : "");
            auto it = fonts.find(key);
            if (it == fonts.end())
                return false;
            infos.path = it->second.c_str();
            return true;
        };
        context = vecta::create<vecta::PlayerContext>();
        makeProviders(0, 0, 1.0f);
        player = vecta::create<vecta::Player>(context.get_ptr());
    }
    void TearDown() override
    {
        player = nullptr;
        context = nullptr;
        MovieFixture::TearDown();
    }

    void makeProviders(int width, int height, float scale)
    {
        context->setGlyphProviderObject(vecta::create<vecta::GlyphProvider>(width, height, scale));
        context->setBitmapGlyphProviderObject(vecta::create<vecta::default_bitmap_glyph_provider>());
    }
    vecta::GlyphProvider* provider() { return vecta::getGlyphProvider(context.get_ptr()); }

    // A font of the player that is not in any movie.
    vecta::smart_ptr<vecta::Font> deviceFont(char const* name, bool bold = false, bool italic = false)
    {
        vecta::smart_ptr<vecta::Font> font(vecta::create<vecta::Font>(player.get_ptr()));
        font->setName(name);
        font->setBold(bold);
        font->setItalic(italic);
        return font;
    }

    std::map<std::string, std::string> fonts;
    int fontRequests = 0;
    vecta::smart_ptr<vecta::PlayerContext> context;
};

} // namespace vectatest
