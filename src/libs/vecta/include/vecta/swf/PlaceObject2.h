#pragma once
// The place record of PlaceObject, PlaceObject2 and PlaceObject3 (codes 4, 26, 70): add, move
// or replace a character at a depth, with the parts the tag carries, and the clip events of
// the placed clip. It also keeps the matrix and colour transform that were in force at its
// depth before it (in load order), so that seeking backwards can restore them without
// replaying the timeline.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/RefCounted.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/EventId.h"
#include "vecta/script/interpreter/ExecuteTag.h"

namespace vecta {

class MovieDefinitionSub;
class Player;
class Stream;
class String;
struct Effect;

// One clip event handler: the event and the actions it runs. The events of one clip-action
// record share its buffer.
struct swf_event {
    EventId event;
    smart_ptr<ActionBuffer> actions;
};

class PlaceObject2 : public ExecuteTag {
public:
    enum PlaceKind : std::uint8_t { kAdd = 0, kMove = 1, kReplace = 2 };

    ~PlaceObject2() override;

    // The record of the tag at the stream's position, or null for a code other than 4, 26, 70.
    static PlaceObject2* read(Player* player, Stream* in, int code, int swfVersion,
                              MovieDefinitionSub* target);

    void execute(Character* character) override { executeState(character); }
    void executeState(Character* character) override;
    void executeStateReverse(Character* character, int frame) override;
    int getDepthIdOfReplaceOrAddTag() const override;
    int getDepth() const override { return mDepth; }
    bool isPlaceTag() const override { return true; }

    PlaceKind getPlaceKind() const { return mKind; }
    int getCharacterId() const { return mCharacterId; }
    int getTagCode() const { return mTagCode; }
    int getClipDepth() const { return mClipDepth; }
    float getRatio() const { return mRatio / 65535.0f; }
    // Null when the tag does not carry the part.
    Matrix const* getMatrix() const { return mHasMatrix ? &mMatrix : nullptr; }
    CxForm const* getCxForm() const { return mHasCxForm ? &mCxForm : nullptr; }
    String const* getName() const { return mName; }
    Effect const* getEffect() const { return mEffect; }
    array<swf_event*> const& getEvents() const { return mEvents; }

private:
    void readClipActions(Player* player, Stream* in, int swfVersion);

    PlaceKind mKind = kAdd;
    std::uint16_t mRatio = 0;
    std::uint16_t mDepth = 0;
    std::uint16_t mCharacterId = 0;
    std::uint16_t mClipDepth = 0;
    std::uint16_t mTagCode = 0;
    bool mHasMatrix = false;
    bool mHasCxForm = false;
    bool mHasPreviousMatrix = false;
    bool mHasPreviousCxForm = false;
    Matrix mMatrix;
    CxForm mCxForm;
    Matrix mPreviousMatrix;
    CxForm mPreviousCxForm;
    String const* mName = nullptr; // permanent string of the player
    Effect* mEffect = nullptr;
    array<swf_event*> mEvents;
};

void place_object_2_loader(Stream* in, int code, MovieDefinitionSub* target);

} // namespace vecta
