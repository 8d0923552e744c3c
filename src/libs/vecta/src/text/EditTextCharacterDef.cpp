/*
 * Reads the definition of an editable text field from its tag and builds display instances from
 * it. define_edit_text_loader() reads the id, lets read() parse the rest and registers the result
 * with the movie. The font is kept as an id during parsing and looked up when an instance is made,
 * so the field can be parsed before its font is known.
 */
#include "vecta/text/EditTextCharacterDef.h"

#include "vecta/core/Log.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/Font.h"
#include "vecta/text/HtmlReader.h"

namespace vecta {

EditTextCharacterDef::EditTextCharacterDef(Player* player, MovieDefinition* movie) : CharacterDef(player), mMovie(movie)
{
}

EditTextCharacterDef::EditTextCharacterDef(Player* player, int width, int height) : CharacterDef(player)
{
    // Bounds are in twips, 20 to a pixel: a width of 100 becomes 2000.
    mBounds.x_max = static_cast<float>(width) * 20;
    mBounds.y_max = static_cast<float>(height) * 20;
    mFont = create<Font>(player);
}

void EditTextCharacterDef::read(Stream* in, int, MovieDefinition* movie)
{
    mMovie = movie;
    // A body without bounds is an empty field.
    if (in->getPosition() >= in->getTagEndPosition())
        return;
    mBounds.read(in);
    in->align();
    // The flag bits come in stream order and decide which fields follow, so a discarded bit must
    // still be read to keep the later ones in place.
    bool hasText = in->readBool();
    wordWrap = in->readBool();
    multiline = in->readBool();
    password = in->readBool();
    readOnly = in->readBool();
    bool hasColor = in->readBool();
    bool hasMaxLength = in->readBool();
    bool hasFont = in->readBool();
    in->readBool(); // font class
    autoSize = in->readBool();
    bool hasLayout = in->readBool();
    noSelect = in->readBool();
    border = in->readBool();
    in->readBool(); // was static
    html = in->readBool();
    useOutlines = in->readBool();
    if (hasFont) {
        mFontId = in->readU16();
        mTextHeight = in->readU16();
    }
    if (hasColor)
        mTextColor.read_rgba(in);
    if (hasMaxLength)
        mMaxLength = in->readU16();
    if (hasLayout) {
        mAlignment = static_cast<Alignment>(in->readU8());
        mLeftMargin = in->readU16();
        mRightMargin = in->readU16();
        mIndent = in->readS16();
        mLeading = in->readS16();
    }
    in->readString(&mVariable);
    if (hasText) {
        in->readString(&mInitialText);
        removeHTML(mInitialText);
    }
    // A body that is too short is reported, but the values read so far stay.
    if (in->hasEnded() || in->getPosition() > in->getTagEndPosition())
        logError("edit text %d: body ends early\n", getId());
}

Character* EditTextCharacterDef::createCharacterInstance(Character* parent, int id)
{
    // A failed lookup leaves mFont null: the instance is still made, and the next one tries again.
    if (!mFont && mMovie) {
        mFont = mMovie->getFont(mFontId);
        if (!mFont)
            logError("error: text style with undefined font; font_id = %d\n", mFontId);
    }
    Player* player = getPlayer();
    return player ? player->createEditTextCharacter(this, parent, id) : create<EditTextCharacter>(player, parent, this, id);
}

void define_edit_text_loader(Stream* in, int code, MovieDefinitionSub* movie)
{
    int id = in->readU16();
    smart_ptr<EditTextCharacterDef> text(create<EditTextCharacterDef>(movie->getPlayer(), movie));
    // Set before read(), whose log message prints the id.
    text->setId(id);
    text->read(in, code, movie);
    movie->addCharacter(id, text.get_ptr());
}

} // namespace vecta
