#pragma once
// The native methods of movie clips: timeline control, depths, making and removing clips,
// hit tests, bounds and point conversion, dragging, loading movies, the frame rate, and
// drawing into the clip's canvas. Scripts see depths shifted down by 16384 and work in pixels;
// the display side works in display depths and twips.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

class Canvas;
class SpriteInstance;

class ASSprite {
public:
    // Script depths are display depths less this.
    static constexpr int kDepthOffset = 16384;

    // The call's this object when it is a clip, else the environment's target when that is.
    static SpriteInstance* spriteGetPtr(FunctionCall const& call);
    // The clip's canvas, made with its showing child on first use.
    static Canvas* getCanvas(SpriteInstance* clip);

    // "MovieClip": a clip of an empty definition under the root movie, in no display list.
    static void ctor(FunctionCall const& call);
    // Puts the clip methods into the built-in map of clips.
    static void fillMethodMap();
    // Publishes "MovieClip" on the global object.
    static void registerClass(ASObject* global);

    static void play(FunctionCall const& call);
    static void stop(FunctionCall const& call);
    static void gotoAndStop(FunctionCall const& call);
    static void gotoAndPlay(FunctionCall const& call);
    static void nextFrame(FunctionCall const& call);
    static void prevFrame(FunctionCall const& call);
    static void getBytesLoaded(FunctionCall const& call);
    static void getBytesTotal(FunctionCall const& call);
    static void swapDepths(FunctionCall const& call);
    static void duplicateMovieClip(FunctionCall const& call);
    static void getDepth(FunctionCall const& call);
    static void createEmptyMovieClip(FunctionCall const& call);
    static void removeMovieClip(FunctionCall const& call);
    static void hitTest(FunctionCall const& call);
    static void getBounds(FunctionCall const& call);
    static void localToGlobal(FunctionCall const& call);
    static void globalToLocal(FunctionCall const& call);
    static void startDrag(FunctionCall const& call);
    static void stopDrag(FunctionCall const& call);
    static void loadMovie(FunctionCall const& call);
    static void unloadMovie(FunctionCall const& call);
    static void getNextHighestDepth(FunctionCall const& call);
    static void getInstanceAtDepth(FunctionCall const& call);
    static void createTextField(FunctionCall const& call);
    static void attachMovie(FunctionCall const& call);
    static void setFPS(FunctionCall const& call);
    // "addFrameScript".
    static void addScript(FunctionCall const& call);

    // Drawing.
    static void beginFill(FunctionCall const& call);
    static void endFill(FunctionCall const& call);
    static void lineStyle(FunctionCall const& call);
    static void moveTo(FunctionCall const& call);
    static void lineTo(FunctionCall const& call);
    static void curveTo(FunctionCall const& call);
    static void clear(FunctionCall const& call);
};

} // namespace vecta
