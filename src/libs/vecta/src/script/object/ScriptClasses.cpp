/*
 * Puts the constructors of the built-in script classes on the global object. Classes with a
 * registerClass of their own install themselves; the others have only a constructor callback,
 * which is wrapped and stored under its script name.
 */
#include "vecta/script/object/ScriptClasses.h"

#include "vecta/display/SpriteInstance.h"
#include "vecta/script/builtins/ASColor.h"
#include "vecta/script/net/ASMovieClipLoader.h"
#include "vecta/script/net/ASNetConnection.h"
#include "vecta/script/net/ASNetStream.h"
#include "vecta/script/builtins/ASSelection.h"
#include "vecta/script/builtins/ASSound.h"
#include "vecta/script/clip/ASSprite.h"
#include "vecta/script/clip/ASTextField.h"
#include "vecta/script/clip/ASTextFormat.h"
#include "vecta/text/EditTextCharacter.h"

namespace vecta {

namespace {

// Wraps the callback in a new function object; the cast to ASObject* picks the object form of
// ASValue for it.
void publish(ASObject* where, char const* name, ASCppFunction::Callback ctor)
{
    where->builtinMember(name, ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, ctor))));
}

} // namespace

void installScriptClasses(Player* player, ASObject* global)
{
    ASSprite::registerClass(global);
    ASTextField::registerClass(global);
    publish(global, "TextFormat", ASTextFormat::ctor);
    ASSelection::registerClass(player, global);
    publish(global, "MovieClipLoader", ASMovieClipLoader::ctor);
    ASColor::registerClass(global);
    publish(global, "Sound", ASSound::ctor);
    publish(global, "NetConnection", ASNetConnection::ctor);
    publish(global, "NetStream", ASNetStream::ctor);
}

} // namespace vecta
