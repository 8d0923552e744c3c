/*
 * Loads a SWF movie and keeps the tables that its tags fill. read() checks the header, chooses a
 * buffered or an inflating source, reads the frame data and then lets read_tags() run through the
 * tags. While that runs, tag loaders can reach the movie through the add methods, and the get
 * methods look the entries up later by id, name or frame. The stream member is set only while
 * read() is running.
 */
#include "vecta/swf/MovieDefImpl.h"

#include <cmath>
#include <cstring>

#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/display/Character.h"
#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/script/Player.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/File.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/Font.h"

namespace vecta {

MovieDefImpl::MovieDefImpl(Player* player, int createBitmaps, int createFontShapes)
    : MovieDefinitionSub(player), mCreateBitmaps(createBitmaps), mCreateFontShapes(createFontShapes)
{
    // Without a player the serial number comes from the default context; with no context at all
    // none is taken.
    PlayerContext* context = player ? player->getContext() : getDefaultContext();
    if (context)
        mSerialNumber = context->takeMovieSerial();
}

MovieDefImpl::~MovieDefImpl()
{
    mStopLoading = true;
    destroyFrameLists(mInitActions);
    destroyFrameLists(mPlaylist);
    mFrameLabels.clear();
    mScenes.clear();
    mSymbolClasses.clear();
    mAbc = nullptr;
    mBitmapInfos.release_buffer();
    mImports.release_buffer();
    mExports.clear();
    mNamedFrames.clear();
    mSoundSamples.clear();
    mBitmapCharacters.clear();
    mFonts.clear();
    mCharacters.clear();
}

// Takes over the input file: it is destroyed on failure as well as on success, so the caller must
// not use it afterwards.
bool MovieDefImpl::read(File* input)
{
    int start = input->tell();
    unsigned char header[8] = {};
    int got = input->read(header, 8);
    // The length is stored lowest byte first: 10 27 00 00 in hex gives 0x2710, or 10000. The top
    // byte is cast before its shift because it could reach the sign bit of an int.
    std::uint32_t length = header[4] | header[5] << 8 | header[6] << 16 |
                           static_cast<std::uint32_t>(header[7]) << 24;
    mVersion = header[3];
    bool plain = header[0] == 'F';
    if (got != 8 || (header[0] != 'F' && header[0] != 'C') || header[1] != 'W' || header[2] != 'S') {
        logError("MovieDefImpl::read() -- file does not start with a SWF header!\n");
        destroy(input);
        return false;
    }
    File* wrapped;
    if (plain) {
        // The end is kept in the same units as the stream's positions. A plain file is read in
        // place, so its own start is added.
        mFileBytes = static_cast<std::uint32_t>(start) + length;
        wrapped = getBufferedFile(input);
    } else {
        // Positions count in the inflated body, which starts after the 8-byte header.
        mFileBytes = length >= 8 ? length - 8 : 0;
        wrapped = zlib_adapter::make_inflater(input);
    }
    Stream stream(wrapped, !plain);
    // Points to a local object, which is why it is reset to null before this method returns.
    mStream = &stream;
    mFrameSize.read(&stream);
    // The rate is 8.8 fixed point with the fraction in the low byte: 0x0C80 is 3200, and 3200 /
    // 256 gives 12.5 frames per second.
    mFrameRate = static_cast<float>(stream.readU16()) / 256.0f;
    setFrameCount(stream.readU16());
    // Sized before the tags are read, since they may add init actions. getInitActions() uses this
    // size as its frame limit.
    mInitActions.resize(mFrameCount);
    read_tags();
    mStream = nullptr;
    // The wrapper reads from the input, so it has to go first.
    destroy(wrapped);
    destroy(input);
    return true;
}

// Reads tag after tag until the end position, a stop request, a failed tag or an end tag. The
// loaded byte count is updated after each one, including a failed one.
void MovieDefImpl::read_tags()
{
    Stream* in = mStream;
    while (static_cast<std::uint32_t>(in->getPosition()) < mFileBytes && !mStopLoading) {
        int code = readTag(in, mFileBytes);
        if (code < 0) {
            // A truncated file, a failed inflater or a tag running past the end: going on
            // would stand still or read garbage.
            logError("MovieDefImpl::read_tags() -- loading stopped at %d of %u bytes\n",
                     in->getPosition(), mFileBytes);
            mLoadedBytes = static_cast<std::uint32_t>(in->getPosition());
            break;
        }
        mLoadedBytes = static_cast<std::uint32_t>(in->getPosition());
        // An end tag exactly at the end needs no break, as the loop condition then fails by
        // itself. An earlier one stops the loading, and the bytes behind it are not read as tags.
        if (code == 0 && mLoadedBytes != mFileBytes) {
            logMsg("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n");
            break;
        }
    }
}

float MovieDefImpl::getWidthPixels() const
{
    // Frame bounds are in twips, 20 to a pixel, and a part of a pixel counts as a whole one: 11001
    // twips are 550.05 pixels and give 551.
    return std::ceil((mFrameSize.x_max - mFrameSize.x_min) / 20.0f);
}

float MovieDefImpl::getHeightPixels() const
{
    return std::ceil((mFrameSize.y_max - mFrameSize.y_min) / 20.0f);
}

void MovieDefImpl::setDebugId(std::uint8_t const id[16])
{
    std::memcpy(mDebugId, id, sizeof mDebugId);
}

// Several imports from one URL lead to a single visit, made at the first of them in table order.
void MovieDefImpl::visitImportedMovies(ImportVisitor* visitor)
{
    hash<StringI, bool, stringi_hash_functor> visited;
    for (ImportInfo const& info : mImports) {
        StringI url(info.sourceUrl);
        if (visited.get(url, nullptr))
            continue;
        visitor->visit(info.sourceUrl.c_str());
        visited.add(url, true);
    }
}

BitmapInfo* MovieDefImpl::getBitmapInfo(int index) const
{
    // An index outside the list gives null instead of reading beyond it.
    if (index < 0 || index >= mBitmapInfos.size())
        return nullptr;
    return mBitmapInfos[index].get_ptr();
}

array<ExecuteTag*> const* MovieDefImpl::getInitActions(int frame) const
{
    if (frame < 0 || frame >= mInitActions.size())
        return nullptr;
    return &mInitActions[frame];
}

CharacterDef* MovieDefImpl::getExportedResource(String const& name) const
{
    smart_ptr<CharacterDef> found;
    mExports.get(StringI(name), &found);
    return found.get_ptr();
}

CharacterDef* MovieDefImpl::getCharacterDef(int id) const
{
    // Starts as null, which is what an unknown id returns. The local reference ends with the
    // method, so the raw pointer relies on the table's own reference; a caller that keeps it
    // longer must take one itself. The other lookups through a smart pointer work the same way.
    smart_ptr<CharacterDef> found;
    mCharacters.get(id, &found);
    return found.get_ptr();
}

void MovieDefImpl::addABC(String const& name, abc_def* block)
{
    // There is room for one block, so a second call replaces the first one and its name.
    mAbcName = name;
    mAbc = block;
}

ASObject* MovieDefImpl::instanciateClass(Character* character) const
{
    // Characters with a negative id use the class registered for id 0.
    int id = character->getId() < 0 ? 0 : character->getId();
    String const* className = getSymbolClass(id);
    abc_def* block = mAbc.get_ptr();
    if (!className || !block)
        return nullptr;
    // The traits come from the class the constructor belongs to, found by its name.
    if (instance_info* info = block->find_instance(*className)) {
        for (int i = 0; i < info->traits.size(); ++i) {
            traits_info const* trait = info->traits[i].get_ptr();
            // Slots and constants start as the number 0, and kinds from kMethod to kSetter get
            // their method object. Other kinds keep the default value, but the member is still
            // created. All this happens before the constructor is returned, so the members exist
            // when the caller runs it.
            ASValue value;
            if (trait->kind == traits_info::kSlot || trait->kind == traits_info::kConst)
                value.setDouble(0);
            else if (trait->kind >= traits_info::kMethod && trait->kind <= traits_info::kSetter)
                value.setObject(block->getMethod(trait->index));
            character->setMember(block->getMultinameName(trait->name), value);
        }
    }
    return block->get_class_constructor(*className);
}

void MovieDefImpl::addSymbolClass(int id, String const& className)
{
    mSymbolClasses.set(id, className);
}

void MovieDefImpl::addScene(int frame, String const& name)
{
    mScenes.set(frame, name);
}

void MovieDefImpl::addFrameLabel(int frame, String const& label)
{
    mFrameLabels.set(frame, label);
}

void MovieDefImpl::addCharacter(int id, CharacterDef* definition)
{
    mCharacters.set(id, definition);
}

void MovieDefImpl::addFont(int id, Font* font)
{
    mFonts.set(id, font);
}

Font* MovieDefImpl::getFont(int id) const
{
    smart_ptr<Font> found;
    mFonts.get(id, &found);
    return found.get_ptr();
}

void MovieDefImpl::addExecuteTag(ExecuteTag* tag)
{
    appendToLoadingFrame(mPlaylist, tag, "frame record");
}

// The frame argument is ignored; appendToLoadingFrame() is given only the list and the tag.
void MovieDefImpl::addInitAction(int, ExecuteTag* tag)
{
    appendToLoadingFrame(mInitActions, tag, "init action");
    mHasInitActions = true;
}

void MovieDefImpl::addFrameName(char const* label)
{
    Player* player = getPlayer();
    String const* name = player ? player->getConstString(label) : nullptr;
    // The name is bound to the frame being loaded at this moment, so the call must come before
    // loading moves on to the next one. Without a player string the label is copied into a new
    // String.
    mNamedFrames.set(StringI(name ? *name : String(label)), mLoadingFrame);
}

BitmapCharacterDef* MovieDefImpl::getBitmapCharacter(int id) const
{
    smart_ptr<BitmapCharacterDef> found;
    mBitmapCharacters.get(id, &found);
    return found.get_ptr();
}

// Stores the bitmap under its id and also appends its BitmapInfo to the indexed list. The bitmap
// must not be null, as it is used directly.
void MovieDefImpl::addBitmapCharacter(int id, BitmapCharacterDef* bitmap)
{
    mBitmapCharacters.set(id, bitmap);
    addBitmapInfo(bitmap->getBitmapInfo());
}

SoundSample* MovieDefImpl::getSoundSample(int id) const
{
    smart_ptr<SoundSample> found;
    mSoundSamples.get(id, &found);
    return found.get_ptr();
}

void MovieDefImpl::addSoundSample(int id, SoundSample* sample)
{
    mSoundSamples.set(id, sample);
}

void MovieDefImpl::exportResource(String const& name, CharacterDef* definition)
{
    mExports.set(StringI(name), definition);
}

void MovieDefImpl::addImport(String const& sourceUrl, int id, String const& symbol)
{
    ImportInfo info;
    info.sourceUrl = sourceUrl;
    info.characterId = id;
    info.symbol = symbol;
    mImports.push_back(info);
}

void MovieDefImpl::addBitmapInfo(BitmapInfo* info)
{
    // The index for getBitmapInfo() is the order of these calls. Duplicates are not checked, so
    // the same info added twice takes two places.
    mBitmapInfos.push_back(smart_ptr<BitmapInfo>(info));
}

bool MovieDefImpl::inImportTable(int id) const
{
    // Goes through the whole import list, so the cost grows with the number of imports.
    for (ImportInfo const& info : mImports) {
        if (info.characterId == id)
            return true;
    }
    return false;
}

namespace {
// Returns the address of the stored text, or null if the key is missing. The pointer leads into
// the table itself and must not be used after the entry is gone. The cast is only for reaching
// valueAt(); nothing is changed through it.
String const* findText(hash<int, String> const& table, int key)
{
    int i = table.find_index(key);
    return i < 0 ? nullptr : &const_cast<hash<int, String>&>(table).valueAt(i);
}
} // namespace

String const* MovieDefImpl::getSymbolClass(int id) const
{
    return findText(mSymbolClasses, id);
}

String const* MovieDefImpl::getScene(int frame) const
{
    return findText(mScenes, frame);
}

String const* MovieDefImpl::getFrameLabel(int frame) const
{
    return findText(mFrameLabels, frame);
}

// Replaces the contents of the output with the fonts whose owner is this movie. The font table may
// also hold fonts owned by another movie, and those are left out, as are null entries. The result
// holds plain pointers without references.
void MovieDefImpl::get_owned_fonts(array<Font*>* out) const
{
    out->clear();
    for (auto it = mFonts.begin(); it != mFonts.end(); ++it) {
        Font* font = it.value().get_ptr();
        if (font && font->getOwningMovie() == this)
            out->push_back(font);
    }
    // Ascending id; the tables are small.
    for (int i = 1; i < out->size(); ++i) {
        // Insertion sort: each font moves left past those with a larger id. Ids 7, 3, 5 become 3,
        // 7, 5 and then 3, 5, 7. Equal ids keep their order because the comparison is strict.
        for (int j = i; j > 0 && (*out)[j - 1]->getId() > (*out)[j]->getId(); --j) {
            Font* t = (*out)[j];
            (*out)[j] = (*out)[j - 1];
            (*out)[j - 1] = t;
        }
    }
}

} // namespace vecta
