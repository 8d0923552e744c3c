/*
 * Connects a character to the script class found for it. instanciateRegisteredClass() gets the
 * constructor from instanciateClass(), stores it, prepares the character and then runs the
 * constructor on it.
 */
#include "vecta/swf/CharacterDef.h"

#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/Player.h"

namespace vecta {

CharacterDef::CharacterDef(Player* player) : mPlayer(player) {}

void CharacterDef::setRegisteredClassConstructor(ASObject* constructor)
{
    mRegisteredClass = constructor;
}

bool CharacterDef::instanciateRegisteredClass(Character* character)
{
    // A null character or a missing class ends here with false, before the character or the stored
    // class is changed.
    smart_ptr<ASObject> constructor(character ? instanciateClass(character) : nullptr);
    if (!constructor)
        return false;
    // Holds a reference while the constructor runs, since script code may release others.
    smart_ptr<Character> keep(character);
    setRegisteredClassConstructor(constructor.get_ptr());
    // The this reference and the prototype must be in place before the call below, because the
    // constructor body may already use them.
    character->setThisReference(character);
    character->createProto(ASValue(constructor.get_ptr()));
    if (Player* player = character->getPlayer()) {
        ASEnvironment env(player);
        call_method(ASValue(constructor.get_ptr()), &env, ASValue(static_cast<ASObject*>(character)), 0,
                    env.getStackSize() - 1, "???");
    }
    return true;
}

void CharacterDef::setPlayer(Player* player)
{
    mPlayer = player;
}

} // namespace vecta
