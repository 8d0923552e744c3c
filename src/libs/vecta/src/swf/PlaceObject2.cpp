/*
 * Turns a place tag (codes 4, 26 and 70) into a record that adds, moves or replaces a display
 * object at a depth, forwards or backwards in time. read parses the tag and picks the kind; it
 * also saves the matrix and color transform last seen at that depth in the target, which lets a
 * move be undone later. The loader then gives the record to the target's current frame. Since
 * those saved parts come from the records read before, tags have to be read in stream order.
 */
#include "vecta/swf/PlaceObject2.h"

#include "vecta/core/Log.h"
#include "vecta/core/String.h"
#include "vecta/display/Character.h"
#include "vecta/render/Effect.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {
namespace {

// The event of each clip-event flag bit, lowest bit first.
constexpr int kEventOfBit[19] = {
    EventId::kLoad,       EventId::kEnterFrame, EventId::kUnload,    EventId::kMouseMove,
    EventId::kMouseDown,  EventId::kMouseUp,    EventId::kKeyDown,   EventId::kKeyUp,
    EventId::kData,       EventId::kInitialize, EventId::kPress,     EventId::kRelease,
    EventId::kReleaseOutside, EventId::kRollOver, EventId::kRollOut, EventId::kDragOver,
    EventId::kDragOut,    EventId::kKeyPress,   EventId::kConstruct,
};
// Bit 17, the kKeyPress entry of kEventOfBit; a record with it carries one extra key code byte.
constexpr std::uint32_t kKeyPressFlag = 0x20000;

String const s_empty_name;

// The previous part at the depth, then this record's part becomes the depth's last.
template <class T>
void trackDepth(hash<int, T>& table, int depth, bool present, T const& part, bool* hadPrevious, T* previous)
{
    *hadPrevious = table.get(depth, previous);
    // A record without the part leaves the table alone, so the depth's last known value lives on
    // for later records.
    if (present)
        table.set(depth, part);
}

} // namespace

PlaceObject2::~PlaceObject2()
{
    destroy(mEffect);
    for (swf_event* e : mEvents)
        destroy(e);
    // The name was created by read and belongs to this record.
    destroy(const_cast<String*>(mName));
}

PlaceObject2* PlaceObject2::read(Player* player, Stream* in, int code, int swfVersion,
                                 MovieDefinitionSub* target)
{
    if (code != 4 && code != 26 && code != 70)
        return nullptr;
    auto* p = create<PlaceObject2>();
    p->mTagCode = static_cast<std::uint16_t>(code);
    // The oldest form has no flags: id, depth and matrix are fixed fields, and the kind is an add.
    if (code == 4) {
        p->mCharacterId = in->readU16();
        p->mDepth = in->readU16();
        p->mMatrix.read(in);
        p->mHasMatrix = true;
        p->mHasCxForm = true;
        // The color transform is optional here. When the tag ends after the matrix, mCxForm keeps
        // its initial value and still counts as present.
        if (in->getPosition() < in->getTagEndPosition())
            p->mCxForm.read_rgb(in);
        p->mKind = kAdd;
    } else {
        in->align();
        // Flags come highest bit first. The byte 0x06 sets hasMatrix and hasCharacter, an add;
        // 0x07 also sets move, a replace; 0x05 has a matrix and move but no character, a move.
        bool hasClipActions = in->readBool();
        bool hasClipDepth = in->readBool();
        bool hasName = in->readBool();
        bool hasRatio = in->readBool();
        bool hasCxForm = in->readBool();
        bool hasMatrix = in->readBool();
        bool hasCharacter = in->readBool();
        bool move = in->readBool();
        bool hasBlendMode = false;
        bool hasFilterList = false;
        if (code == 70) {
            // Reserved bits, then image, class name and cache-as-bitmap, none acted on.
            in->readUInt(6);
            hasBlendMode = in->readBool();
            hasFilterList = in->readBool();
        }
        // From here the fields follow in the fixed order of the format. Each is there only if its
        // flag is set, so moving one of these reads would shift what comes after it.
        p->mDepth = in->readU16();
        if (hasCharacter)
            p->mCharacterId = in->readU16();
        if (hasMatrix) {
            p->mMatrix.read(in);
            p->mHasMatrix = true;
        }
        if (hasCxForm) {
            p->mCxForm.read_rgba(in);
            p->mHasCxForm = true;
        }
        if (hasRatio)
            p->mRatio = in->readU16();
        if (hasName) {
            String name;
            in->readString(&name);
            p->mName = create<String>(name);
        }
        if (hasClipDepth)
            p->mClipDepth = in->readU16();
        // One Effect holds both parts; the filter list precedes the blend mode byte in the tag.
        if (hasFilterList || hasBlendMode) {
            p->mEffect = create<Effect>();
            if (hasFilterList)
                readFilterList(in, p->mEffect);
            if (hasBlendMode)
                p->mEffect->blendMode = in->readU8();
        }
        if (hasClipActions)
            p->readClipActions(player, in, swfVersion);
        p->mKind = move ? (hasCharacter ? kReplace : kMove) : kAdd;
    }
    // Done after parsing, when it is known which parts the record has. The previous values are
    // fetched before this record's own replace them.
    trackDepth(target->mLastMatrixByDepth, p->mDepth, p->mHasMatrix, p->mMatrix,
               &p->mHasPreviousMatrix, &p->mPreviousMatrix);
    trackDepth(target->mLastCxFormByDepth, p->mDepth, p->mHasCxForm, p->mCxForm,
               &p->mHasPreviousCxForm, &p->mPreviousCxForm);
    return p;
}

// Reads the clip's event handlers into mEvents. Flag fields are 16 bits wide before version 6 and
// 32 bits from it on, so a wrong swfVersion puts the reads after them out of step.
void PlaceObject2::readClipActions(Player*, Stream* in, int swfVersion)
{
    // A reserved field, then the flags of all handlers combined; both are skipped, as each handler
    // record has its own flags.
    in->readU16();
    if (swfVersion < 6)
        in->readU16();
    else
        in->readU32();
    while (tagHasMore(in)) {
        in->align();
        int start = in->getPosition();
        std::uint32_t flags = swfVersion < 6 ? in->readU16() : in->readU32();
        // A zero flags field ends the list.
        if (flags == 0)
            break;
        std::uint32_t length = in->readU32();
        int keyCode = 0;
        if (flags & kKeyPressFlag) {
            keyCode = in->readU8();
            // The stored length counts the key code byte, but the action buffer does not: a length
            // of 11 leaves 10 bytes of actions to compare below.
            --length;
        }
        smart_ptr<ActionBuffer> actions(create<ActionBuffer>());
        actions->read(in);
        actions->setActionOffset(start);
        // On a mismatch the start of the next record is unknown, so parsing stops. Handlers read
        // before this one are kept.
        if (length != static_cast<std::uint32_t>(actions->getLength())) {
            logError("swf_event::read(), event_length = %d, but read %d\n", static_cast<int>(length),
                     actions->getLength());
            break;
        }
        if (flags > 0x80000)
            logError("swf_event::read() -- unknown event type received, flags = 0x%x\n", flags);
        // One handler may serve several events. Flags 0xC00 have bits 10 and 11 set, which gives a
        // kPress and a kRelease event sharing one action buffer.
        for (int bit = 0; bit < 19; ++bit) {
            if ((flags & (1u << bit)) == 0)
                continue;
            auto* e = create<swf_event>();
            e->event.code = kEventOfBit[bit];
            e->event.keyCode = bit == 17 ? keyCode : 0;
            e->actions = actions;
            mEvents.push_back(e);
        }
    }
}

// Applies the record to the character during forward play. A part the record lacks is left to
// getCxForm and getMatrix.
void PlaceObject2::executeState(Character* character)
{
    float ratio = getRatio();
    switch (mKind) {
    case kMove:
        character->moveDisplayObject(mDepth, getCxForm(), getMatrix(), mEffect, ratio, mClipDepth);
        break;
    case kAdd:
        character->addDisplayObject(mCharacterId, mName ? mName : &s_empty_name, mEvents, mDepth,
                                    mTagCode != 4, getCxForm(), getMatrix(), mEffect, ratio, mClipDepth);
        break;
    case kReplace:
        character->replaceDisplayObject(mCharacterId, mName ? mName->c_str() : "", mDepth, getCxForm(),
                                        getMatrix(), mEffect, ratio, mClipDepth);
        break;
    }
}

// Undoes the record when the timeline steps back. A move returns to the values saved by read, or
// to identity if the depth had none; an add is removed; a replace runs the earlier add or replace
// record for the depth again.
void PlaceObject2::executeStateReverse(Character* character, int frame)
{
    switch (mKind) {
    case kMove:
        character->moveDisplayObject(mDepth, mHasPreviousCxForm ? &mPreviousCxForm : &CxForm::identity,
                                     mHasPreviousMatrix ? &mPreviousMatrix : &Matrix::identity, mEffect,
                                     getRatio(), mClipDepth);
        break;
    case kAdd:
        // Tag 4 can name the character to remove; records of the other codes pass -1 and go by
        // depth.
        character->removeDisplayObject(mDepth, mTagCode == 4 ? mCharacterId : -1);
        break;
    case kReplace:
        if (ExecuteTag* previous = character->findPreviousReplaceOrAddTag(frame, mDepth, -1))
            previous->executeState(character);
        else
            logError("reverse REPLACE can't find previous replace or add tag(%d, %d)\n", frame, mDepth);
        break;
    }
}

// Packs depth and character into one key for add and replace records, or gives -1 for a move. Tag
// 4 at depth 3 with character 7 gives 0x00030007; the other codes put 0xFFFF in the low half, so
// depth 3 gives 0x0003FFFF.
int PlaceObject2::getDepthIdOfReplaceOrAddTag() const
{
    if (mKind == kMove)
        return -1;
    std::uint32_t id = mTagCode == 4 ? mCharacterId : 0xFFFFu;
    return static_cast<int>(static_cast<std::uint32_t>(mDepth) << 16 | id);
}

void place_object_2_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    PlaceObject2* p = PlaceObject2::read(target->getPlayer(), in, code, target->getVersion(), target);
    // read gives null for a code it does not know, and then nothing is added.
    if (p)
        target->addExecuteTag(p);
}

} // namespace vecta
