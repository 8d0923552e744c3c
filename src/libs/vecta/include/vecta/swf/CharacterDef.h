#pragma once
// The base of every dictionary entry: shapes, texts, fonts, bitmaps, sprites, sounds, video
// streams and the movies themselves. Definitions are shared and reference counted; the player
// that loaded one is held weakly and answers null once it has gone. Class ids tell the kinds
// apart (castTo in display/Character.h).
#include "vecta/core/RefCounted.h"

namespace vecta {

class ASObject;
class Character;
class Player;
class Stream;
struct Rect;

class CharacterDef : public RefCounted {
public:
    static constexpr int kClassId = 10;

    explicit CharacterDef(Player* player = nullptr);

    virtual bool is(int classId) const { return classId == kClassId; }
    virtual void display(Character*) {}
    virtual bool pointTestLocal(float, float) { return false; }
    // Leaves the rectangle as it was when the definition has no extent.
    virtual void getBound(Rect*) {}
    // A generic display instance (display/GenericCharacter.cpp).
    virtual Character* createCharacterInstance(Character* parent, int id);
    // CSMTextSettings reach every kind; text definitions read them, others ignore them.
    virtual void csmTextSetting(Stream*, int) {}

    Player* getPlayer() const { return mPlayer.get_ptr(); }
    void setPlayer(Player* player);
    int getId() const { return mId; }
    void setId(int id) { mId = id; }

    // The script class bound to this symbol (registerClass); instances constructed later take
    // its prototype. Held weakly: the script keeps its classes, and a definition is no root of
    // the collector.
    void setRegisteredClassConstructor(ASObject* constructor);
    ASObject* getRegisteredClassConstructor() const { return mRegisteredClass.get_ptr(); }

    // The ActionScript 3 class constructor bound to the character, after copying the class's
    // instance traits onto it; null when no class is bound.
    virtual ASObject* instanciateClass(Character*) const { return nullptr; }
    // Binds the character to its ActionScript 3 class: takes the class's prototype and runs
    // its constructor with the character as this. False when no class is bound.
    bool instanciateRegisteredClass(Character* character);

private:
    int mId = -1;
    weak_ptr<ASObject> mRegisteredClass;
    weak_ptr<Player> mPlayer;
};

} // namespace vecta
