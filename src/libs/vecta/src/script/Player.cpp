#include "vecta/script/Player.h"

#include "vecta/display/Character.h"
#include "vecta/script/PlayerContext.h"

namespace vecta {

Player::Player(PlayerContext* context) : mContext(context ? context : getDefaultContext())
{
    if (mContext)
        mContext->getPlayers().push_back(this);
}

Player::~Player()
{
    if (mContext) {
        array<Player*>& players = mContext->getPlayers();
        for (int i = 0; i < players.size(); ++i) {
            if (players[i] == this) {
                players.remove(i);
                break;
            }
        }
    }
    mMovies.clear();
    mConstStringIndex.clear();
    for (String* s : mConstStrings)
        destroy(s);
}

String const* Player::getConstString(char const* text)
{
    String key(text ? text : "");
    String* found = nullptr;
    if (mConstStringIndex.get(key, &found))
        return found;
    String* s = create<String>(key);
    s->setPermanent(true);
    mConstStrings.push_back(s);
    mConstStringIndex.add(key, s);
    return s;
}

Character* Player::createSpriteInstance(SpriteDefinition* definition, Character* root, Character* parent, int id)
{
    return mSpriteInstanceMaker ? mSpriteInstanceMaker(this, definition, root, parent, id) : nullptr;
}

RefCounted* Player::getCachedMovie(char const* url) const
{
    smart_ptr<RefCounted> movie;
    if (!mMovies.get(String(url), &movie))
        return nullptr;
    return movie.get_ptr();
}

void Player::cacheMovie(char const* url, RefCounted* movie)
{
    mMovies.set(String(url), smart_ptr<RefCounted>(movie));
}

} // namespace vecta
