/*
 * Reads the SWF button tags 7, 34 and 17 and creates display instances from the result.
 * define_button_loader() builds a definition, lets read() fill its records and actions, and then
 * registers it with the movie under its id. button_sound_loader() later finds that same definition
 * by id and sends its tag through read() again, which adds sounds only for tag 17. So the button
 * has to be registered before its sound tag arrives.
 */
#include "vecta/swf/ButtonCharacterDefinition.h"

#include "vecta/core/Log.h"
#include "vecta/display/ButtonCharacterInstance.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {
namespace {

// Moves to an offset read from the tag; false (and a message) when it points outside the
// rest of the tag, so that a damaged offset never reads another tag's bytes or loops.
bool seekInsideTag(Stream* in, int target, char const* what)
{
    // The current position is accepted but the tag end is not: at position 120 in a tag ending at
    // 200, targets 120 to 199 pass.
    if (target < in->getPosition() || target >= in->getTagEndPosition()) {
        logError("button: %s offset points outside the tag\n", what);
        return false;
    }
    in->setPosition(target);
    return true;
}

} // namespace

// Returns false on a zero flags byte, which closes the record list; only that one byte has been
// consumed then, so the caller continues right behind the list.
bool button_record::read(Stream* in, int tagType, MovieDefinitionSub*)
{
    int flags = in->readU8();
    if (flags == 0)
        return false;
    hasBlendMode = (flags & 0x20) != 0;
    hasFilterList = (flags & 0x10) != 0;
    hitTest = (flags & 0x08) != 0;
    down = (flags & 0x04) != 0;
    over = (flags & 0x02) != 0;
    up = (flags & 0x01) != 0;
    characterId = in->readU16();
    characterDef = nullptr;
    depth = in->readU16();
    matrix.read(in);
    // A tag 7 record ends after the matrix. Tag 34 adds the colour transform, then the filters,
    // then the blend mode, the last two only if flagged. Reading them in another order would
    // misalign each record that follows.
    if (tagType == 34) {
        cxform.read_rgba(in);
        if (hasFilterList)
            readFilterList(in, &effect);
        if (hasBlendMode)
            blendMode = in->readU8();
    }
    return true;
}

void button_action::read(Stream* in, int tagType)
{
    // Tag 7 stores no condition field, so a fixed value is used and no bytes are consumed.
    conditions = tagType == 7 ? 8 : in->readU16();
    auto* buffer = create<ActionBuffer>();
    // This reference is paired with the dropRef() in the destructor of
    // button_character_definition.
    buffer->addRef();
    buffer->read(in);
    actions.push_back(buffer);
}

button_character_definition::button_character_definition(Player* player) : CharacterDef(player) {}

button_character_definition::~button_character_definition()
{
    for (button_action& a : mButtonActions) {
        for (ActionBuffer* b : a.actions)
            b->dropRef();
    }
}

void button_character_definition::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    if (tagType == 7) {
        while (tagHasMore(in)) {
            button_record r;
            if (!r.read(in, tagType, movie))
                break;
            mButtonRecords.push_back(r);
        }
        mButtonActions.resize(mButtonActions.size() + 1);
        mButtonActions.back().read(in, 7);
        return;
    }
    if (tagType == 34) {
        mTrackAsMenu = in->readU8() != 0;
        // The offset is relative to its own two bytes, hence the 2 subtracted from afterOffset
        // below. With the field at 100, afterOffset is 102, and an offset of 30 leads to 130.
        int actionOffset = in->readU16();
        int afterOffset = in->getPosition();
        while (tagHasMore(in)) {
            button_record r;
            if (!r.read(in, tagType, movie))
                break;
            mButtonRecords.push_back(r);
        }
        // Zero means the button has no action blocks; the records read so far stay.
        if (actionOffset == 0)
            return;
        // Offsets count from the start of their own field.
        if (!seekInsideTag(in, afterOffset - 2 + actionOffset, "action"))
            return;
        while (tagHasMore(in)) {
            int size = in->readU16();
            int afterSize = in->getPosition();
            mButtonActions.resize(mButtonActions.size() + 1);
            mButtonActions.back().read(in, 34);
            // A zero size marks the last action block, so there is no further one to seek to.
            if (size == 0 || !tagHasMore(in))
                break;
            // The size leads from its own field to the next one: a field at 200 with size 50
            // continues at 250. A target behind the current position is refused, so the loop moves
            // only forward.
            if (!seekInsideTag(in, afterSize - 2 + size, "next action"))
                break;
        }
        return;
    }
    if (tagType == 17) {
        // A sound tag replaces earlier sounds completely. There are four slots even if the tag
        // ends early.
        mButtonSounds.clear();
        mButtonSounds.resize(4);
        for (int i = 0; i < 4 && tagHasMore(in); ++i) {
            button_sound& s = mButtonSounds[i];
            s.soundId = in->readU16();
            // An empty slot consists of the id alone. Reading sound info here would eat the id of
            // the next slot.
            if (s.soundId == 0)
                continue;
            // The sample is looked up now, so the sound has to be in the movie before this tag is
            // read.
            s.sample = movie->getSoundSample(s.soundId);
            s.info.read(in);
        }
    }
}

Character* button_character_definition::createCharacterInstance(Character* parent, int id)
{
    return create<button_character_instance>(this, getPlayer(), parent, id);
}

void define_button_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    // The smart pointer holds the definition while it is being read; addCharacter() then passes it
    // to the movie.
    smart_ptr<button_character_definition> button(create<button_character_definition>(target->getPlayer()));
    button->setId(id);
    button->read(in, code, target);
    // read() reports no result, so a button whose data broke off early is still registered with
    // what was read.
    target->addCharacter(id, button.get_ptr());
}

void button_sound_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    // Only a button defined earlier takes sounds; any other id skips the tag.
    if (auto* button = dynamic_cast<button_character_definition*>(target->getCharacterDef(id)))
        button->read(in, code, target);
}

} // namespace vecta
