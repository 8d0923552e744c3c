#pragma once
// What action bytes run against: the operand stack, four global registers, the registers of
// the function2 calls in progress, the current target and the local variables of the script
// calls in progress. It resolves names and paths (slash form /a/b:c, dot form a.b.c) through
// with scopes, locals, the target, the standard names and the global object.
//
// Movie bytes are outside input: every stack and register access is checked; reading below
// the bottom gives undefined and register numbers outside a call's own read undefined.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/object/ASValue.h"

namespace vecta {

class ASObject;
class Character;
class Player;

struct WithStackEntry {
    smart_ptr<ASObject> object;
    int end = 0;
};

class ASEnvironment {
public:
    explicit ASEnvironment(Player* player);
    ASEnvironment(ASEnvironment const&) = delete;
    ASEnvironment& operator=(ASEnvironment const&) = delete;
    ~ASEnvironment();

    // Stack. top(0) is S0; positions past the bottom read as a shared undefined.
    void push(ASValue const& v) { mStack.push_back(v); }
    // A new undefined value on top, to be set in place.
    ASValue& pushSlot() { return mStack.push_default(); }
    ASValue pop();
    void drop(int n) { mStack.truncate(mStack.size() - n); }
    ASValue& top(int distance)
    {
        int i = mStack.size() - 1 - distance;
        if (distance < 0 || i < 0)
            return missing();
        return mStack[i];
    }
    ASValue const& bottom(int index) const;
    int getStackSize() const { return mStack.size(); }
    // Cuts the stack back, or refills it with undefined up to the size.
    void setStackSize(int size);

    ASValue& globalRegister(int n) { return mGlobalRegisters[n]; }
    array<ASValue>& localRegisters() { return mLocalRegisters; }
    // Register n of the innermost function2 call; null outside its range.
    ASValue* localRegister(int n);
    // The register count of the innermost function2 call.
    void pushRegisterFrame(int count);
    void popRegisterFrame();

    Player* getPlayer() const { return mPlayer.get_ptr(); }
    Character* getTarget() const;
    ASObject* getTargetObject() const { return mTarget; }
    void setTarget(Character* target);
    // An empty string returns to the initial target; a path or object names the new one; a
    // path that reaches no display character changes nothing.
    void setTarget(ASValue const& where, Character* initialTarget);
    // The character that owns this environment: held without a count, so the pair is no cycle.
    void setOwner(Character* owner) { mOwner = owner; }

    // Loads a movie file (relative to the player's folder) in place of the target clip, or with
    // an empty url unloads the target; answers the character now in the target's place.
    Character* loadFile(char const* url, ASValue const& target);

    ASObject* findTarget(char const* path) const;
    ASObject* findTarget(ASValue const& v) const;
    bool getMember(String const& name, ASValue* out) const;
    void setMember(String const& name, ASValue const& value);

    // Locals. A slot with an empty name is a call's barrier.
    int findLocal(String const& name, bool ignoreBarrier) const;
    void addLocal(String const& name, ASValue const& value);
    void declareLocal(String const& name);
    void setLocal(String const& name, ASValue const& value);
    int getLocalFrameSize() const { return mLocalNames.size(); }
    void setLocalFrameSize(int size);
    ASValue& localValue(int index) { return mLocalValues[index]; }

    ASValue getVariable(String const& name, array<WithStackEntry> const& withStack, int* withIndex = nullptr) const;
    ASValue getVariableRaw(String const& name, array<WithStackEntry> const& withStack, int* withIndex = nullptr) const;
    void setVariable(String const& name, ASValue const& value, array<WithStackEntry> const& withStack);
    void setVariableRaw(String const& name, ASValue const& value, array<WithStackEntry> const& withStack);
    static bool parsePath(String const& varPath, String* path, String* var);

    void thisAlive();
    void clearRefs(int mark);

private:
    static ASValue& missing();

    array<ASValue> mStack;
    ASValue mGlobalRegisters[4];
    array<ASValue> mLocalRegisters;
    array<int> mRegisterFrames; // register count + 1 of each function2 call in progress
    ASObject* mTarget = nullptr; // counted unless it is the owner
    Character* mOwner = nullptr;
    array<String> mLocalNames;
    array<ASValue> mLocalValues;
    weak_ptr<Player> mPlayer;
};

// The url itself when absolute (a second character ':' or a leading '/'), else appended to
// the working folder.
String getFullURL(String const& workdir, char const* url);
// 1 for ".swf", 2 for ".jpg" (any case, more than four characters), else 0.
int getFileType(char const* url);

} // namespace vecta
