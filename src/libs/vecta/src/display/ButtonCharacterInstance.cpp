/*
 * Runs a button on the stage: it builds one child character per record of the definition and shows
 * those whose record belongs to the current mouse state. Events enter through handleEvent, which
 * changes that state, plays or stops the matching sound and then has the parent run the matching
 * actions. advance, display and getBound read the state through isActive, while mouse hits are
 * tested against the definition's hit records instead. Record i of the definition and entry i of
 * mRecordCharacters belong together throughout.
 */
#include "vecta/display/ButtonCharacterInstance.h"

#include <limits>

#include "vecta/core/Rect.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/SoundSample.h"

namespace vecta {
namespace {

// Key codes of the key-press condition indices 1 to 18; 0 never matches.
constexpr int kKeyOfIndex[19] = {0, 37, 39, 36, 35, 45, 46, 0, 8, 0, 0, 0, 0, 13, 38, 40, 34, 33, 9};

// The key index sits in bits 9 to 15. An index of 32 or more is the key code itself, 1 to 18 go
// through the table, and 19 to 31 give 0. So 0x0200 gives index 1 and key 37, and 0x8200 gives
// index 65 and key 65.
int keyOfCondition(int conditions)
{
    int index = (conditions >> 9) & 0x7F;
    if (index > 31)
        return index;
    return index < 19 ? kKeyOfIndex[index] : 0;
}

// The condition bit of a mouse event (0 for none).
int conditionBit(int code)
{
    switch (code) {
    case EventId::kPress: return 0x04;
    case EventId::kRelease: return 0x08;
    case EventId::kReleaseOutside: return 0x40;
    case EventId::kRollOver: return 0x01;
    case EventId::kRollOut: return 0x02;
    case EventId::kDragOver: return 0x20;
    case EventId::kDragOut: return 0x10;
    default: return 0;
    }
}

// The sound entry of a mouse event, or -1.
int soundEntry(int code)
{
    switch (code) {
    case EventId::kPress: return 2;
    case EventId::kRelease: return 3;
    case EventId::kRollOver: return 1;
    case EventId::kRollOut: return 0;
    default: return -1;
    }
}

} // namespace

button_character_instance::button_character_instance(button_character_definition* definition, Player* player,
                                                     Character* parent, int id)
    : Character(player, parent, id), mDefinition(definition)
{
    // Sized to the records up front so that both arrays share one index; a skipped record leaves a
    // null entry, which the loops below test for.
    mRecordCharacters.resize(definition->mButtonRecords.size());
    MovieDefinitionSub* movie = parent ? castTo<MovieDefinitionSub>(parent->getMovieDefinition()) : nullptr;
    for (int i = 0; i < definition->mButtonRecords.size(); ++i) {
        // Taken by reference: a character found here is stored in the definition, where
        // getTopmostMouseEntity needs it for hit records.
        button_record& r = definition->mButtonRecords[i];
        if (!r.characterDef && movie)
            r.characterDef = movie->getCharacterDef(r.characterId);
        // A record whose character is not in the dictionary shows nothing.
        if (!r.characterDef)
            continue;
        // Ends the loop instead of skipping one record, since the limits concern this button's
        // depth and the player's total, not the record.
        if (!mayMakeChild("button", r.characterId))
            break;
        smart_ptr<Character> ch(r.characterDef->createCharacterInstance(this, id));
        if (!ch)
            continue;
        ch->setMatrix(r.matrix);
        ch->setCxForm(r.cxform);
        mRecordCharacters[i] = ch;
    }
}

button_character_instance::~button_character_instance() = default;

// A record may carry several state flags, and then the same child instance serves each of those
// states.
bool button_character_instance::isActive(button_record const& r) const
{
    return (mMouseState == kUp && r.up) || (mMouseState == kDown && r.down) || (mMouseState == kOver && r.over);
}

bool button_character_instance::handleEvent(EventId const& id)
{
    // Actions run by the parent may remove this button, so a reference is held until the function
    // returns.
    smart_ptr<Character> keep(this);
    Character* parent = getParent();
    if (!parent || !mDefinition)
        return false;
    bool ran = false;
    // Key presses are finished here and leave the mouse state and sounds alone. Several actions
    // may answer the same key.
    if (id.code == EventId::kKeyPress) {
        for (button_action& a : mDefinition->mButtonActions) {
            int key = keyOfCondition(a.conditions);
            if (key != 0 && key == id.keyCode) {
                parent->doActions(a.actions);
                ran = true;
            }
        }
        return ran;
    }
    // From here on the code lies strictly between kInvalid and kKeyPress.
    if (id.code > EventId::kKeyPress || id.code <= EventId::kInvalid)
        return false;
    switch (id.code) {
    case EventId::kRelease:
    case EventId::kRollOver:
    case EventId::kDragOut:
        mMouseState = kOver;
        break;
    case EventId::kReleaseOutside:
    case EventId::kRollOut:
        mMouseState = kUp;
        break;
    // Press and drag-over arrive here, as does any other code in the range without a case of its
    // own.
    default:
        mMouseState = kDown;
        break;
    }
    int entry = soundEntry(id.code);
    SoundHandler* sound = getSoundHandler();
    // soundEntry gives 0 to 3, so the array is indexed only when it holds exactly four sounds.
    if (sound && entry >= 0 && mDefinition->mButtonSounds.size() == 4) {
        auto const& s = mDefinition->mButtonSounds[entry];
        if (s.soundId != 0 && s.sample) {
            if (s.info.syncStop)
                sound->stopSound(s.sample->getSoundId());
            else
                sound->playSound(s.sample->getSoundId(), s.info.loopCount);
        }
    }
    // An event without a condition bit gives 0, which matches no action. The new state and the
    // sound are already in place when the actions run.
    int bit = conditionBit(id.code);
    for (button_action& a : mDefinition->mButtonActions) {
        if (a.conditions & bit) {
            parent->doActions(a.actions);
            ran = true;
        }
    }
    return ran;
}

// Children of inactive records are not advanced, so they stand still until their state returns.
void button_character_instance::advance(float delta)
{
    doMouseDrag();
    for (int i = 0; i < mRecordCharacters.size(); ++i) {
        Character* ch = mRecordCharacters[i].get_ptr();
        if (ch && isActive(mDefinition->mButtonRecords[i]))
            ch->advance(delta);
    }
}

void button_character_instance::display()
{
    if (!getVisible())
        return;
    for (int i = 0; i < mRecordCharacters.size(); ++i) {
        Character* ch = mRecordCharacters[i].get_ptr();
        if (ch && isActive(mDefinition->mButtonRecords[i]))
            ch->display();
    }
    doDisplayCallback();
}

void button_character_instance::executeFrameTags(int frame, bool stateOnly)
{
    // Frame tags of the children may drop this button, so it is kept alive for the loop.
    smart_ptr<Character> keep(this);
    for (auto& ch : mRecordCharacters) {
        if (ch)
            ch->executeFrameTags(frame, stateOnly);
    }
}

// Starts from an inverted rectangle so that the first active child sets all four sides. With no
// active child, the inverted rectangle is what the caller receives.
void button_character_instance::getBound(Rect* out)
{
    constexpr float big = std::numeric_limits<float>::max();
    Rect result;
    result.x_min = big;
    result.x_max = -big;
    result.y_min = big;
    result.y_max = -big;
    for (int i = 0; i < mRecordCharacters.size(); ++i) {
        Character* ch = mRecordCharacters[i].get_ptr();
        if (!ch || !isActive(mDefinition->mButtonRecords[i]))
            continue;
        Rect r{};
        ch->getBound(&r);
        // The child's bounds already include its own matrix; this step carries them from button
        // space to the parent's space.
        getMatrix().transform(&r);
        result.expandToInclude(r);
    }
    *out = result;
}

// Takes the point from parent space to button space, then through each hit record's inverse matrix
// to the shape's own space. It tests definitions, not instances, so the hit area stays the same in
// all mouse states.
Character* button_character_instance::getTopmostMouseEntity(float x, float y)
{
    if (!getVisible())
        return nullptr;
    Point local = parentToLocal(x, y);
    for (button_record const& r : mDefinition->mButtonRecords) {
        if (!r.hitTest || !r.characterDef)
            continue;
        Matrix recordInverse;
        recordInverse.setInverse(r.matrix);
        Point p = recordInverse.transform(local);
        if (r.characterDef->pointTestLocal(p.x, p.y))
            return this;
    }
    return nullptr;
}

// The mask covers bits 9 to 15, the same bits that keyOfCondition reads as the key index.
bool button_character_instance::hasKeypressEvent() const
{
    for (button_action const& a : const_cast<button_character_definition*>(mDefinition.get_ptr())->mButtonActions) {
        if (a.conditions & 0xFE00)
            return true;
    }
    return false;
}

} // namespace vecta
