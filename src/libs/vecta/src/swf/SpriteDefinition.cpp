/*
 * Holds the timeline of a movie clip nested in a movie. It reads its own tags and frame records,
 * but has no dictionary: lookups of characters, fonts, bitmaps and sounds go to the owning movie,
 * and attempts to define one inside the sprite are logged and refused. During read each nested tag
 * is loaded with the sprite as target, so records and labels land in its own frames. The movie
 * pointer may be null, and lookups then find nothing.
 */
#include "vecta/swf/SpriteDefinition.h"

#include "vecta/core/Log.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/script/Player.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/Font.h"

namespace vecta {

// Without a movie there will be no body to read, so the sprite is made complete at once: one frame
// holding a single base ExecuteTag, with mLoadingFrame already past it.
SpriteDefinition::SpriteDefinition(Player* player, MovieDefinitionSub* movie)
    : MovieDefinitionSub(player), mMovie(movie)
{
    if (!movie) {
        setFrameCount(1);
        mLoadingFrame = 1;
        mPlaylist[0].push_back(create<ExecuteTag>());
    }
}

SpriteDefinition::~SpriteDefinition()
{
    // Ends the loop in read, which tests this flag before each tag.
    mStopLoading = true;
    destroyFrameLists(mPlaylist);
    mNamedFrames.clear();
}

// Reads the frame count and then the nested tags up to the end of the enclosing sprite tag, which
// must still be open on the stream.
void SpriteDefinition::read(Stream* in)
{
    int end = in->getTagEndPosition();
    int declared = in->readU16();
    // Every frame ends with a ShowFrame tag of at least two bytes: a count the body cannot
    // hold comes from a damaged file and would only cost memory.
    long long possible = (static_cast<long long>(end) - in->getPosition()) / 2 + 1;
    // With 10 bytes left, possible is 10 / 2 + 1 = 6, so a declared count of 500 is cut to 6.
    if (declared > possible) {
        logError("SpriteDefinition::read() -- %d frames declared in %lld bytes\n", declared,
                 possible * 2 - 2);
        declared = static_cast<int>(possible);
    }
    // Must come before the tags: appendToLoadingFrame drops records for frames that do not exist
    // yet.
    setFrameCount(declared);
    while (in->getPosition() < end && !mStopLoading) {
        // A negative result means that the data ended, a tag overran the limit or no progress was
        // made.
        if (readTag(in, end) < 0)
            break;
    }
}

// Creates a running clip of this definition under parent, or null when there is no player.
Character* SpriteDefinition::createCharacterInstance(Character* parent, int id)
{
    Player* player = getPlayer();
    // The clip's root is its parent's root; the clip layer finds it from the parent.
    return player ? player->createSpriteInstance(this, nullptr, parent, id) : nullptr;
}

CharacterDef* SpriteDefinition::getExportedResource(String const& name) const
{
    return mMovie ? mMovie->getExportedResource(name) : nullptr;
}

CharacterDef* SpriteDefinition::getCharacterDef(int id) const
{
    return mMovie ? mMovie->getCharacterDef(id) : nullptr;
}

// Nothing is freed here, because the loaders hold what they define in smart pointers of their own.
// addInitAction differs: its tag comes as a bare pointer.
void SpriteDefinition::addCharacter(int, CharacterDef*)
{
    logError("addCharacter tag appears in sprite tags!\n");
}

void SpriteDefinition::addFont(int, Font*)
{
    logError("addFont tag appears in sprite tags!\n");
}

Font* SpriteDefinition::getFont(int id) const
{
    return mMovie ? mMovie->getFont(id) : nullptr;
}

void SpriteDefinition::addExecuteTag(ExecuteTag* tag)
{
    appendToLoadingFrame(mPlaylist, tag, "frame record");
}

void SpriteDefinition::addInitAction(int, ExecuteTag* tag)
{
    logError("SpriteDefinition::addInitAction called!  Ignored.\n");
    // The caller has given the tag away, so refusing it means destroying it.
    destroy(tag);
}

// Names the frame now being loaded. A label used twice ends up on the later frame, with a log
// entry.
void SpriteDefinition::addFrameName(char const* label)
{
    Player* player = getPlayer();
    // Uses the player's shared copy of the text when there is a player, else a string of its own.
    String const* interned = player ? player->getConstString(label) : nullptr;
    StringI name(interned ? *interned : String(label));
    int old = 0;
    if (mNamedFrames.get(name, &old)) {
        logError("addFrameName(%d, '%s') -- frame name already assigned to frame %d; overriding\n",
                 mLoadingFrame, label, old);
    }
    mNamedFrames.set(name, mLoadingFrame);
}

BitmapCharacterDef* SpriteDefinition::getBitmapCharacter(int id) const
{
    return mMovie ? mMovie->getBitmapCharacter(id) : nullptr;
}

void SpriteDefinition::addBitmapCharacter(int, BitmapCharacterDef*)
{
    logError("add_bc appears in sprite tags!\n");
}

SoundSample* SpriteDefinition::getSoundSample(int id) const
{
    return mMovie ? mMovie->getSoundSample(id) : nullptr;
}

void SpriteDefinition::addSoundSample(int, SoundSample*)
{
    logError("add sam appears in sprite tags!\n");
}

void SpriteDefinition::exportResource(String const&, CharacterDef*)
{
    logError("can't export from sprite\n");
}

} // namespace vecta
