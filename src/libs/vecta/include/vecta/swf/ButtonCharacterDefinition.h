#pragma once
// A SWF button from DefineButton (7) or DefineButton2 (34), with the sounds of
// DefineButtonSound (17): the records shown in the up, over and down states or forming the hit
// area, the actions with the transitions (and keys) that fire them, and four transition sounds
// (over-up to idle, idle to over-up, over-up to over-down, over-down to over-up).
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/RefCounted.h"
#include "vecta/render/Effect.h"
#include "vecta/swf/CharacterDef.h"
#include "vecta/swf/StartSoundTag.h"

namespace vecta {

class ActionBuffer;
class MovieDefinitionSub;
class SoundSample;
class Stream;

struct button_record {
    bool hasBlendMode = false;
    bool hasFilterList = false;
    bool hitTest = false;
    bool down = false;
    bool over = false;
    bool up = false;
    std::uint16_t characterId = 0;
    // Looked up by the first instance, then shared.
    CharacterDef* characterDef = nullptr;
    std::uint16_t depth = 0;
    Matrix matrix;
    CxForm cxform;
    Effect effect;
    std::uint8_t blendMode = 0;

    // False at the end marker.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
};

struct button_action {
    // Transition bits; key presses in bits 9 to 15.
    int conditions = 0;
    array<ActionBuffer*> actions; // owned

    void read(Stream* in, int tagType);
};

class button_character_definition : public CharacterDef {
public:
    using sound_info = SoundInfo;
    struct button_sound {
        std::uint16_t soundId = 0;
        SoundSample* sample = nullptr;
        sound_info info;
    };

    explicit button_character_definition(Player* player);
    ~button_character_definition() override;

    // The body of tag 7, 17 or 34 after the id, within the open tag.
    void read(Stream* in, int tagType, MovieDefinitionSub* movie);
    Character* createCharacterInstance(Character* parent, int id) override;

    bool mTrackAsMenu = false;
    array<button_record> mButtonRecords;
    array<button_action> mButtonActions;
    array<button_sound> mButtonSounds; // four entries, or none
};

void define_button_loader(Stream* in, int code, MovieDefinitionSub* target);
void button_sound_loader(Stream* in, int code, MovieDefinitionSub* target);

} // namespace vecta
