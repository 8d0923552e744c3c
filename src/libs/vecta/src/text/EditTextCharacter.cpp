/*
 * Lays out, edits and draws one text field. Text arrives through setText, setTextValue, a bound
 * variable or a script member, and formatText turns it into mRecords, the positioned glyph runs
 * that display() draws. Layout carries state: appendText and appendImage continue from mXCarry,
 * mYCarry and the line and break indices, so formatText resets these first and aligns the last
 * line afterwards. The caret position comes out of the same pass, which is why key and focus
 * handling run the layout again after moving mCursorIndex. Lengths are twips, 20 to the pixel,
 * while scripts read and write pixels.
 */
#include "vecta/text/EditTextCharacter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/display/Root.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/object/StandardMember.h"
#include "vecta/script/Player.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/MovieDefinition.h"
#include "vecta/text/Font.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphRecordDrawing.h"
#include "vecta/text/HtmlReader.h"

namespace vecta {

// When true, display() skips the filter passes and draws the plain text, and preloadGlyphs()
// requests no filtered glyphs.
bool g_disableEffectsOnText = false;

namespace {

int s_log_count = 0;
// The counter is shared by the fields of the process, so a font with many missing glyphs cannot
// flood the log.
constexpr int kMaxMissingGlyphLogs = 10;
// In twips, so 4 pixels. appendText takes it off the wrap limit and alignLine off the free space;
// the two must agree, or right-aligned lines would not end where wrapping stops.
constexpr float kGutter = 80;

// Paired with outCodes by index. The ampersand is left out because the comparison starts after it
// has been decoded.
char const* const htmlCodes[] = {"nbsp;", "amp;", "gt;", "lt;"};
std::uint32_t const outCodes[] = {' ', '&', '>', '<'};

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9, the second byte of é, gives 0x80 under
// the mask, while its lead byte 0xC3 gives 0xC0.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The largest character boundary at or before pos.
int boundaryBefore(char const* text, int length, int pos)
{
    // For the bytes 61 C3 A9 (a, é), pos 2 lies inside é and moves back to 1, while pos 3 or more
    // gives the length, 3.
    if (pos >= length)
        return length;
    while (pos > 0 && isContinuationByte(text[pos]))
        --pos;
    return pos;
}

// The smallest character boundary at or after pos.
int boundaryAfter(char const* text, int length, int pos)
{
    // For the same three bytes, pos 2 moves on to 3.
    while (pos < length && pos > 0 && isContinuationByte(text[pos]))
        ++pos;
    return pos;
}

// Returns a copy of text with removeBytes bytes at position at replaced by the insertion. The
// caller must keep at + removeBytes within the text and both ends on character boundaries.
// Removing 2 bytes at 1 from "abcd" and inserting "X" gives 4 - 2 + 1 = 3 bytes, "aXd". insert may
// be null when insertBytes is 0.
String spliced(String const& text, int at, int removeBytes, char const* insert, int insertBytes)
{
    array<char> bytes;
    bytes.resize(text.length() - removeBytes + insertBytes);
    std::memcpy(bytes.data(), text.c_str(), static_cast<std::size_t>(at));
    if (insertBytes > 0)
        std::memcpy(bytes.data() + at, insert, static_cast<std::size_t>(insertBytes));
    std::memcpy(bytes.data() + at + insertBytes, text.c_str() + at + removeBytes,
                static_cast<std::size_t>(text.length() - at - removeBytes));
    return String(bytes.data(), bytes.size());
}

// Falls back to 1 when no glyph provider is found, so the callers can divide or multiply by the
// result without a check.
float providerScaleOf(Player* player)
{
    GlyphProvider* provider = getGlyphProvider(player ? player->getContext() : nullptr);
    return provider ? provider->getScale() : 1.0f;
}

} // namespace

FieldValue FieldValue::ofNumber(double n)
{
    FieldValue v;
    v.kind = kNumber;
    v.number = n;
    return v;
}

FieldValue FieldValue::ofString(char const* s)
{
    FieldValue v;
    v.kind = kString;
    v.text = s;
    return v;
}

FieldValue FieldValue::ofBool(bool b)
{
    FieldValue v;
    v.kind = kBool;
    v.boolean = b;
    return v;
}

double FieldValue::toNumber() const
{
    switch (kind) {
    case kNumber:
        return number;
    case kBool:
        return boolean ? 1 : 0;
    case kString:
        // Reads a leading number and ignores the rest: "12px" gives 12, and text without a number
        // gives 0.
        return std::strtod(text.c_str(), nullptr);
    default:
        return 0;
    }
}

String FieldValue::toString() const
{
    switch (kind) {
    case kString:
        return text;
    case kBool:
        return boolean ? "true" : "false";
    case kNumber: {
        char buffer[32];
        // Fifteen significant digits hide binary rounding, so 0.1 prints as 0.1 and 3 as 3 without
        // a decimal point. The longest result, with sign and exponent, fits the 32 bytes.
        std::snprintf(buffer, sizeof buffer, "%.15g", number);
        return buffer;
    }
    default:
        return "undefined";
    }
}

// Narrows a script value to the three kinds a field works with. A property is read through its
// number, and what matches no test becomes a default FieldValue.
FieldValue FieldValue::of(ASValue const& v)
{
    if (v.isString())
        return ofString(v.toString().c_str());
    if (v.isBool())
        return ofBool(v.toBool());
    if (v.isNumberKind() || v.isProperty())
        return ofNumber(v.toNumber());
    return FieldValue();
}

ASValue FieldValue::toASValue() const
{
    switch (kind) {
    case kNumber:
        return ASValue(number);
    case kString:
        return ASValue(text);
    case kBool:
        return ASValue(boolean);
    default:
        return ASValue();
    }
}

// A string is true when it has any characters, so "0" and "false" are both true; NaN counts as
// false.
bool FieldValue::toBool() const
{
    switch (kind) {
    case kBool:
        return boolean;
    case kNumber:
        return number != 0 && !std::isnan(number);
    case kString:
        return !text.isEmpty();
    default:
        return false;
    }
}

// The definition must not be null, since init() reads from it at once.
EditTextCharacter::EditTextCharacter(Player* player, Character* parent, EditTextCharacterDef* definition, int id)
    : Character(player, parent, id), mDefinition(definition)
{
    textColor = Color(255, 255, 255, 255);
    init();
}

EditTextCharacter::~EditTextCharacter() = default;

// Sets the format from the definition before the text, because setText lays the text out at once
// with the font, margins and alignment found in the members.
void EditTextCharacter::init()
{
    mFocused = false;
    imageWrapWidthOnly = false;
    mCursorIndex = 0;
    mCursorX = mCursorY = mXCarry = mYCarry = 0;
    mLineStartRecord = mBreakRecord = 0;
    mBreakGlyph = -1;
    textColor = mDefinition->getTextColor();
    fontHeight = mDefinition->getTextHeight();
    font = mDefinition->getFont();
    alignment = mDefinition->getAlignment();
    leftMargin = mDefinition->getLeftMargin();
    rightMargin = mDefinition->getRightMargin();
    indent = mDefinition->getIndent();
    leading = mDefinition->getLeading();
    letterSpacing = 0;
    backgroundColor = Color(255, 255, 255, 255);
    setText(mDefinition->getInitialText(), false);
    // The bound variable, when it has a value, wins over the initial text; either way the
    // variable then holds the text.
    if (!mDefinition->getVariableName().isEmpty())
        setTextValue(toString(), false);
    setNeedAdvance(!mDefinition->getVariableName().isEmpty());
}

// Stores the converted text and lays it out. The comparison is made on the converted form, so
// setting the same text again costs a conversion but no layout.
void EditTextCharacter::setText(String const& text, bool html)
{
    String converted = text.formatUnicodeText('|');
    if (converted == mText)
        return;
    // The limit counts bytes, not characters. The cut goes back to a character boundary: a limit
    // of 2 on "aé" (3 bytes) leaves "a" rather than half of é.
    int max = mDefinition->getMaxLength();
    if (max > 0 && converted.length() > max)
        converted.resize(boundaryBefore(converted.c_str(), converted.length(), max));
    mText = converted;
    mHtml = html;
    formatText();
}

// Also writes the text to the bound variable, if there is one. The variable gets the text as
// passed in, not the converted and possibly shortened mText.
void EditTextCharacter::setTextValue(String const& text, bool html)
{
    setText(text, html);
    String name;
    if (ASObject* target = variableTarget(&name))
        target->setMember(name, ASValue(text));
}

// Finds the object holding the bound variable and puts the variable's own name in name. A path is
// resolved from the parent; a plain name belongs to the parent itself. Returns null when no
// variable is bound, there is no parent or the path leads nowhere, so callers must test the
// result.
ASObject* EditTextCharacter::variableTarget(String* name)
{
    String const& variable = mDefinition->getVariableName();
    if (variable.isEmpty())
        return nullptr;
    ASObject* target = getParent();
    String path;
    if (ASEnvironment::parsePath(variable, &path, name)) {
        if (target)
            target = target->findTarget(path.c_str());
    } else {
        *name = variable;
    }
    return target;
}

// Not a plain getter: it first pulls the bound variable's value into the field, which may run the
// layout again. The returned pointer belongs to mText and should not be kept across a text change.
// A variable that holds this very field is passed over, as its text would be the field's own.
char const* EditTextCharacter::toString()
{
    String name;
    ASObject* target = variableTarget(&name);
    ASValue value;
    if (target && target->getMember(name, &value) && value.toObject() != this) {
        // A copy: the member may go away while the text changes.
        String buffer;
        String text = value.toString(buffer);
        if (!(text == mText))
            setText(text, false);
    }
    return mText.c_str();
}

void EditTextCharacter::resetBoundingBox(float x, float y)
{
    mTextBounds = Rect{x, x, y, y};
}

// Rebuilds the records from mText and the current format. Code that changes the text, format or
// caret index must call it, since positions, bounds and caret are computed nowhere else. Without a
// font the field ends up with no records and empty bounds.
void EditTextCharacter::formatText()
{
    mCache.dirty = true;
    mRecords.clear();
    mXCarry = mYCarry = 0;
    mLineStartRecord = mBreakRecord = 0;
    mBreakGlyph = -1;
    resetBoundingBox(0, 0);
    if (!font)
        return;
    if (mHtml) {
        html_reader reader;
        reader.parse(this);
    } else {
        TextAttributes attributes;
        attributes.font = font;
        attributes.size = static_cast<int>(fontHeight);
        attributes.color = textColor;
        appendText(mText, attributes, false);
    }
    // appendText aligns a line when it breaks, so the last line, which has no break after it, is
    // still left to do here.
    alignLine(alignment, mLineStartRecord, mXCarry);
    // A single-line field can still hold several records, through wrapping, line breaks or styled
    // runs. They are shifted as a block around the first line.
    if (!mDefinition->multiline && mRecords.size() > 1) {
        float m = 0;
        bool any = false;
        for (TextGlyphRecord const& r : mRecords) {
            if (r.hasYOffset && (!any || r.yOffset > m)) {
                m = r.yOffset;
                any = true;
            }
        }
        // With baselines at 240 and 480 and a text height of 240, the shift is 240 - 120 - 240 =
        // -120. The lines land on 120 and 360, evenly around the first line's old baseline.
        float shift = mRecords[0].yOffset - mRecords[0].textHeight / 2 - m / 2;
        for (TextGlyphRecord& r : mRecords) {
            if (r.hasYOffset)
                r.yOffset += shift;
        }
    }
    if (Root* root = getRoot()) {
        if (root->isAutoLoadGlyphsEnabled())
            preloadGlyphs();
    }
}

// Moves the current line down to baseline b when a taller run joins it, and returns the baseline
// to use. y grows downwards, so a larger value is lower. The line is found by walking back over
// records that share the last one's yOffset, so the comparison relies on exact copies of that
// value. mRecords must not be empty.
float EditTextCharacter::raiseLine(float b)
{
    TextGlyphRecord& last = mRecords[mRecords.size() - 1];
    float y0 = last.yOffset;
    if (!(b > y0))
        return y0;
    for (int i = mRecords.size() - 1; i >= 0 && mRecords[i].yOffset == y0; --i)
        mRecords[i].yOffset = b;
    return b;
}

// Adds one stretch of text in a single style after what is already laid out. Glyphs collect in
// run, which is pushed to mRecords at a line break, at a wrap and at the end, so the HTML path can
// build a line from several calls. Entities are decoded only when html is true. Text without a
// font adds nothing.
void EditTextCharacter::appendText(String const& text, TextAttributes& attributes, bool html)
{
    Font* f = attributes.font.get_ptr();
    if (!f)
        return;
    auto s = static_cast<float>(attributes.size);
    float providerScale = providerScaleOf(getPlayer());
    Rect const& bounds = mDefinition->getBounds();
    float fieldWidth = bounds.x_max - bounds.x_min;
    float limit = fieldWidth - rightMargin - kGutter;
    // Turns glyph units, 1024 to the em, into twips. At size 240 and provider scale 1, the scale
    // is 0.234375 and an advance of 512 becomes 120 twips, or 6 pixels.
    float scale = s / (1024.0f * providerScale);
    if (f->hasZoneRecords())
        scale /= 20.0f;
    float units = f->getUnitsPerEM();
    float lineHeight = units != 0 ? s * f->getHeight() / units : 0.0f;
    // A font without usable metrics falls back to the text size, which keeps lines from landing on
    // top of each other.
    if (lineHeight == 0 || !std::isfinite(lineHeight))
        lineHeight = s;
    float spacing = leading + scale * f->getLeading();
    int pixelSize = static_cast<int>(s / 20);

    // Empties the run and applies the style but leaves xOffset and yOffset alone; the caller sets
    // these for the line at hand.
    auto freshRun = [&](TextGlyphRecord& run) {
        run.glyphs.clear();
        run.font = attributes.font;
        run.color = attributes.color;
        run.underline = attributes.underline;
        run.textHeight = s;
        run.hasXOffset = run.hasYOffset = run.fontById = true;
    };

    TextGlyphRecord run;
    // The baseline this text needs. On a line that already has records it is a request: raiseLine
    // keeps the lower of the two baselines so that mixed sizes share one.
    float b = s + mYCarry + (f->getLeading() - f->getDescent()) * scale;
    if (mRecords.size() > 0) {
        run.copyStyle(mRecords[mRecords.size() - 1]);
        run.yOffset = raiseLine(b);
    } else {
        run.yOffset = b;
    }
    run.xOffset = std::fmax(0.0f, leftMargin + indent) + mXCarry;
    freshRun(run);

    float penX = run.xOffset;
    float penY = run.yOffset;
    float startX = penX;
    float startY = penY;
    mCursorX = penX;
    mCursorY = penY;
    int previous = -1;

    char const* begin = text.c_str();
    char const* cursor = begin;
    for (;;) {
        int at = static_cast<int>(cursor - begin);
        std::uint32_t c = decodeNextUnicodeCharacter(&cursor);
        if (c == 0)
            break;
        penX += f->getKerningAdjustment(previous, static_cast<int>(c)) * scale;
        // CR, LF and the pair CR LF each make one break: the LF after a CR is skipped, but
        // remembered in previous so that a second LF counts again.
        if (c == 10 || c == 13) {
            if (c == 10 && previous == 13) {
                previous = static_cast<int>(c);
                continue;
            }
            mRecords.push_back(run);
            // The finished line is aligned before the next run is stored; otherwise the shift
            // would move the new line as well.
            alignLine(alignment, mLineStartRecord, penX);
            penX = std::fmax(0.0f, leftMargin + indent);
            penY += lineHeight + spacing;
            freshRun(run);
            run.xOffset = penX;
            run.yOffset = penY;
            // A space on the finished line must not serve as a wrap point for the next one.
            mBreakGlyph = -1;
            mBreakRecord = mLineStartRecord = mRecords.size();
            // A cursor after the break stands at the start of the next line.
            if (at < mCursorIndex) {
                mCursorX = penX;
                mCursorY = penY;
            }
            previous = static_cast<int>(c);
            continue;
        }
        // Makes the next character overprint the last: the pen goes back and the glyph stays with
        // no advance. This reaches back no further than the current run.
        if (c == 8) {
            if (run.glyphs.size() > 0) {
                Glyph& last = run.glyphs.back();
                penX -= last.advance;
                last.advance = 0;
            }
            previous = 8;
            continue;
        }
        float widthFactor = 1;
        // Code 0x11 is a break opportunity without width: it is stored as a space whose advance is
        // multiplied by 0.
        if (c == 0x11)
            widthFactor = 0;
        if (c == 0x11 || c == 32) {
            mBreakGlyph = run.glyphs.size();
            // The run is not stored yet; mRecords.size() is the index it will get when pushed, so
            // the record and glyph indices together locate the space later.
            mBreakRecord = mRecords.size();
            c = 32;
        } else if (c == 0xA0) {
            // A no-break space looks like a space, but by skipping the branch above it records no
            // wrap point.
            c = 32;
        } else if (c == '&' && html) {
            // For "&lt;" the cursor stands at "lt;", so a match yields '<' and skips 3 more bytes.
            // An unknown entity leaves the ampersand as it is. An nbsp found here is likewise no
            // wrap point.
            for (int e = 0; e < 4; ++e) {
                auto n = static_cast<int>(std::strlen(htmlCodes[e]));
                if (std::strncmp(cursor, htmlCodes[e], static_cast<std::size_t>(n)) == 0) {
                    c = outCodes[e];
                    cursor += n;
                    break;
                }
            }
        }
        Glyph glyph;
        // Glyph codes have 16 bits, so characters above 0xFFFF are shown as the replacement
        // character 0xFFFD.
        auto code = static_cast<std::uint16_t>(c > 0xFFFF ? 0xFFFD : c);
        // A missing glyph is still added to the run, whether or not it is logged, so the text
        // keeps one glyph per drawn character.
        if (!f->getGlyph(&glyph, code, pixelSize) && s_log_count < kMaxMissingGlyphLogs) {
            ++s_log_count;
            logError("EditTextCharacter::display() -- missing glyph for char %d -- make sure character shapes for "
                     "font %s are being exported into your SWF file!\n",
                     static_cast<int>(c), f->getName().c_str());
        }
        glyph.advance = (glyph.advance + letterSpacing) * scale * widthFactor;
        glyph.size = static_cast<std::uint16_t>(pixelSize);
        glyph.code = code;
        run.glyphs.push_back(glyph);

        float x = penX + glyph.advance;
        if (x < limit) {
            penX = x;
        } else {
            // The glyph that crossed the limit is already in the run. The run is stored first,
            // then its tail is taken back off and moved to the new line.
            mRecords.push_back(run);
            int lineIndex = mRecords.size() - 1;
            freshRun(run);
            penY += lineHeight + spacing;
            run.xOffset = leftMargin;
            run.yOffset = penY;
            float p = leftMargin;
            // w becomes the width of the finished line and p the pen on the new one. With no
            // margins, glyphs 100 wide and a limit of 450, "ab cd" reaches x = 500 at d. The space
            // (100) and the moved c and d (200) come off, so w = 200 and p = 200.
            float w = x;
            TextGlyphRecord& line = mRecords[lineIndex];
            array<Glyph> moved;
            // Without a space on the line the word is split: the last glyph alone moves down.
            if (mBreakGlyph < 0) {
                if (line.glyphs.size() > 0) {
                    moved.push_back(line.glyphs.back());
                    line.glyphs.resize(line.glyphs.size() - 1);
                    w = x - moved[0].advance;
                }
            } else {
                if (mBreakRecord < mRecords.size() && mBreakGlyph < mRecords[mBreakRecord].glyphs.size())
                    w = x - mRecords[mBreakRecord].glyphs[mBreakGlyph].advance;
                int from = mBreakRecord == lineIndex ? mBreakGlyph + 1 : 0;
                for (int i = from; i < line.glyphs.size(); ++i)
                    moved.push_back(line.glyphs[i]);
                // Cutting at the break glyph drops the space itself. When the space lies in an
                // earlier record, this whole run belongs to the word being moved and its record is
                // left empty.
                line.glyphs.resize(mBreakRecord == lineIndex ? std::min(mBreakGlyph, line.glyphs.size()) : 0);
                for (Glyph const& g : moved)
                    w -= g.advance;
            }
            for (Glyph const& g : moved) {
                run.glyphs.push_back(g);
                p += g.advance;
            }
            alignLine(alignment, mLineStartRecord, w);
            mBreakGlyph = -1;
            mBreakRecord = mLineStartRecord = mRecords.size();
            penX = p;
        }
        // at is the byte offset where this character starts, so the caret ends up after the last
        // character that starts before mCursorIndex. With index 2 in "abc", a and b move it and c
        // does not.
        if (at < mCursorIndex) {
            mCursorX = penX;
            mCursorY = penY;
        }
        float bottom = penY + scale * f->getDescent();
        mTextBounds.x_min = std::fmin(mTextBounds.x_min, penX);
        mTextBounds.x_max = std::fmax(mTextBounds.x_max, penX);
        mTextBounds.y_min = std::fmin(mTextBounds.y_min, bottom);
        mTextBounds.y_max = std::fmax(mTextBounds.y_max, bottom);
        previous = static_cast<int>(c);
    }
    mCursorX += scale * f->getLeading();
    // Turns the caret's baseline position into the top of the line, from where showCursor draws
    // downwards.
    mCursorY -= s + (f->getLeading() - f->getDescent()) * scale;
    mRecords.push_back(run);
    // The next appendText or appendImage starts from here. The movement is added rather than the
    // pen position, because startX already holds the margin, the indent and the earlier carry.
    mXCarry += penX - startX;
    mYCarry += penY - startY;
}

// Shifts the records from first onwards by the line's free space. In a field 2000 wide with no
// right margin, a line of width 920 leaves 2000 - 920 - 80 = 1000, so right alignment shifts by
// 1000 and centring by 500. Justified text gets a shift of 0.
void EditTextCharacter::alignLine(int align, int first, float width)
{
    if (align == EditTextCharacterDef::kLeft)
        return;
    Rect const& bounds = mDefinition->getBounds();
    float extra = (bounds.x_max - bounds.x_min) - rightMargin - width - kGutter;
    float shift = 0;
    if (align == EditTextCharacterDef::kRight)
        shift = extra;
    else if (align == EditTextCharacterDef::kCenter)
        shift = extra / 2;
    for (int i = first < 0 ? 0 : first; i < mRecords.size(); ++i) {
        if (mRecords[i].hasXOffset)
            mRecords[i].xOffset += shift;
    }
    mCursorX += shift;
}

// Places an image in the line as a record with a single glyph. A bitmap exported by the movie is
// preferred; without one the host is asked for a texture. If neither gives a bitmap, the layout
// stays as it was.
void EditTextCharacter::appendImage(String const& name, int width, int height)
{
    smart_ptr<BitmapInfo> bitmap;
    MovieDefinition* movie = mDefinition->getOwningMovie();
    CharacterDef* resource = movie ? movie->getExportedResource(name) : nullptr;
    if (auto* bitmapDef = castTo<BitmapCharacterDef>(resource)) {
        bitmap = bitmapDef->getBitmapInfo();
    } else if (HostInterface* host = getHostInterface()) {
        Size size;
        size.width = width;
        size.height = height;
        smart_ptr<HostTexture> texture = host->getTexture(name.c_str(), size);
        if (texture) {
            bitmap = createBitmapInfoEmpty(size.width, size.height);
            bitmap->setTexture(texture.get_ptr());
        }
    }
    if (!bitmap)
        return;
    // A size below 1 means the caller gave none, so the bitmap's own is used.
    if (width < 1)
        width = bitmap->getWidth();
    if (height < 1)
        height = bitmap->getHeight();
    float providerScale = providerScaleOf(getPlayer());
    TextGlyphRecord run;
    float b = static_cast<float>(height) * 20 + mYCarry;
    if (mRecords.size() > 0) {
        run.copyStyle(mRecords[mRecords.size() - 1]);
        // Normally a tall image pushes the line down: 32 pixels need a baseline of 640, so a line
        // at 240 moves there. With imageWrapWidthOnly the image takes up width and leaves the
        // baseline alone.
        run.yOffset = imageWrapWidthOnly ? mRecords[mRecords.size() - 1].yOffset : raiseLine(b);
    } else {
        run.yOffset = b;
    }
    run.xOffset = mXCarry + std::fmax(0.0f, leftMargin + indent);
    run.font = nullptr;
    run.fontId = -1;
    run.color = Color(255, 255, 255, 255);
    run.underline = false;
    // In appendText's scale formula this height gives exactly 1, which suits a glyph whose advance
    // and bounds are already in twips.
    run.textHeight = 1024 * providerScale;
    run.hasXOffset = run.hasYOffset = true;
    run.fontById = false;
    mXCarry += static_cast<float>(width) * 20;
    Glyph glyph;
    glyph.advance = static_cast<float>(width) * 20;
    glyph.bitmap = bitmap;
    glyph.bounds = Rect{0, static_cast<float>(width) * 20, 0, static_cast<float>(height) * 20};
    glyph.size = 1024;
    glyph.index = -1;
    glyph.code = Glyph::kImageCode;
    glyph.kind = Glyph::kImage;
    run.glyphs.push_back(glyph);
    mRecords.push_back(run);
}

// Answers false for names it does not handle, so that getOwnMember can go on to the built-in
// members and the base class.
bool EditTextCharacter::getMember(StringI const& name, FieldValue* out)
{
    EditTextCharacterDef* def = mDefinition.get_ptr();
    if (name == "text" || name == "htmlText") {
        *out = FieldValue::ofString(mText.c_str());
    } else if (name == "textWidth") {
        *out = FieldValue::ofNumber((mTextBounds.x_max - mTextBounds.x_min) / 20);
    } else if (name == "textHeight") {
        *out = FieldValue::ofNumber((mTextBounds.y_max - mTextBounds.y_min) / 20);
    } else if (name == "textColor") {
        *out = FieldValue::ofNumber(textColor.r << 16 | textColor.g << 8 | textColor.b);
    } else if (name == "border") {
        *out = FieldValue::ofBool(def->border);
    } else if (name == "multiline") {
        *out = FieldValue::ofBool(def->multiline);
    } else if (name == "wordWrap") {
        *out = FieldValue::ofBool(def->wordWrap);
    } else if (name == "type") {
        *out = FieldValue::ofString(def->readOnly ? "dynamic" : "input");
    } else if (name == "backgroundColor") {
        *out = FieldValue::ofNumber(backgroundColor.r << 16 | backgroundColor.g << 8 | backgroundColor.b);
    } else {
        return false;
    }
    return true;
}

namespace {
// Takes the low 24 bits as red, green and blue and makes the colour opaque. NaN and infinity give
// black, and -1 gives white.
Color colorOf(FieldValue const& value)
{
    double n = value.toNumber();
    auto rgb = static_cast<std::uint32_t>(std::isfinite(n) ? static_cast<long long>(n) : 0);
    return Color(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
                 255);
}
} // namespace

// Returns true for a known name even when the value changes nothing. border, multiline, wordWrap
// and type are written to the definition, so another field built on the same definition sees them
// too.
bool EditTextCharacter::setMember(StringI const& name, FieldValue const& value)
{
    EditTextCharacterDef* def = mDefinition.get_ptr();
    if (name == "text") {
        setTextValue(value.toString(), false);
    } else if (name == "htmlText") {
        setTextValue(value.toString(), true);
    } else if (name == "textColor") {
        textColor = colorOf(value);
        formatText();
    } else if (name == "backgroundColor") {
        backgroundColor = colorOf(value);
        formatText();
    } else if (name == "border") {
        def->border = value.toBool();
        formatText();
    } else if (name == "multiline") {
        def->multiline = value.toBool();
        formatText();
    } else if (name == "wordWrap") {
        def->wordWrap = value.toBool();
        formatText();
    } else if (name == "type") {
        String type = value.toString();
        // Any other word leaves the type as it is.
        if (String::stricmp(type.c_str(), "input") == 0)
            def->readOnly = false;
        else if (String::stricmp(type.c_str(), "dynamic") == 0)
            def->readOnly = true;
    } else if (name == "imageWrap") {
        imageWrapWidthOnly = value.toString() == "widthOnly";
        formatText();
    } else if (name == "leading") {
        leading = static_cast<float>(value.toNumber() * 20);
        formatText();
    } else {
        return false;
    }
    return true;
}

namespace {
// Depends on the StandardMember enumeration keeping the field's members together between these two
// ends.
bool isFieldMember(StandardMember id)
{
    return id >= kMemberText && id <= kMemberBackgroundColor;
}
} // namespace

bool EditTextCharacter::getOwnMember(String const& name, ASValue* out)
{
    FieldValue v;
    if (isFieldMember(getStandardMember(name)) && getMember(StringI(name), &v)) {
        *out = v.toASValue();
        return true;
    }
    return get_builtin(kBuiltinTextField, name, out) || Character::getOwnMember(name, out);
}

bool EditTextCharacter::setMember(String const& name, ASValue const& value)
{
    StandardMember id = getStandardMember(name);
    // The measured sizes cannot be assigned as field members; they go on to the base class.
    // imageWrap and leading lie outside the range tested by isFieldMember and are matched by name.
    bool own = isFieldMember(id) && id != kMemberTextWidth && id != kMemberTextHeight;
    if ((own || String::stricmp(name.c_str(), "imageWrap") == 0 || String::stricmp(name.c_str(), "leading") == 0) &&
        setMember(StringI(name), FieldValue::of(value)))
        return true;
    bool set = Character::setMember(name, value);
    // Class styles of an HTML text come from the sheet: a new sheet lays the text out again.
    if (mHtml && String::stricmp(name.c_str(), "styleSheet") == 0)
        formatText();
    return set;
}

// Applies a text format: members the format lacks keep their current value. The layout runs once
// at the end, after the font has been settled.
void EditTextCharacter::resetFormat(FieldValueSource const& format)
{
    FieldValue v;
    struct Twips {
        char const* name;
        float* value;
    };
    Twips const lengths[] = {{"leftMargin", &leftMargin}, {"indent", &indent}, {"rightMargin", &rightMargin},
                             {"leading", &leading}, {"letterSpacing", &letterSpacing}};
    for (Twips const& t : lengths) {
        // Formats give pixels: a leftMargin of 5 is stored as 100 twips.
        if (format.getMember(t.name, &v))
            *t.value = static_cast<float>(v.toNumber() * 20);
    }
    if (format.getMember("color", &v))
        textColor = colorOf(v);
    if (format.getMember("size", &v))
        fontHeight = static_cast<float>(v.toNumber() * 20);
    if (format.getMember("align", &v)) {
        String a = v.toString();
        if (a == "left")
            alignment = EditTextCharacterDef::kLeft;
        else if (a == "center")
            alignment = EditTextCharacterDef::kCenter;
        else if (a == "right")
            alignment = EditTextCharacterDef::kRight;
        else if (a == "justify")
            alignment = EditTextCharacterDef::kJustify;
    }
    String name = font ? font->getName() : String();
    bool bold = font && font->isBold();
    bool italic = font && font->isItalic();
    if (format.getMember("font", &v))
        name = v.toString();
    if (format.getMember("bold", &v))
        bold = v.toBool();
    if (format.getMember("italic", &v))
        italic = v.toBool();
    if (format.getMember("imageWrapping", &v))
        imageWrapWidthOnly = v.toString() == "widthOnly";
    // A new font is looked up or created only when name or style differ, or when the field has
    // none yet.
    if (!font || name != font->getName() || bold != font->isBold() || italic != font->isItalic()) {
        MovieDefinition* movie = mDefinition->getOwningMovie();
        Font* exported = castTo<Font>(movie ? movie->getExportedResource(name) : nullptr);
        // An exported font is changed in place, for all its users.
        font = exported ? exported : create<Font>(getPlayer());
        font->setBold(bold);
        font->setItalic(italic);
        font->setName(name);
    }
    formatText();
}

// Handles focus and keys for an editable field. A read-only field refuses every event, focus
// changes included.
bool EditTextCharacter::handleEvent(EventId const& id)
{
    if (mDefinition->readOnly)
        return false;
    Root* root = getRoot();
    // The focus handlers receive one undefined argument.
    ASValue const undefined;
    switch (id.code) {
    case EventId::kSetFocus:
        if (root)
            root->setActiveEntity(this);
        // A repeated focus event must not call the script handler or add the key listener again.
        if (!mFocused) {
            invokeMethod("onSetFocus", &undefined, 1);
            if (root)
                root->addKeyListener(this);
            mFocused = true;
            // Focus puts the caret at the end of the text, and the layout that follows works out
            // where that is.
            mCursorIndex = mText.length();
            formatText();
        }
        return true;
    case EventId::kKillFocus:
        if (mFocused) {
            invokeMethod("onKillFocus", &undefined, 1);
            mFocused = false;
            if (root)
                root->removeKeyListener(this);
            formatText();
        }
        return true;
    case EventId::kKeyPress:
        // The key is processed, yet the event is reported as not handled.
        editText(id.keyCode);
        return false;
    default:
        return false;
    }
}

// Applies one key: caret keys move mCursorIndex, a byte offset, and lay out again, while deletions
// and characters build a new text and store it through setTextValue, so the bound variable
// follows.
void EditTextCharacter::editText(int key)
{
    char const* text = mText.c_str();
    int length = mText.length();
    // The text may have been replaced since the last key, so the index is first brought back into
    // range and onto a character boundary.
    if (mCursorIndex > length)
        mCursorIndex = length;
    if (mCursorIndex < 0)
        mCursorIndex = 0;
    mCursorIndex = boundaryBefore(text, length, mCursorIndex);
    String edited;
    int cursor = mCursorIndex;
    switch (key) {
    case 8: // backspace: the whole character before the cursor
        if (mCursorIndex == 0)
            return;
        cursor = boundaryBefore(text, length, mCursorIndex - 1);
        edited = spliced(mText, cursor, mCursorIndex - cursor, nullptr, 0);
        break;
    case 46: // delete: the whole character at the cursor
        if (mCursorIndex >= length)
            return;
        edited = spliced(mText, mCursorIndex, boundaryAfter(text, length, mCursorIndex + 1) - mCursorIndex, nullptr, 0);
        break;
    case 37:
        mCursorIndex = mCursorIndex > 0 ? boundaryBefore(text, length, mCursorIndex - 1) : 0;
        formatText();
        return;
    case 39:
        // Stepping one byte and then on to the next boundary passes the whole character: from 1 in
        // "aé" the caret goes to 3.
        mCursorIndex = mCursorIndex < length ? boundaryAfter(text, length, mCursorIndex + 1) : length;
        formatText();
        return;
    case 33:
    case 35:
    case 40:
        mCursorIndex = length;
        formatText();
        return;
    case 34:
    case 36:
    case 38:
        mCursorIndex = 0;
        formatText();
        return;
    default: {
        // A key is a character, written as its UTF-8 sequence.
        if (key <= 0 || key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF))
            return;
        char encoded[8];
        int n = 0;
        encodeUnicodeCharacter(encoded, &n, static_cast<std::uint32_t>(key));
        edited = spliced(mText, mCursorIndex, 0, encoded, n);
        cursor = mCursorIndex + n;
        break;
    }
    }
    // The conversion keeps one character for one but may change their lengths (a space before
    // '!' becomes a two-byte no-break space), so the cursor is kept as a character count.
    int charsBefore = String::charCountUTF8(edited.c_str(), cursor);
    // Set before the text, because setTextValue runs the layout, which reads it to place the
    // caret.
    mCursorIndex = cursor;
    setTextValue(edited, false);
    char const* walk = mText.c_str();
    // Stops at the end of the text, so the caret stays valid when the length limit has cut the
    // edit. For "a !" with the caret at 3, the space grows to two bytes and the walk ends at 4.
    for (int k = 0; k < charsBefore && *walk; ++k)
        decodeNextUnicodeCharacter(&walk);
    int placed = static_cast<int>(walk - mText.c_str());
    if (placed != mCursorIndex) {
        mCursorIndex = placed;
        formatText();
    }
}

// Takes the point in the parent's coordinates. The definition's bounds count, edges included, so
// empty areas of the field also catch the mouse.
Character* EditTextCharacter::getTopmostMouseEntity(float x, float y)
{
    if (!getVisible())
        return nullptr;
    Point p = parentToLocal(x, y);
    Rect const& b = mDefinition->getBounds();
    return p.x >= b.x_min && p.x <= b.x_max && p.y >= b.y_min && p.y <= b.y_max ? this : nullptr;
}

// Draws box, filters, text and caret in that order. With text buffering on it runs twice: the
// first call queues the field and saves the current transform, the second, during the flush, draws
// with it.
void EditTextCharacter::display()
{
    if (!getVisible())
        return;
    RenderHandler* handler = getRenderHandler();
    Player* player = getPlayer();
    if (!handler)
        return;
    Root* root = getRoot();
    if (root && root->isTextBufferingEnabled() && !root->isFlushingText()) {
        root->addBufferedText(this);
        mHasSavedTransform = handler->getCompositeTransform(mSavedTransform) != nullptr;
        return;
    }
    Matrix const& world = getWorldMatrix();
    CxForm const& cx = getWorldCxForm();
    // A moved or recoloured field keeps its recording; the handler moves or recolours it.
    if (std::memcmp(&world, &mDrawnMatrix, sizeof world) != 0) {
        mDrawnMatrix = world;
        mCache.positionsDirty = true;
    }
    if (std::memcmp(&cx, &mDrawnCxForm, sizeof cx) != 0) {
        mDrawnCxForm = cx;
        mCache.colorsDirty = true;
    }
    if (player && player->isCullingEnabled()) {
        Rect r = mTextBounds;
        world.transform(&r);
        if (!handler->isVisible(r)) {
            // Returns before the transform is pushed, so there is nothing to pop; clearing the
            // flag keeps a stale transform from a later draw.
            mHasSavedTransform = false;
            return;
        }
    }
    if (mHasSavedTransform)
        handler->pushTransform(mSavedTransform, this);
    Rect const& b = mDefinition->getBounds();
    if (mDefinition->border) {
        handler->setMatrix(world);
        handler->fillStyleColor(0, backgroundColor);
        // Strip order, left to right and then top to bottom, so four points make two triangles.
        // The outline below goes round the corners instead and repeats the first to close.
        float const quad[8] = {b.x_min, b.y_min, b.x_max, b.y_min, b.x_min, b.y_max, b.x_max, b.y_max};
        handler->drawMeshStrip(quad, 4);
        handler->lineStyleColor(Color(0, 0, 0, 255));
        handler->lineStyleWidth(0);
        float const outline[10] = {b.x_min, b.y_min, b.x_max, b.y_min, b.x_max, b.y_max, b.x_min, b.y_max, b.x_min, b.y_min};
        handler->drawLineStrip(outline, 5);
    }
    // Grid fitting applies only while the field is neither rotated nor skewed, that is, with both
    // off-diagonal terms near 0.
    handler->mPixelAlignment = mDefinition->getCsmSettings().gridFit != 0 && std::fabs(world.m01) < 0.001f
                               && std::fabs(world.m10) < 0.001f;
    bool caching = player && player->isRenderCachingEnabled();
    RenderCache* cache = nullptr;
    // A clean recording is replayed. Otherwise the records are drawn again, and with caching on
    // they are recorded on the way; the dirty flag set by formatText forces this after a layout.
    if (caching && !mCache.dirty && mCache.isValid(player->getContext())) {
        handler->draw(&mCache, this);
    } else {
        if (caching) {
            mCache.clear();
            mCache.dirty = true;
            mCache.positionsDirty = mCache.colorsDirty = true;
            mCache.isValid(player->getContext());
            cache = &mCache;
        }
        MovieDefinition* movie = mDefinition->getOwningMovie();
        bool blurred = false;
        Effect const* effect = getEffect();
        if (!g_disableEffectsOnText && effect) {
            // Runs from the last filter to the first, beneath the plain text, which is drawn after
            // the loop.
            for (int i = effect->filters.size() - 1; i >= 0; --i) {
                Filter const& f = effect->filters[i];
                // Clamped before the cast, because a float outside 0 to 255 does not fit the byte.
                auto bx = static_cast<std::uint8_t>(std::fmin(std::fmax(f.blurX, 0.0f), 255.0f));
                auto by = static_cast<std::uint8_t>(std::fmin(std::fmax(f.blurY, 0.0f), 255.0f));
                // Filters keep their colour blue, green, red, alpha.
                Color color(f.color[2], f.color[1], f.color[0], f.color[3]);
                if (f.filterId == 2) {
                    // Strength is in tenths: alpha 51 with strength 20 gives 102, and alpha 128
                    // with strength 25 gives 320, capped at 255. A result of 0 would draw nothing
                    // and is skipped.
                    int alpha = static_cast<int>(static_cast<float>(color.a) * (static_cast<float>(f.glowStrength) / 10.0f));
                    alpha = alpha > 254 ? 255 : alpha;
                    if (alpha <= 0)
                        continue;
                    color.a = static_cast<std::uint8_t>(alpha);
                    Point o(-static_cast<float>(static_cast<int>(f.blurX)) * 20, -static_cast<float>(static_cast<int>(f.blurY)) * 20);
                    displayGlyphRecords(this, mRecords, movie, o, &color, bx > by ? bx : by, 0, 0, cache);
                } else if (f.filterId == 0) {
                    // Moves back by the whole-pixel blur and out along the angle. Blur 4, distance
                    // 10 and angle 0 give x = (-4 + 10) * 20 = 120 and y = -80.
                    Point o((-static_cast<float>(static_cast<int>(f.blurX)) + f.distance * std::cos(f.angle)) * 20,
                            (-static_cast<float>(static_cast<int>(f.blurY)) + f.distance * std::sin(f.angle)) * 20);
                    displayGlyphRecords(this, mRecords, movie, o, &color, 0, bx, by, cache);
                } else if (f.filterId == 1) {
                    if (bx == 0 && by == 0)
                        continue;
                    Point o(-static_cast<float>(bx) * 20, -static_cast<float>(by) * 20);
                    displayGlyphRecords(this, mRecords, movie, o, nullptr, 0, bx, by, cache);
                    // The blurred copy stands in for the text, so the sharp pass below is left
                    // out.
                    blurred = true;
                }
            }
        }
        if (!blurred && mRecords.size() > 0)
            displayGlyphRecords(this, mRecords, movie, Point(), nullptr, 0, 0, 0, cache);
        if (cache)
            mCache.dirty = false;
    }
    // Drawn outside the recording, so the caret does not become part of the cached text.
    if (mFocused)
        showCursor();
    if (mHasSavedTransform) {
        handler->popTransform();
        mHasSavedTransform = false;
    }
    // Comes after the saved transform has been popped, so the callback does not draw under it.
    if (hasDisplayCallback())
        doDisplayCallback();
}

void EditTextCharacter::showCursor()
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    handler->setMatrix(getWorldMatrix());
    handler->lineStyleColor(Color(255, 0, 0, 255));
    handler->lineStyleWidth(40);
    float const line[4] = {mCursorX, mCursorY, mCursorX, mCursorY + fontHeight};
    handler->drawLineStrip(line, 2);
}

// Requests the glyphs of the records already laid out, so it has to run after the layout. Image
// records have no font and are skipped.
void EditTextCharacter::preloadGlyphs(Filter const* filter)
{
    Player* player = getPlayer();
    PlayerContext* context = player ? player->getContext() : nullptr;
    array<std::uint16_t> codes;
    for (TextGlyphRecord const& r : mRecords) {
        if (!r.font)
            continue;
        codes.resize(0);
        for (Glyph const& g : r.glyphs)
            codes.push_back(g.code);
        // The same size in pixels that appendText passes to getGlyph.
        preloadGlyphCodes(context, codes.data(), codes.size(), r.font.get_ptr(), static_cast<int>(r.textHeight / 20), filter);
    }
}

// Mirrors the passes of display(): one request for each filter, then one for the unfiltered
// glyphs.
void EditTextCharacter::preloadGlyphs()
{
    Effect const* effect = getEffect();
    if (!g_disableEffectsOnText && effect) {
        for (Filter const& f : effect->filters)
            preloadGlyphs(&f);
    }
    preloadGlyphs(nullptr);
}

} // namespace vecta
