// The tag-loader registry and the table that fills it, with the small loaders that belong to
// no definition of their own: tags that are only skipped, tags that forward to a definition
// already in the dictionary, and the loaders that create one definition and add it.
#include "vecta/swf/TagLoaders.h"

#include <cstdint>

#include "vecta/abc/AbcDef.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/Hash.h"
#include "vecta/core/Log.h"
#include "vecta/core/String.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/DoAction.h"
#include "vecta/swf/ButtonCharacterDefinition.h"
#include "vecta/script/Player.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/BitmapLoaders.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieLibrary.h"
#include "vecta/swf/PlaceObject2.h"
#include "vecta/swf/RemoveObject2.h"
#include "vecta/swf/SetBackgroundColor.h"
#include "vecta/swf/SoundLoaders.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/SpriteDefinition.h"
#include "vecta/render/Morph2CharacterDef.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/VideoStreamDefinition.h"
#include "vecta/text/Font.h"
#include "vecta/text/EditTextCharacterDef.h"
#include "vecta/text/TextCharacterDef.h"

namespace vecta {
namespace {

// Loader for each tag code, shared by the movies being read. It is empty until
// ensureLoadersRegistered fills it.
hash<int, TagLoader> s_tag_loaders;
bool s_verboseParse = false;
bool s_verboseDebug = false;
bool s_verboseAction = false;
bool s_verboseDlist = false;
constexpr int kMaxImportDepth = 8;
// How many import_loader calls are now under way, one inside the other.
int s_importDepth = 0;

// Moves past a string whose text is not needed.
void skipString(Stream* in)
{
    String discarded;
    in->readString(&discarded);
}

// End does nothing by itself. readTag returns its code 0, and the loop in SpriteDefinition::read
// goes on to the end of the sprite's tag.
void end_loader(Stream*, int, MovieDefinitionSub*) {}
// For a tag that is known but ignored; having a loader keeps readTag from logging it as unknown.
void null_loader(Stream*, int, MovieDefinitionSub*) {}

// Shapes and morph shapes: one whose records do not fit its tag is refused (logged, not
// registered).
template <class Shape>
void defineShapeLike(Stream* in, int code, MovieDefinitionSub* target, char const* loader)
{
    int id = in->readU16();
    // The smart pointer is the first owner, so a refused shape is released on return.
    smart_ptr<Shape> shape(create<Shape>(target->getPlayer()));
    shape->setId(id);
    if (!shape->read(in, code, true, target)) {
        logError("%s: shape %d refused\n", loader, id);
        return;
    }
    target->addCharacter(id, shape.get_ptr());
}

// Serves codes 2, 22, 32 and 83. The code is passed on because the record layout differs between
// them.
void define_shape_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    defineShapeLike<ShapeCharacterDef>(in, code, target, "define_shape_loader");
}

void define_morph_shape_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    defineShapeLike<Morph2CharacterDef>(in, code, target, "define_morph_shape_loader");
}

void define_font_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    smart_ptr<Font> font(create<Font>(target->getPlayer(), target));
    font->setId(id);
    font->read(in, code, target);
    target->addFont(id, font.get_ptr());
}

// Adds details to a font that an earlier tag defined. If the id is unknown the tag is logged and
// skipped.
void define_font_info_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    if (Font* font = target->getFont(id))
        font->readFontInfo(in, code);
    else
        logError("define_font_info_loader: can't find font w/ id %d\n", id);
}

void define_font_alignzones(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    if (Font* font = target->getFont(id))
        font->readFontAlignzones(in, code);
    else
        logError("define_font_alignzones: can't find font w/ id %d\n", id);
}

void define_font_name(Stream* in, int, MovieDefinitionSub* target)
{
    int id = in->readU16();
    String name;
    // Both strings are read before the font is looked up, in the order they are stored.
    in->readString(&name);
    skipString(in);
    if (Font* font = target->getFont(id)) {
        font->setName(name);
        font->setItalic(false);
        font->setBold(false);
    }
}

// Adds the tag's script to the current frame; it runs when that frame's records are executed.
void do_action_loader(Stream* in, int, MovieDefinitionSub* target)
{
    smart_ptr<ActionBuffer> actions(create<ActionBuffer>());
    actions->read(in);
    target->addExecuteTag(create<DoAction>(actions.get_ptr()));
}

// Files a script under a sprite id instead of a frame. The target takes over the created DoAction,
// and a sprite, which accepts none, destroys it.
void do_init_action_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int spriteId = in->readU16();
    smart_ptr<ActionBuffer> actions(create<ActionBuffer>());
    actions->read(in);
    target->addInitAction(spriteId, create<DoAction>(actions.get_ptr()));
}

// Reads a whole nested timeline. SpriteDefinition::read calls readTag for the inner tags with the
// sprite as their target, so this loader runs inside one readTag and starts others.
void sprite_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int id = in->readU16();
    smart_ptr<SpriteDefinition> sprite(create<SpriteDefinition>(target->getPlayer(), target));
    sprite->setId(id);
    sprite->read(in);
    // Added after the body is read. A sprite defined inside another is refused by addCharacter and
    // released with the smart pointer.
    target->addCharacter(id, sprite.get_ptr());
}

void frame_label_loader(Stream* in, int, MovieDefinitionSub* target)
{
    String label;
    in->readString(&label);
    target->addFrameName(label.c_str());
}

// Publishes definitions under names that other movies can import. Each id is looked up as a font,
// then a character, a bitmap and a sound, and the first hit wins. The definitions have to come
// before this tag.
void export_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int count = in->readU16();
    for (int i = 0; i < count && tagHasMore(in); ++i) {
        int id = in->readU16();
        String name;
        in->readString(&name);
        CharacterDef* definition = target->getFont(id);
        if (!definition)
            definition = target->getCharacterDef(id);
        BitmapCharacterDef* bitmap = nullptr;
        // bitmap is set only when the id was found as a bitmap, which is what allows the
        // substitution below.
        if (!definition)
            definition = bitmap = target->getBitmapCharacter(id);
        if (!definition)
            definition = target->getSoundSample(id);
        if (!definition) {
            logError("export error: don't know how to export resource '%s'\n", name.c_str());
            // The id and name have been read, so the next entry starts in the right place.
            continue;
        }
        target->exportResource(name, definition);
        if (bitmap)
            substitute_bitmap_character(name, bitmap, target);
    }
}

// Loads another movie and enters its exported definitions into this one under local ids. Loading
// happens at once and may come back here through createMovie and readTag, so s_importDepth counts
// the nesting.
void import_loader(Stream* in, int, MovieDefinitionSub* target)
{
    String url;
    in->readString(&url);
    int count = in->readU16();
    Player* player = target->getPlayer();
    if (!player)
        return;
    if (!isSafeMovieUrl(url.c_str())) {
        logError("can't import movie from url %s\n", url.c_str());
        return;
    }
    // A movie that imports itself, directly or through others, would load without end.
    if (s_importDepth >= kMaxImportDepth) {
        logError("can't import movie from url %s: imports nest deeper than %d\n", url.c_str(), kMaxImportDepth);
        return;
    }
    // Raised around both load attempts and lowered once after them. A return put between the two
    // would leave the count too high for later imports.
    ++s_importDepth;
    smart_ptr<MovieDefImpl> source = createMovie(player, url.c_str());
    // The second attempt puts the player's work directory in front. The parts are joined without a
    // separator, so "ui/" and "lib.swf" give "ui/lib.swf", while "ui" would give "uilib.swf".
    if (!source && !player->getWorkdir().isEmpty()) {
        String path = stringPrintf("%s%s", player->getWorkdir().c_str(), url.c_str());
        source = createMovie(player, path.c_str());
    }
    --s_importDepth;
    if (!source) {
        logError("can't import movie from url %s\n", url.c_str());
        return;
    }
    for (int i = 0; i < count && tagHasMore(in); ++i) {
        int id = in->readU16();
        String name;
        in->readString(&name);
        // The import is recorded even if the source movie does not export the name.
        target->addImport(url, id, name);
        CharacterDef* resource = source->getExportedResource(name);
        if (!resource)
            continue;
        // Fonts go in through addFont because text looks them up with getFont, while other
        // definitions go to the character dictionary.
        if (Font* font = castTo<Font>(resource))
            target->addFont(id, font);
        else
            target->addCharacter(id, resource);
    }
}

void define_enable_debugger_loader(Stream* in, int code, MovieDefinitionSub*)
{
    // Code 64 has a 16-bit field ahead of the string, which code 58 lacks.
    if (code == 64)
        in->readU16();
    skipString(in);
}

void define_video_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    smart_ptr<VideoStreamDefinition> video(create<VideoStreamDefinition>(target->getPlayer()));
    video->setId(id);
    video->read(in, code, target);
    target->addCharacter(id, video.get_ptr());
}

// Feeds one frame of data to a video that define_video_loader registered. Both use the same read,
// which tells the two tags apart by code.
void video_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    if (auto* video = castTo<VideoStreamDefinition>(target->getCharacterDef(id)))
        video->read(in, code, target);
}

void define_debug_id_loader(Stream* in, int, MovieDefinitionSub* target)
{
    // The id belongs to the movie as a whole, so another kind of target, such as a sprite, ignores
    // the tag.
    auto* movie = castTo<MovieDefImpl>(target);
    if (!movie)
        return;
    // Starts as zeros, so bytes that a short read does not deliver have a defined value.
    std::uint8_t id[16] = {};
    in->align();
    // Reads past the stream's buffer. getInput first puts the input back at the logical position,
    // and the stream asks the input where it stands when it next needs to know.
    in->getInput()->read(id, sizeof id);
    movie->setDebugId(id);
}

// Both fields are read and dropped; nothing is stored.
void define_tabindex_loader(Stream* in, int, MovieDefinitionSub*)
{
    in->readU16();
    in->readU16();
}

// Takes two flags from the first byte and skips the other 24 bits. The byte 0x18 sets both
// members, and 0x08 sets mUsesActionScript3 alone.
void define_file_attribute_loader(Stream* in, int, MovieDefinitionSub* target)
{
    std::uint8_t flags = in->readU8();
    in->readUInt(24);
    target->mHasMetadata = (flags & 0x10) != 0;
    target->mUsesActionScript3 = (flags & 0x08) != 0;
}

void define_csm_textsetting_loader(Stream* in, int code, MovieDefinitionSub* target)
{
    int id = in->readU16();
    if (CharacterDef* definition = target->getCharacterDef(id))
        definition->csmTextSetting(in, code);
    else
        logError("define_csm_textsetting_loader: can't find text w/ id %d\n", id);
}

// Ties character ids to class names in the target. The loop ends at the count or at the end of the
// tag, whichever comes first.
void symbol_class_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int count = in->readU16();
    for (int i = 0; i < count && tagHasMore(in); ++i) {
        int id = in->readU16();
        String name;
        in->readString(&name);
        target->addSymbolClass(id, name);
    }
}

void define_metadata_loader(Stream* in, int, MovieDefinitionSub*)
{
    skipString(in);
}

// Reads a block of bytecode and adds it to the target under its name. The 32-bit flags ahead of
// the name are skipped.
void define_abc_loader(Stream* in, int, MovieDefinitionSub* target)
{
    in->readU32();
    String name;
    in->readString(&name);
    smart_ptr<abc_def> block(create<abc_def>(target->getPlayer()));
    block->read(in, target);
    target->addABC(name, block.get_ptr());
}

// Reads two tables in a row: scenes by start frame, then frame labels. Counts and frame numbers
// have the variable length form of readVU32.
void define_scene_loader(Stream* in, int, MovieDefinitionSub* target)
{
    std::uint32_t scenes = in->readVU32();
    for (std::uint32_t i = 0; i < scenes && tagHasMore(in); ++i) {
        auto offset = static_cast<int>(in->readVU32());
        String name;
        in->readString(&name);
        target->addScene(offset, name);
    }
    // A tag that ends after the scenes has no label table, and its count is taken as 0.
    std::uint32_t labels = tagHasMore(in) ? in->readVU32() : 0;
    for (std::uint32_t i = 0; i < labels && tagHasMore(in); ++i) {
        auto frame = static_cast<int>(in->readVU32());
        String label;
        in->readString(&label);
        target->addFrameLabel(frame, label);
    }
}

// Pairs a tag code with the loader that ensureLoadersRegistered enters for it.
struct TableRow {
    int code;
    TagLoader loader;
};

// Codes that share a loader are versions of one tag; the loader gets the code and tells them apart
// itself. ShowFrame, code 1, has no row because readTag handles it. If a code were listed twice,
// the later row would win.
constexpr TableRow kTable[] = {
    {0, end_loader},
    {2, define_shape_loader},
    {4, place_object_2_loader},
    {5, remove_object_2_loader},
    {6, define_bits_jpeg_loader},
    {7, define_button_loader},
    {8, jpeg_tables_loader},
    {9, set_background_color_loader},
    {10, define_font_loader},
    {11, define_text_loader},
    {12, do_action_loader},
    {13, define_font_info_loader},
    {14, define_sound_loader},
    {15, start_sound_loader},
    {17, button_sound_loader},
    {18, sound_stream_head_loader},
    {19, sound_stream_block_loader},
    {20, define_bits_lossless_2_loader},
    {21, define_bits_jpeg2_loader},
    {22, define_shape_loader},
    {24, null_loader},
    {26, place_object_2_loader},
    {28, remove_object_2_loader},
    {32, define_shape_loader},
    {33, define_text_loader},
    {34, define_button_loader},
    {35, define_bits_jpeg3_loader},
    {36, define_bits_lossless_2_loader},
    {37, define_edit_text_loader},
    {39, sprite_loader},
    {43, frame_label_loader},
    {45, sound_stream_head_loader},
    {46, define_morph_shape_loader},
    {48, define_font_loader},
    {56, export_loader},
    {57, import_loader},
    {58, define_enable_debugger_loader},
    {59, do_init_action_loader},
    {60, define_video_loader},
    {61, video_loader},
    {62, define_font_info_loader},
    {63, define_debug_id_loader},
    {64, define_enable_debugger_loader},
    {66, define_tabindex_loader},
    {69, define_file_attribute_loader},
    {70, place_object_2_loader},
    {73, define_font_alignzones},
    {74, define_csm_textsetting_loader},
    {75, define_font_loader},
    {76, symbol_class_loader},
    {77, define_metadata_loader},
    {82, define_abc_loader},
    {83, define_shape_loader},
    {84, define_morph_shape_loader},
    {86, define_scene_loader},
    {88, define_font_name},
    {200, define_native_image_loader},
};
// Catches a row lost or added by accident, so the number has to change along with the table.
static_assert(sizeof kTable / sizeof kTable[0] == 57, "the table holds 57 codes");

} // namespace

void register_tag_loader(int code, TagLoader loader)
{
    // A later registration of a code replaces the earlier one for every lookup.
    s_tag_loaders.set(code, loader);
}

// Finds the loader for a code. When there is none, out is left as it was; out may be null if only
// the answer matters.
bool getTagLoader(int code, TagLoader* out)
{
    TagLoader loader = nullptr;
    if (!s_tag_loaders.get(code, &loader))
        return false;
    if (out)
        *out = loader;
    return true;
}

// Tells whether the registry has entries, and also sets its capacity ahead of the fill: up to 96
// entries ask for 96 * 3 / 2 = 144, and 120 entries ask for 180.
bool isTagLoadersInitialized()
{
    int entries = s_tag_loaders.size();
    s_tag_loaders.set_raw_capacity((entries > 96 ? entries : 96) * 3 / 2);
    return s_tag_loaders.size() > 0;
}

// Drops loaders added through register_tag_loader as well; the next ensureLoadersRegistered
// restores just the rows of kTable.
void clearsTagLoaders()
{
    s_tag_loaders.clear();
}

int getTagLoaderCount()
{
    return s_tag_loaders.size();
}

// Fills the registry from kTable on the first call and after a clear. createMovie calls it before
// reading, since readTag depends on it. A single entry counts as filled, so own loaders are to be
// registered after this call.
void ensureLoadersRegistered()
{
    if (isTagLoadersInitialized())
        return;
    for (TableRow const& row : kTable)
        register_tag_loader(row.code, row.loader);
}

void setVerboseParse(bool on)
{
    s_verboseParse = on;
}
void setVerboseAction(bool on)
{
    s_verboseAction = on;
}
void setVerboseDlist(bool on)
{
    s_verboseDlist = on;
}
bool getVerboseParse()
{
    return s_verboseParse;
}
bool getVerboseDebug()
{
    return s_verboseDebug;
}
bool getVerboseAction()
{
    return s_verboseAction;
}
bool getVerboseDlist()
{
    return s_verboseDlist;
}

// Loop condition for loaders that read lists, to be used while their tag is open. The position
// alone is not enough: in a file cut short, reads give zeros and the position may stay below the
// tag's end, so a loop would go on without getting further.
bool tagHasMore(Stream* in)
{
    return in->getPosition() < in->getTagEndPosition() && !in->hasEnded();
}

} // namespace vecta
