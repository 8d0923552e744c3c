#pragma once
// The top of one playing movie: its definition and root movie clip. It turns elapsed time into
// frames at the movie's rate (a time accumulator that starts at one second, so the first
// advance runs the first frame), runs the first-frame start-up (init actions, construction,
// onLoad), maps the movie onto a viewport with a scale mode, converts between screen and movie
// coordinates, and keeps the last mouse position, the drag state and the input focus.
#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Point.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/display/Character.h"
#include "vecta/script/object/Listener.h"
#include "vecta/script/net/LocalConnectionManager.h"

namespace vecta {

class MovieDefImpl;
class SpriteInstance;

class Root : public RefCounted {
public:
    enum ScaleMode { kExact = 0, kFill = 1, kFit = 2 };

    Root(Player* player, MovieDefImpl* definition);
    ~Root() override;

    // A root with its root movie clip, frame 0 built; null without a definition.
    static Root* create(Player* player, MovieDefImpl* definition);

    void setRootMovie(Character* movie) { mRootMovie = movie; }
    // A movie loaded into the root takes the place of the root's movie: its definition, frame
    // rate and first frame. Answers the new root movie.
    Character* replaceMovie(MovieDefImpl* definition);
    Character* getRootMovie() const { return mRootMovie.get_ptr(); }
    SpriteInstance* getRootClip() const;
    MovieDefImpl* getMovieDefinition() const { return mDefinition.get_ptr(); }
    Player* getPlayer() const { return mPlayer.get_ptr(); }

    int getMovieVersion() const;
    int getMovieWidth() const;
    int getMovieHeight() const;
    float getMovieFPS() const;
    int getCurrentFrame() const;
    float getPixelScale() const { return mPixelScale; }
    // Degrees; the camera of 3-D clips.
    static constexpr float kDefaultFieldOfView = 55.0f;
    float getFieldOfView() const { return mFieldOfView; }
    // The eye distance the drawing uses for this movie's camera (twips).
    float getCameraDistance() const;
    void setFieldOfView(float degrees) { mFieldOfView = degrees; }
    float getFrameInterval() const { return mFrameInterval; }
    float getTimeAccumulator() const { return mTimeAccumulator; }
    // The LocalConnection messages of this movie, delivered at the start of each advance.
    LocalConnectionManager& getLocalConnectionManager() { return mConnections; }
    // Objects advanced with the elapsed time at the start of each advance (interval timers,
    // loaders); held weakly, but kept alive by every collection while listed.
    Listener& getAdvanceListeners() { return mAdvanceListeners; }
    // The controller the game marks active (scripts read it with getActiveController).
    int getActiveController() const { return mActiveController; }
    void setActiveController(int controller) { mActiveController = controller; }
    bool isFirstFrameDone() const { return mFirstFrameDone; }

    // 1 to 120 frames per second; other values are ignored.
    void setFrameRate(float fps);
    // Runs the frames that the elapsed time pays for: at most one without catch-up, each
    // advanced by the elapsed time; with catch-up every whole interval, each by one interval.
    void advance(float seconds, bool catchUp);
    void display();
    // The two halves of display around the drawing, for drawing one character by itself.
    void beginDisplay();
    void endDisplay();
    // The last pointer sample in screen pixels.
    Point const& getLastPointer() const { return mLastPointer; }
    void setLastPointer(float x, float y) { mLastPointer = Point{x, y}; }

    void setDisplayViewport(int x, int y, int w, int h);
    void setDisplayBounds(int x, int y, int w, int h, ScaleMode mode);
    void getDisplayBounds(int* x, int* y, int* w, int* h) const;
    float getDisplayRatio(int w, int h) const;
    void screenToLogical(Point& p) const;
    void logicalToScreen(Point& p) const;

    void setBackgroundColor(Color const& color) { mBackground = color; }
    Color const& getBackgroundColor() const { return mBackground; }
    void setBackgroundAlpha(float alpha);
    float getBackgroundAlpha() const { return mBackground.a / 255.0f; }

    // Characters with a key-press handler, held weakly; display lists keep them registered.
    void addKeyListener(Character* ch);
    void removeKeyListener(Character* ch);
    int getKeyListenerCount();
    // A key going down reaches the key listeners as onKeyPress with its code; a key going up
    // reaches none.
    void notifyKeyEvent(int keyCode, bool down);

    void notifyMouseState(int x, int y, int buttons);
    // Gives the root clip a string member for every "name=value" pair of the text (pairs
    // separated by ","); a pair without "=" ends the list.
    void setFlashVars(String const& text);
    void getMouseState(int* x, int* y, int* buttons) const;

    // An active drag is stopped first. Bounds in the Rect order (x min, x max, y min, y max).
    void startDrag(Character* ch, bool lockCentre, bool bounded, Rect const& bounds);
    void stopDrag()
    {
        mDrag.target = nullptr;
        markDragTarget(nullptr);
    }
    Character::DragState const& getDragState() const { return mDrag; }
    void setDragState(Character::DragState const& state)
    {
        mDrag = state;
        markDragTarget(state.target);
    }

    int getViewportWidth() const { return mViewportW; }
    int getViewportHeight() const { return mViewportH; }
    int getBoundWidth() const { return mBoundsW; }
    int getBoundHeight() const { return mBoundsH; }

    // Switches the front end passes through.
    void setTextBufferingEnabled(bool on) { mTextBuffering = on; }
    bool isTextBufferingEnabled() const { return mTextBuffering; }
    // With text buffering on, text fields queue themselves while the movie draws and are drawn
    // together at its end, so that their glyph quads from the shared glyph texture follow each
    // other.
    void addBufferedText(Character* text) { mBufferedTexts.push_back(text); }
    bool isFlushingText() const { return mFlushingText; }
    void flushBufferedText();
    void setAutoLoadGlyphsEnabled(bool on) { mAutoLoadGlyphs = on; }
    bool isAutoLoadGlyphsEnabled() const { return mAutoLoadGlyphs; }
    void setGarbageCollectorTime(int ms) { mCollectionBudget = ms; }
    int getGarbageCollectorTime() const { return mCollectionBudget; }

    void setActiveEntity(Character* ch) { mActiveEntity = ch; }
    Character* getActiveEntity() const { return mActiveEntity.get_ptr(); }

private:
    float movieWidth() const;
    float movieHeight() const;
    // Moves this root's drag mark to the character its drag names now (none for null).
    void markDragTarget(Character* target);

    smart_ptr<MovieDefImpl> mDefinition;
    smart_ptr<Character> mRootMovie;
    // The movie a load into the root replaced: its own scripts may still be running, so it
    // lives until the next advance.
    smart_ptr<Character> mReplacedMovie;
    int mViewportX = 0, mViewportY = 0, mViewportW = 1, mViewportH = 1;
    int mBoundsX = 0, mBoundsY = 0, mBoundsW = 1, mBoundsH = 1;
    float mPixelScale = 1.0f;
    float mFieldOfView = kDefaultFieldOfView;
    Color mBackground;
    int mMouseX = 0, mMouseY = 0, mMouseButtons = 0;
    Character::DragState mDrag;
    // The character holding this root's drag mark; weak, as a dragged clip may die mid-drag.
    weak_ptr<Character> mDragMarked;
    bool mFirstFrameDone = false;
    bool mTextBuffering = false;
    bool mAutoLoadGlyphs = false;
    int mCollectionBudget = 10;
    smart_ptr<Character> mActiveEntity;
    array<weak_ptr<Character>> mKeyListeners;
    array<smart_ptr<Character>> mBufferedTexts;
    bool mFlushingText = false;
    float mTimeAccumulator = 1.0f;
    // Movie time until the next mark pass of the player's collector; the first frame starts one.
    float mCollectCountdown = 0.0f;
    LocalConnectionManager mConnections;
    Listener mAdvanceListeners;
    int mActiveController = 0;
    Point mLastPointer{0.0f, 0.0f};
    float mFrameInterval = 1.0f;
    weak_ptr<Player> mPlayer;
};

} // namespace vecta
