#pragma once
// One clip of the HUD movie as the touch controls drive it: visibility, numeric members
// ("_xscale", "_alpha"), the methods its own scripts answer ("setAnim", "setFrame",
// "setImageForm"), bounds and position in twips. The controls never hold the movie's objects
// directly, so a clip that has gone answers neutral values and a control without a movie works.
#include <memory>
#include <string>

class HudClip {
public:
    struct Bounds {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    virtual ~HudClip() = default;
    virtual bool IsValid() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMember(char const* name, double value) = 0;
    virtual void SetMember(char const* name, bool value) = 0;
    virtual void Invoke(char const* method, double argument) = 0;
    virtual void Invoke(char const* method, char const* argument) = 0;
    // One argument of a method: a number, a text or a boolean.
    struct Value {
        enum Kind { kNumber, kText, kBool } kind = kNumber;
        double number = 0;
        std::string text;
        bool flag = false;
        Value(double n) : kind(kNumber), number(n) {}
        Value(int n) : kind(kNumber), number(n) {}
        Value(char const* t) : kind(kText), text(t ? t : "") {}
        Value(std::string t) : kind(kText), text(std::move(t)) {}
        Value(bool b) : kind(kBool), flag(b) {}
    };
    // A method of several arguments (eight at most reach the movie).
    virtual void InvokeValues(char const* method, Value const* arguments, int count) = 0;
    virtual bool IsPlaying() const = 0;
    // Goes to the frame (counted as the movie counts them) and stops there.
    virtual void GotoFrame(int frame) = 0;
    // The text of a text field clip, plain or HTML.
    virtual void SetText(char const* text, bool html) = 0;
    // Bounds relative to the clip's own position, twips.
    virtual Bounds GetBounds() const = 0;
    // The world position of the clip's parent, twips.
    virtual void GetParentWorldPosition(float& x, float& y) const = 0;
    // Position inside the parent, twips.
    virtual void SetPosition(float x, float y) = 0;
    // The parent is the root of one of the HUD's screens.
    virtual bool IsTopLevel() const = 0;
};

// Finds clips of the HUD screen by path; null when the path names none.
class HudClipSource {
public:
    virtual ~HudClipSource() = default;
    virtual std::unique_ptr<HudClip> FindClip(char const* path) = 0;
};
