#pragma once
// The game's safe reference to one display object: it never keeps the character alive and
// never dangles. Every operation first resolves the character and does nothing (or answers a
// neutral value) when it is gone. With resolve-by-path set, a handle whose character died or
// left the display list finds whatever now stands at the recorded target path.
#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Point.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/display/Character.h"

namespace vecta {

class ZirazuZI;

class CharacterHandle {
public:
    CharacterHandle() = default;
    CharacterHandle(Character* c) { *this = c; }
    CharacterHandle(CharacterHandle const& other) = default;

    CharacterHandle& operator=(Character* c);
    // Takes the other's owner, character and path; keeps this handle's resolve-by-path flag.
    CharacterHandle& operator=(CharacterHandle const& other);

    Character* getCharacter() const;
    bool isValid() const { return getCharacter() != nullptr; }
    ZirazuZI* getPlayer() const { return mOwner; }
    void setResolveByPath(bool on) { mResolveByPath = on; }

    bool operator==(CharacterHandle const& other) const { return getCharacter() == other.getCharacter(); }
    bool operator!=(CharacterHandle const& other) const { return !(*this == other); }
    bool operator==(Character const* c) const { return getCharacter() == c; }
    bool operator!=(Character const* c) const { return !(*this == c); }
    bool operator<(CharacterHandle const& other) const { return getCharacter() < other.getCharacter(); }
    bool isTextField() const;
    bool isSprite() const;

    // Text fields: the text (plain, or HTML laid out by the field's HTML subset), written to the
    // field's bound variable too; glyph preloading for the text (and below a clip, for every
    // text field under it). Other characters ignore them; getText answers empty.
    void setText(char const* text);
    void setHtml(char const* html);
    // printf-style, through one buffer of 8,192 bytes shared by every handle; longer texts are
    // cut there.
    void formatText(char const* format, ...) __attribute__((format(printf, 2, 3)));
    void formatHtml(char const* format, ...) __attribute__((format(printf, 2, 3)));
    String getText() const;
    void preloadGlyphs() const;

    // Tree and names.
    String const& getName() const;
    String getTarget() const;
    CharacterHandle getParent() const;
    void getChildren(array<CharacterHandle>& out) const;
    int getDepth() const;
    int getHighestDepth() const;
    // Script depth: display depth minus 16384.
    void swapDepths(int depth);
    void removeMovieClip();
    CharacterHandle duplicateMovieClip(char const* name, int depth);
    // Loads the movie or image at the url into the character's place, as a script's loadMovie.
    void loadMovie(char const* url);

    // Playback (movie clips only); frames are 0-based.
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    bool gotoAndStop(char const* label);
    bool gotoAndPlay(char const* label);
    void stop();
    void play();
    bool isPlaying() const;
    int getCurrentFrame() const;
    int getTotalFrames() const;
    int getFrameIdFromLabel(char const* label) const;

    // Visibility and input.
    void setVisible(bool visible);
    bool isVisible() const;
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setInputEventHandler();
    // Shows the character on a mesh of the 3-D scene (see Character::attachSceneNode).
    void attachSceneNode(lumora::scene::ISceneNode* node, SceneNodeParameters const& parameters);
    void detachSceneNode();
    void registerDisplayCallback(Character::DisplayCallback callback, void* userData);

    // Script access. A method call runs in the clip's environment (a text field's or shape's
    // parent clip's); false when there is none. Variables are movie clips' only.
    bool invokeMethod(char const* name, ASValue const* args = nullptr, int count = 0) const;
    ASValue getMember(char const* name) const;
    void setMember(char const* name, ASValue const& value) const;
    ASValue getLocalVariable(char const* name) const;
    void setLocalVariable(char const* name, ASValue const& value) const;

    // Transform, twips.
    Matrix getMatrix() const;
    void setMatrix(Matrix const& m);
    Matrix getWorldMatrix() const;
    Point getPosition() const;
    Point getWorldPosition() const;
    void setPosition(Point const& p);
    void setX(float x);
    void setY(float y);
    // Radians.
    float getRotation() const;
    void setRotation(float degrees);
    void getBound(Rect* r) const;
    void getWorldBound(Rect* r) const;

    // Colour and effects.
    CxForm getCxForm() const;
    void setCxForm(CxForm const& cx);
    // 0xAARRGGBB colours: multipliers are bytes / 255, additions the bytes.
    void setCxForm(unsigned int multiply, unsigned int add);
    void setAlpha(float alpha);
    float getAlpha() const;
    Effect const& getEffect() const;
    void setEffect(Effect const& effect);
    // The colour of a drop shadow or glow filter of the current effect.
    void setColorFilter(int index, unsigned int color);

private:
    ZirazuZI* mOwner = nullptr;
    mutable weak_ptr<Character> mCharacter;
    String mPath;
    bool mResolveByPath = false;
};

} // namespace vecta
