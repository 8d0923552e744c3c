#include "vecta/front/ZirazuZI.h"

#include <cstring>
#include <string>
#include <vector>

#include "vecta/display/SpriteInstance.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieLibrary.h"

namespace vecta {

ZirazuZI::~ZirazuZI()
{
    unload();
}

bool ZirazuZI::load(char const* path, PlayerContext* context)
{
    mPath = path;
    smart_ptr<Player> player(create<Player>(context));
    player->setOwner(this);
    mRoot = nullptr;
    if (mPlayer)
        mPlayer->setOwner(nullptr);
    mPlayer = player;
    // The folder of the movie is where its relative imports are found.
    char const* slash = nullptr;
    for (char const* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            slash = p;
    }
    if (slash)
        mPlayer->setWorkdir(String(path, static_cast<int>(slash - path + 1)).c_str());
    smart_ptr<MovieDefImpl> movie = createMovie(mPlayer.get_ptr(), path);
    if (movie)
        mRoot = Root::create(mPlayer.get_ptr(), movie.get_ptr());
    mContext = mRoot ? mRoot->getRootMovie() : nullptr;
    return mRoot.get_ptr() != nullptr;
}

void ZirazuZI::unload()
{
    mRoot = nullptr;
    if (mPlayer)
        mPlayer->setOwner(nullptr);
    mPlayer = nullptr;
    mPath = "";
    mContext = static_cast<Character*>(nullptr);
}

void ZirazuZI::update(int ms, bool catchUp)
{
    smart_ptr<Root> keep(mRoot);
    if (keep)
        keep->advance(static_cast<float>(ms) / 1000.0f, catchUp);
}

void ZirazuZI::render()
{
    if (mRoot)
        mRoot->display();
}

void ZirazuZI::setViewport(int x, int y, int width, int height)
{
    if (mRoot)
        mRoot->setDisplayViewport(x, y, width, height);
}

void ZirazuZI::setBounds(int x, int y, int width, int height, Root::ScaleMode mode)
{
    if (mRoot)
        mRoot->setDisplayBounds(x, y, width, height, mode);
}

CharacterHandle ZirazuZI::getRootHandle() const
{
    return CharacterHandle(mRoot ? mRoot->getRootMovie() : nullptr);
}

Character* ZirazuZI::depthSearch(Character* start, char const* path)
{
    // Breadth first; each entry carries the part of the path still to match.
    struct Entry {
        Character* character;
        char const* rest;
    };
    std::vector<Entry> level{{start, path}};
    while (!level.empty()) {
        std::vector<Entry> next;
        for (Entry const& e : level) {
            char const* dot = std::strchr(e.rest, '.');
            std::size_t length = dot ? static_cast<std::size_t>(dot - e.rest) : std::strlen(e.rest);
            char const* childRest = e.rest;
            String const& name = e.character->getName();
            if (static_cast<std::size_t>(name.length()) == length && std::memcmp(name.c_str(), e.rest, length) == 0) {
                if (!dot)
                    return e.character;
                childRest = dot + 1;
            }
            if (auto* clip = castTo<SpriteInstance>(e.character)) {
                DisplayList& list = clip->getDisplayList();
                for (int i = 0; i < list.size(); ++i)
                    next.push_back({list.get(i), childRest});
            }
        }
        level.swap(next);
    }
    return nullptr;
}

namespace {

// A slash target path ("/a/b") from the root clip, child by child (names without regard to
// case), as the script engine resolves targets.
Character* resolveTargetPath(Character* rootClip, char const* path)
{
    if (!rootClip || path[0] != '/')
        return nullptr;
    Character* c = rootClip;
    char const* p = path + 1;
    while (*p && c) {
        char const* slash = std::strchr(p, '/');
        int length = slash ? static_cast<int>(slash - p) : static_cast<int>(std::strlen(p));
        auto* clip = castTo<SpriteInstance>(c);
        c = clip ? clip->getDisplayList().get_character_by_name_i(StringI(p, length)) : nullptr;
        p += length + (slash ? 1 : 0);
    }
    return c;
}

} // namespace

Character* ZirazuZI::findTarget(char const* path, Character* start)
{
    if (!path || !*path)
        return nullptr;
    Character* rootClip = mRoot ? mRoot->getRootMovie() : nullptr;
    if (Character* found = resolveTargetPath(rootClip, path))
        return found;
    if (start) {
        if (Character* found = depthSearch(start, path))
            return found;
    }
    return rootClip ? depthSearch(rootClip, path) : nullptr;
}

CharacterHandle ZirazuZI::find(char const* path, CharacterHandle const& start)
{
    return CharacterHandle(findTarget(path, start.getCharacter()));
}

void ZirazuZI::collectCharacters(array<CharacterHandle>& out, Character* c, char const* pattern, int flags)
{
    auto* clip = castTo<SpriteInstance>(c);
    if ((flags & kVisibleOnly) && !c->getVisible())
        return;
    if ((flags & kEnabledOnly) && clip && !clip->getEnabledFlag())
        return;
    if ((flags & kSpritesOnly) && !clip)
        return;
    char const* name = c->getName().c_str();
    bool matches = !pattern || ((flags & kExactName) ? std::strcmp(name, pattern) == 0 : std::strstr(name, pattern) != nullptr);
    if ((flags & kNamedOnly) && !*name)
        matches = false;
    if (matches)
        out.push_back(CharacterHandle(c));
    if (clip) {
        DisplayList& list = clip->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            collectCharacters(out, list.get(i), pattern, flags);
    }
}

int ZirazuZI::findCharacters(array<CharacterHandle>& out, CharacterHandle const& start, char const* pattern, int flags)
{
    out.clear();
    if (Character* c = start.getCharacter())
        collectCharacters(out, c, pattern, flags);
    return out.size();
}

} // namespace vecta
