#pragma once
// The script object: named members found without regard to ASCII case (the stored key keeps
// the case of its first use), a prototype link, a recorded constructor, watch handlers, and
// its side of the player's cycle collector (a mark, thisAlive to mark what it holds strongly,
// clearRefs to drop references to unmarked objects). Names are interned in the player's
// permanent strings, or in the process-wide table once the player is gone.
//
// Every script object is registered in its player's heap when made, so cycles are collected.
// Display characters are script objects too but the heap holds them only weakly: their display
// lists own them, the collector reaches them from the root movie, and one that no root reaches
// drops its references to other unreached objects, so a removed clip in a cycle is freed.
#include "vecta/core/Array.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/object/ASValue.h"

namespace vecta {

class ASEnvironment;
class ASFunction;
class Player;

class ASObject : public RefCounted {
public:
    static constexpr int kClassId = 0;
    // The mark of an object no collection may take.
    static constexpr int kNeverCollected = 2147483647;
    // Prototype chains are followed this far.
    static constexpr int kMaxProtoDepth = 256;
    // Longer member names are refused: each member keeps its own copy of its name.
    static constexpr int kMaxNameLength = 4096;

    explicit ASObject(Player* player, bool registerInHeap = true);
    ~ASObject() override;

    virtual bool is(int classId) const { return classId == kClassId; }
    virtual char const* toString() { return "[object Object]"; }
    virtual double toNumber();
    virtual bool toBool() { return true; }
    virtual char const* typeOf() const { return "object"; }

    virtual bool setMember(String const& name, ASValue const& value);
    // Own members first, then the prototype chain; properties come back bound to this object.
    virtual bool getMember(String const& name, ASValue* out);
    // The members of this object alone (subclasses add their own names here).
    virtual bool getOwnMember(String const& name, ASValue* out);
    virtual bool setMemberAt(int, ASValue const&) { return false; }
    virtual bool getMemberAt(int, ASValue*) { return false; }
    // Pushes the names of the enumerable own members.
    virtual void enumerate(ASEnvironment* env);
    virtual ASObject* getProto() const { return mProto.get_ptr(); }
    void setProto(ASObject* proto) { mProto = proto; }
    virtual void clearRefs(int mark);
    // Marks this object reached by the running collection; what it holds is marked through the
    // player's work list, so long chains cost no native stack.
    void thisAlive();
    // Marks what this object holds strongly (subclasses add their own references).
    virtual void markReferences();
    virtual void copyTo(ASObject* dst);
    // Display characters answer their own environment.
    virtual ASEnvironment* getEnvironment() { return nullptr; }
    // The root's advance listeners (interval timers, loaders) receive the elapsed seconds here.
    virtual void advance(float) {}
    // Called by setMember before a member is stored.
    virtual void notifySetMember(String const&, ASValue const&) {}

    // Debug listing on standard output: the own members, then the prototype two spaces deeper.
    virtual void dump(String& indent);
    void dump();

    bool watch(String const& name, ASFunction* fn, ASValue const& userData);
    bool unwatch(String const& name);

    // Marks the value not enumerated and stores it.
    void builtinMember(String const& name, ASValue const& value);
    void setCtor(ASValue const& c) { mCtor = c; }
    bool getCtor(ASValue* out) const;
    bool isInstanceOf(ASFunction const* fn) const;
    // A fresh prototype for an instance made by new: copies the constructor's prototype
    // members onto this object, keeping the members it already had.
    ASObject* createProto(ASValue const& constructor);
    ASObject* findTarget(char const* path);
    ASObject* findTarget(ASValue const& v);

    ASObject* getThisReference() const { return mThisReference.get_ptr(); }
    void setThisReference(ASObject* object) { mThisReference = object; }
    // Null when the player has gone (the reference is then cleared).
    Player* getPlayer() const { return mPlayer.get_ptr(); }
    ASObject* getGlobal() const;
    int getMark() const { return mMark; }
    void setMark(int mark) { mMark = mark; }
    bool isRegistered() const { return mRegistered; }
    void registerObject();

    // Own members, in the order they were first stored.
    int getMemberCount() const { return mMembers.size(); }
    String const& getMemberName(int i) const { return mMembers[i].name; }
    ASValue const& getMemberValue(int i) const { return mMembers[i].value; }
    void setMemberFlags(int i, std::uint8_t flags) { mMembers[i].value.setFlags(flags); }

protected:
    // The index of the own member with that name (any case), or -1.
    int findMember(String const& name) const;
    // Marks an object held strongly when the collection has not reached it yet.
    static void markValue(ASValue const& v, int mark);
    static bool clearValue(ASValue& v, int mark);
    // The player's current mark, or the never-collected mark without a player.
    int currentMark() const;
    // Releases a value later, from the outermost destructor: freeing a long chain of objects
    // then costs no native stack.
    static void releaseLater(ASValue& v);

private:
    // Keys are copies: an object may outlive the player whose permanent strings named it.
    struct Member {
        String name;
        int hash = 0; // the name's case-folded hash, compared before the texts
        // The permanent string that last found this member: interned names live as long as
        // the library, so the same pointer again is the same name without comparing texts.
        mutable String const* alias = nullptr;
        ASValue value;
    };
    struct Watch {
        String name;
        smart_ptr<ASObject> handler; // held: a handler given as a literal lives only here
        ASValue userData;
    };

    array<Member> mMembers;
    array<Watch>* mWatches = nullptr;
    ASValue mCtor;
    weak_ptr<ASObject> mThisReference;
    smart_ptr<ASObject> mProto;
    weak_ptr<Player> mPlayer;
    int mMark = 0;
    bool mRegistered = false;
    bool mInHeap;
};

// The process-wide permanent string with this text: the interned texts of every player and
// of objects without a live player. They live until clearStaticStrings, which waits for the
// last live player (that player's destruction finishes a clear asked for while it lived).
String const* getStaticString(String const& text);
void clearStaticStrings();
void clearStaticStringsIfPending();

} // namespace vecta
