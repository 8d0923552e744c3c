/*
 * Answers width and height, in either letter case, from the movie's root at each read, or 0 when
 * there is no root. Other names are reported as not found.
 */
#include "vecta/script/builtins/ASStage.h"

#include "vecta/display/Root.h"
#include "vecta/script/Player.h"

namespace vecta {

ASStage::ASStage(Player* player) : ASObject(player)
{
    // getOwnMember does not hand out these stored values.
    setMember("width", ASValue(1));
    setMember("height", ASValue(1));
}

bool ASStage::getOwnMember(String const& name, ASValue* out)
{
    bool width = String::stricmp(name.c_str(), "width") == 0;
    if (!width && String::stricmp(name.c_str(), "height") != 0)
        return false;
    Player* player = getPlayer();
    Root* root = player ? player->getRoot() : nullptr;
    out->setInt(root ? (width ? root->getMovieWidth() : root->getMovieHeight()) : 0);
    return true;
}

} // namespace vecta
