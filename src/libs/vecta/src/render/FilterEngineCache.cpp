// The filter engine as a cache of filtered characters (see FilterEngine.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/display/DisplayList.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {

// The one engine of the program: createFilterEngine sets it, closeFilterEngine deletes it, and it
// is null outside that span.
FilterEngine* FilterEngine::s_instance = nullptr;

namespace {

// Entry a is the whole part of the square root of 255 * a, so 0 and 255 map to themselves and 64
// gives 127.
constexpr std::array<std::uint8_t, 256> makeSqrtTable()
{
    std::array<std::uint8_t, 256> t{};
    for (int a = 0; a < 256; ++a) {
        int r = 0;
        while ((r + 1) * (r + 1) <= 255 * a)
            ++r;
        t[a] = static_cast<std::uint8_t>(r);
    }
    return t;
}

// Whole pixels of a length in twips; a length that is not a number, negative or past the cache
// counts as none or as the cache's size, so a strange bound cannot size a buffer.
int pixelsOf(float twips)
{
    float const pixels = twips / 20.0f;
    if (!(pixels > 0.0f))
        return 0;
    return pixels >= FilterEngine::kCacheSize * 2 ? FilterEngine::kCacheSize * 2 : static_cast<int>(pixels);
}

int widthOf(Rect const& r)
{
    return pixelsOf(r.x_max - r.x_min);
}

int heightOf(Rect const& r)
{
    return pixelsOf(r.y_max - r.y_min);
}

std::uint8_t scaled(std::uint8_t v, float f)
{
    return static_cast<std::uint8_t>(std::min(255, static_cast<int>(static_cast<float>(v) * f)));
}

} // namespace

std::array<std::uint8_t, 256> const sqrt_table = makeSqrtTable();

FilterEngine::FilterEngine() : FilterTextureCache(kCacheSize, kCacheSize, 4, false) {}

FilterEngine::~FilterEngine()
{
    if (lockedPixels)
        unlock();
}

void createFilterEngine()
{
    // A second call keeps the engine there is, along with its cached images.
    if (FilterEngine::s_instance)
        return;
    FilterEngine::s_instance = new FilterEngine();
}

void closeFilterEngine()
{
    delete FilterEngine::s_instance;
    FilterEngine::s_instance = nullptr;
}

// Walks the display tree and lists a parent before its children. A filtered sprite does not end
// the walk, so filtered characters inside it get entries of their own.
void FilterEngine::collectFilteredCharacters(Character* c)
{
    if (!c || !c->getVisible())
        return;
    // A zero factor ends the walk here, so the children of such a character are not visited
    // either.
    if (c->getWorldCxForm().m[3][0] == 0.0f)
        return;
    Effect const* effect = c->getEffect();
    if (effect && effect->filters.size() > 0)
        characters.push_back(c);
    if (c->is(SpriteInstance::kClassId)) {
        DisplayList& list = static_cast<SpriteInstance*>(c)->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            collectFilteredCharacters(list.get(i));
    }
}

// Brings the cache up to date: drops dead entries, collects the filtered characters, finds them
// regions, then draws those that are dirty and copies their pixels into the texture. Entries are
// handled as copies, so a change lasts only once infos.set has stored it.
void FilterEngine::run(Root* root)
{
    if (!root)
        return;
    // Entries whose character has died are dropped before anything looks at them.
    array<Character*> dead;
    // Keys are gathered first and removed afterwards, because removal would disturb the iteration.
    // A key here points to a character that is gone and may only be compared, not followed.
    for (auto it = infos.begin(); it != infos.end(); ++it) {
        if (!it.value().character.get_ptr())
            dead.push_back(it.key());
    }
    for (int i = 0; i < dead.size(); ++i)
        infos.remove(dead[i]);

    characters.resize(0);
    collectFilteredCharacters(root->getRootMovie());
    if (characters.size() == 0)
        return;

    auto place = [this](Character* c, FilterCacheInfos& info) {
        key k;
        // Widened to 64 bits so that eight bytes are copied into the key whatever the size of a
        // pointer.
        std::uint64_t const address = reinterpret_cast<std::uintptr_t>(c);
        std::memcpy(k.bytes, &address, sizeof address);
        region* found = nullptr;
        // A character that still has a region keeps it, so drawing it again takes no new space.
        if (usedRegions.get(k, &found) && found) {
            info.region = found;
            return;
        }
        int w = widthOf(info.bound);
        int h = heightOf(info.bound);
        getRegionSizeRequirement(w, h);
        info.region = findAvailableRegion(w, h);
    };

    bool failed = false;
    for (int i = 0; i < characters.size(); ++i) {
        Character* c = characters[i];
        FilterCacheInfos info;
        if (infos.get(c, &info) && !info.dirty)
            continue;
        info.character = c;
        c->getBound(&info.bound);
        place(c, info);
        // A failure does not end the loop: the remaining characters still need their entries, as
        // the second attempt below goes through infos.
        if (!info.region)
            failed = true;
        infos.set(c, info);
    }

    if (failed) {
        // Emptying the texture takes the regions from clean entries too, so the placement is
        // repeated for what infos holds and not just for the characters collected now.
        reset();
        array<Character*> all;
        for (auto it = infos.begin(); it != infos.end(); ++it)
            all.push_back(it.key());
        for (int i = 0; i < all.size(); ++i) {
            FilterCacheInfos info;
            infos.get(all[i], &info);
            place(all[i], info);
            if (!info.region)
                logError("filter texture cache allocation failed\n");
            // The emptied texture no longer holds the image, so it is rendered again.
            info.dirty = true;
            infos.set(all[i], info);
        }
    }

    RenderHandler* handler = getRenderHandler();
    int const viewportHeight = root->getViewportHeight();
    array<Character*> order;
    for (auto it = infos.begin(); it != infos.end(); ++it) {
        // Entries without a region are left out; displayCached returns false for them. The list is
        // made first because the loop below writes to infos.
        if (it.value().region && it.value().dirty)
            order.push_back(it.key());
    }
    for (int i = 0; i < order.size(); ++i) {
        FilterCacheInfos info;
        infos.get(order[i], &info);
        // Holds the character for the whole step, so it cannot be destroyed while it is drawn and
        // restored.
        smart_ptr<Character> c(info.character.get_ptr());
        if (!c)
            continue;
        int const px = regionX(info.region);
        int const py = regionY(info.region);
        // Cut at the cache's edge, so that the rows copied below stay inside the texture.
        int const w = std::min(widthOf(info.bound), kCacheSize - px);
        int const h = std::min(heightOf(info.bound), kCacheSize - py);

        if (handler)
            handler->clearFrameBuffer();
        // Drawn with its own matrix only: no parent, no colour transform.
        Matrix const savedMatrix = c->getMatrix();
        CxForm const savedCxForm = c->getCxForm();
        // The reference keeps the parent alive while the character is detached from it.
        smart_ptr<Character> parent(c->getParent());
        c->setCxForm(CxForm::identity);
        c->setParent(nullptr);
        // The world values must be marked stale before they are updated, here after detaching and
        // again after restoring.
        c->markWorldStale();
        c->updateWorldMatrix();
        c->updateWorldCxForm();
        // Makes displayCached refuse this character, so that display draws its content rather than
        // asking for the image being made.
        current = c.get_ptr();
        if (handler) {
            handler->beginDisplay(Color(255, 255, 255, 255), px, py, w, h, info.bound.x_min, info.bound.x_max,
                                  info.bound.y_max, info.bound.y_min);
            c->display();
            handler->endDisplay();
        }
        c->setMatrix(savedMatrix);
        c->setCxForm(savedCxForm);
        c->setParent(parent.get_ptr());
        c->markWorldStale();
        c->updateWorldMatrix();
        c->updateWorldCxForm();
        current = nullptr;

        // The row is counted from the other end of the viewport: with a height of 600, h = 50 and
        // py = 10 the read starts at 540.
        readFrameBuffer(px, viewportHeight - h - py, w, h);
        if (std::uint8_t* pixels = bitmap ? bitmap->lock() : nullptr) {
            int const pitch = bitmap->getInternalWidth() * 4;
            // Copied row by row because the texture is wider than the region: the source rows are
            // packed, the target rows lie a full pitch apart.
            for (int row = 0; row < h; ++row)
                std::memcpy(pixels + static_cast<long>(py + row) * pitch + px * 4,
                            framePixels.data() + static_cast<long>(row) * w * 4, static_cast<std::size_t>(w) * 4);
            bitmap->unlock();
        }
        info.dirty = false;
        infos.set(order[i], info);
    }
}

// Fills framePixels with the rectangle, exchanges bytes 0 and 2 of each pixel and lifts partly
// transparent ones.
void FilterEngine::readFrameBuffer(int x, int y, int width, int height)
{
    int const bytes = std::max(0, width) * std::max(0, height) * 4;
    int const had = framePixels.size();
    framePixels.resize(bytes);
    // Only the part the buffer has grown by is zeroed; older bytes keep their last contents until
    // the handler writes over them.
    if (bytes > had)
        std::memset(framePixels.data() + had, 0, static_cast<std::size_t>(bytes - had));
    if (bytes == 0)
        return;
    if (RenderHandler* handler = getRenderHandler())
        handler->readFrameBuffer(x, y, width, height, framePixels.data());
    std::uint8_t* p = framePixels.data();
    for (int i = 0; i < bytes; i += 4) {
        std::uint8_t const b0 = p[i], b1 = p[i + 1], b2 = p[i + 2], a = p[i + 3];
        // Both ends need no scaling, and an alpha of 0 has to be kept from the division below, as
        // its table entry is 0.
        if (a == 0 || a == 255) {
            p[i] = b2;
            p[i + 2] = b0;
            continue;
        }
        // Raises alpha to about the square root of 255 * a and the colours by the same factor: 64
        // gives f = 255 / 127, and alpha becomes 128.
        float const f = 255.0f / static_cast<float>(sqrt_table[a]);
        p[i] = scaled(b2, f);
        p[i + 1] = scaled(b1, f);
        p[i + 2] = scaled(b0, f);
        p[i + 3] = scaled(a, f);
    }
}

// Draws the character from its cached image. False means there is no usable image: none was made,
// it is out of date, or it is being rendered at this moment.
bool FilterEngine::displayCached(Character* c)
{
    if (!c || c == current)
        return false;
    FilterCacheInfos info;
    if (!infos.get(c, &info) || !info.region || info.dirty)
        return false;
    RenderHandler* handler = getRenderHandler();
    if (!handler || !bitmap)
        return true;
    float const px = static_cast<float>(regionX(info.region));
    float const py = static_cast<float>(regionY(info.region));
    float const tw = static_cast<float>(bitmap->getInternalWidth());
    float const th = static_cast<float>(bitmap->getInternalHeight());
    float const w = info.bound.x_max - info.bound.x_min;
    float const h = info.bound.y_max - info.bound.y_min;
    Rect rect;
    rect.x_min = 0;
    rect.x_max = w;
    rect.y_min = 0;
    rect.y_max = h;
    Rect uv;
    uv.x_min = px / tw;
    // Bounds are in twips, texture positions in pixels: a region at 64 that is 1280 twips wide
    // covers 0.0625 to 0.125 of a texture 1024 pixels wide.
    uv.x_max = (px + w / 20.0f) / tw;
    uv.y_min = py / th;
    uv.y_max = (py + h / 20.0f) / th;
    // The image was rendered with the identity colour transform, so applying the world transform
    // to white here does not count it twice.
    handler->drawBitmap(c->getWorldMatrix(), bitmap.get_ptr(), rect, uv,
                        c->getWorldCxForm().transform(Color(255, 255, 255, 255)));
    return true;
}

} // namespace vecta
