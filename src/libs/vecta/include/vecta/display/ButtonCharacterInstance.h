#pragma once
// A placed button: shows the records of its current mouse state (up, down, over), answers hit
// tests with its hit-area records whatever the state, and runs the actions whose transition or
// key matches an incoming event on its parent clip.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/display/Character.h"
#include "vecta/swf/ButtonCharacterDefinition.h"

namespace vecta {

class button_character_instance : public Character {
public:
    enum MouseState { kUp = 0, kDown = 1, kOver = 2 };

    button_character_instance(button_character_definition* definition, Player* player, Character* parent, int id);
    ~button_character_instance() override;

    // Mouse events (1 to 7) change the state and run the matching actions; key presses run
    // the actions of their key. True when an action ran.
    bool handleEvent(EventId const& id);
    void onEvent(EventId const& id) override { handleEvent(id); }

    int getButtonMouseState() const { return mMouseState; }
    Character* getRecordCharacter(int index) const { return mRecordCharacters[index].get_ptr(); }
    bool isActive(button_record const& r) const;

    void advance(float delta) override;
    void display() override;
    void executeFrameTags(int frame, bool stateOnly) override;
    void getBound(Rect* r) override;
    Character* getTopmostMouseEntity(float x, float y) override;
    bool hitTest(float x, float y) override { return getTopmostMouseEntity(x, y) != nullptr; }
    CharacterDef* getCharacterDef() const override { return mDefinition.get_ptr(); }
    bool hasKeypressEvent() const override;
    bool canHandleMouseEvent() const override { return true; }

private:
    smart_ptr<button_character_definition> mDefinition;
    array<smart_ptr<Character>> mRecordCharacters;
    int mMouseState = kUp;
};

} // namespace vecta
