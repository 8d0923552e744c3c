/*
 * Implements the script object: an array of named members, a prototype link, a recorded
 * constructor and optional watches. Reads try the built-in table, then the object's own members,
 * then its prototypes; writes go through setMember, which runs a property's setter, or a watch
 * handler and the notify hook, before it stores. For collection, thisAlive stamps an object with
 * the player's current mark, markReferences passes this on to what the object holds, and clearRefs
 * cuts references to objects with an older mark. Permanent strings, shared by address, are also
 * kept here.
 */
#include "vecta/script/object/ASObject.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "vecta/core/Hash.h"
#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/display/Root.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"
#include "vecta/swf/Stream.h"

namespace vecta {
namespace {

hash<String, String*, string_hash_functor>& staticStrings()
{
    static hash<String, String*, string_hash_functor> s_table;
    return s_table;
}

array<String*>& staticStringList()
{
    static array<String*> s_list;
    return s_list;
}

bool sameName(String const& a, String const& b)
{
    // The hash is compared first to avoid most text comparisons, which requires getHash to give
    // the same value for names that differ only in case.
    return &a == &b || (a.getHash() == b.getHash() && String::stricmp(a.c_str(), b.c_str()) == 0);
}

} // namespace

namespace {
// Records that a clear was asked for while players were alive, for clearStaticStringsIfPending to
// carry out.
bool s_clearPending = false;
}

void clearStaticStringsIfPending()
{
    if (s_clearPending)
        clearStaticStrings();
}

String const* getStaticString(String const& text)
{
    String* found = nullptr;
    if (staticStrings().get(text, &found))
        return found;
    // There is one permanent string per text and it stays at its address until the clear, so
    // members and values may keep the bare pointer without counting a reference.
    String* s = create<String>(text);
    s->setPermanent(true);
    staticStrings().add(*s, s);
    staticStringList().push_back(s);
    return s;
}

void clearStaticStrings()
{
    // Live players hand out these strings as their own: they go with the last one.
    if (Player::getLiveCount() > 0) {
        s_clearPending = true;
        return;
    }
    s_clearPending = false;
    // The table is emptied before the strings are destroyed, so no look-up can return a dead one.
    staticStrings().clear();
    for (String* s : staticStringList())
        destroy(s);
    staticStringList().release_buffer();
}

ASObject::ASObject(Player* player, bool registerInHeap) : mPlayer(player), mInHeap(registerInHeap)
{
    registerObject();
    // A new object starts at the current mark and so counts as reached if it is made during a
    // collection.
    if (Player* p = getPlayer())
        mMark = p->getCurrentMark();
}

namespace {

// Values whose release was put off by destructors, drained by the outermost one.
struct Graveyard {
    std::vector<ASValue> values;
    bool draining = false;
};
thread_local Graveyard t_graveyard;

} // namespace

void ASObject::releaseLater(ASValue& v)
{
    // The copy in the list takes its own reference before v gives up its one, so nothing is
    // destroyed here. Only objects and properties can set off further destructors; other values
    // are released at once.
    if (v.toObject() || v.isProperty())
        t_graveyard.values.push_back(v);
    v.setUndefined();
}

// Hands over its references instead of dropping them directly, so a long chain of objects does not
// nest destructors. With a holding b and b holding c, destroying a lists b; the loop below pops b,
// whose destructor lists c and returns because draining is set; the same loop then pops c.
ASObject::~ASObject()
{
    for (int i = 0; i < mMembers.size(); ++i)
        releaseLater(mMembers[i].value);
    releaseLater(mCtor);
    if (mProto) {
        // The prototype is wrapped in a value so that its release can be put off like the others.
        ASValue proto(mProto.get_ptr());
        mProto = nullptr;
        releaseLater(proto);
    }
    if (mWatches) {
        for (int i = 0; i < mWatches->size(); ++i) {
            ASValue handler((*mWatches)[i].handler.get_ptr());
            (*mWatches)[i].handler = nullptr;
            releaseLater(handler);
            releaseLater((*mWatches)[i].userData);
        }
        destroy(mWatches);
    }
    Graveyard& g = t_graveyard;
    if (g.draining)
        return;
    g.draining = true;
    while (!g.values.empty()) {
        // Taken out before the pop and released at the end of the pass, because its destructor may
        // push more values onto the vector.
        ASValue last = g.values.back();
        g.values.pop_back();
    }
    g.draining = false;
}

void ASObject::registerObject()
{
    Player* player = getPlayer();
    // An object without a player stays unregistered; setMember calls this again whenever it is
    // about to add a member.
    if (!player || mRegistered)
        return;
    mRegistered = true;
    if (mInHeap)
        player->registerObject(this);
    else
        player->registerOutsideHeap(this);
}

ASObject* ASObject::getGlobal() const
{
    Player* player = getPlayer();
    return player ? player->getGlobal() : nullptr;
}

int ASObject::currentMark() const
{
    Player* player = getPlayer();
    return player ? player->getCurrentMark() : kNeverCollected;
}

double ASObject::toNumber()
{
    double d = 0;
    char const* text = toString();
    // Text that is not wholly a number gives NaN, as does a null text.
    return text && parseNumber(text, &d) ? d : getNAN();
}

int ASObject::findMember(String const& name) const
{
    // Members are scanned in order, cheapest test first: the hash, then the address of a name
    // matched before, then the text without regard to case.
    int hash = name.getHash();
    char const* text = name.c_str();
    Member const* members = mMembers.data();
    int count = mMembers.size();
    for (int i = 0; i < count; ++i) {
        Member const& m = members[i];
        if (m.hash != hash)
            continue;
        if (m.alias == &name)
            return i;
        if (String::stricmp(m.name.c_str(), text) == 0) {
            // Only a permanent string may be remembered by address. The address of a temporary one
            // could later belong to a different name.
            if (name.isPermanent())
                m.alias = &name;
            return i;
        }
    }
    return -1;
}

bool ASObject::setMember(String const& name, ASValue const& value)
{
    // A setter, watch handler or hook may drop the last outside reference to this object while the
    // write is under way.
    smart_ptr<ASObject> keep(this);
    int index = findMember(name);
    // Writing to a property runs its setter and returns, without reaching the watches, the notify
    // hook or the member slot.
    if (index >= 0 && mMembers[index].value.isProperty()) {
        ASValue bound;
        if (getMember(name, &bound) && bound.isProperty()) {
            bound.setPropertyValue(value);
        } else {
            // getMember may answer with something else, since built-ins come before members. The
            // stored property is then bound on a copy, so the member itself keeps no target.
            ASValue stored = mMembers[index].value;
            stored.setPropertyTarget(this);
            stored.setPropertyValue(value);
        }
        return true;
    }
    if (index < 0) {
        // The limit applies to new names only. A refused name is logged and still reported as
        // handled.
        if (name.length() > kMaxNameLength) {
            logError("error: a member name of %d bytes is refused\n", name.length());
            return true;
        }
        registerObject();
    }
    if (mWatches) {
        for (int i = 0; i < mWatches->size(); ++i) {
            // The watch is copied because its handler may call watch or unwatch and change the
            // array.
            Watch w = (*mWatches)[i];
            if (!sameName(w.name, name))
                continue;
            ASValue old;
            if (index >= 0)
                old = mMembers[index].value;
            ASEnvironment env(getPlayer());
            // Arguments are read from the top of the stack down, so this order gives the handler
            // the name, the old value, the new value and the user data.
            env.push(w.userData);
            env.push(value);
            env.push(old);
            env.push(ASValue(name));
            ASValue scratch;
            ASValue thisValue(this);
            if (auto* fn = castTo<ASFunction>(w.handler.get_ptr())) {
                FunctionCall call{&scratch, this, thisValue, &env, 4, env.getStackSize() - 1, name.c_str()};
                (*fn)(call);
            }
            // watch keeps one entry per name, so no second match can follow.
            break;
        }
    }
    notifySetMember(name, value);
    // Members are never removed, so a member found before the hook is still at its index;
    // a new one may have been made by the watch or the hook.
    if (index < 0)
        index = findMember(name);
    if (index >= 0) {
        // A read-only member silently keeps its value. Otherwise the assignment brings the new
        // value's flags along with it.
        if (!(mMembers[index].value.getFlags() & ASValue::kReadOnly))
            mMembers[index].value = value;
        return true;
    }
    Member m;
    m.name = name;
    // The hash is stored with the member so that findMember can skip other names without touching
    // their text.
    m.hash = m.name.getHash();
    if (name.isPermanent())
        m.alias = &name;
    mMembers.push_back(m);
    mMembers[mMembers.size() - 1].value = value;
    return true;
}

bool ASObject::getOwnMember(String const& name, ASValue* out)
{
    int index = findMember(name);
    if (index < 0)
        return false;
    ASValue const& stored = mMembers[index].value;
    // A stored property is handed out unbound, with its flags. getMember binds it afterwards to
    // the object the read started from.
    if (stored.isProperty()) {
        *out = ASValue();
        out->setProperty(stored.toProperty());
        out->setFlags(stored.getFlags());
    } else {
        *out = stored;
    }
    return true;
}

bool ASObject::getMember(String const& name, ASValue* out)
{
    // Built-in methods and the game's natives answer before any member of the object.
    if (mayBeBuiltin(kBuiltinObject, name) && get_builtin(kBuiltinObject, name, out))
        return true;
    // The chain is walked without recursion: a long chain of prototypes costs no stack.
    ASObject* p = this;
    // The depth limit also ends the walk when prototypes form a ring.
    for (int depth = 0; p && depth < kMaxProtoDepth; ++depth) {
        if (p->getOwnMember(name, out)) {
            // The target is the object that was asked, not the prototype that holds the property,
            // so an inherited getter runs on the right object.
            if (out->isProperty())
                out->setPropertyTarget(this);
            return true;
        }
        p = p->getProto();
    }
    return false;
}

void ASObject::enumerate(ASEnvironment* env)
{
    for (int i = 0; i < mMembers.size(); ++i) {
        if (!(mMembers[i].value.getFlags() & ASValue::kDontEnum))
            env->push(ASValue(mMembers[i].name));
    }
}

void ASObject::copyTo(ASObject* dst)
{
    if (!dst)
        return;
    for (int i = 0; i < mMembers.size(); ++i) {
        // Name and value are copied first, because setMember can run script that adds members here
        // and moves the array.
        String name = mMembers[i].name;
        ASValue value = mMembers[i].value;
        dst->setMember(name, value);
    }
}

void ASObject::builtinMember(String const& name, ASValue const& value)
{
    ASValue v = value;
    // Marks the member as hidden from enumerate; the caller's own flags on the value are replaced.
    v.setFlags(ASValue::kDontEnum);
    setMember(name, v);
}

bool ASObject::getCtor(ASValue* out) const
{
    if (!mCtor.isFunction())
        return false;
    *out = mCtor;
    return true;
}

bool ASObject::isInstanceOf(ASFunction const* fn) const
{
    ASObject const* o = this;
    // Every level of the prototype chain is tested, so an object is also an instance of its base
    // classes. Script functions match by identity, native ones by callback.
    for (int depth = 0; o && depth < kMaxProtoDepth; ++depth) {
        ASValue c;
        ASFunction const* ctor = o->getCtor(&c) ? c.toFunction() : nullptr;
        if (ctor) {
            if (ctor == fn && castTo<ASScriptFunction const>(fn))
                return true;
            auto const* a = castTo<ASCppFunction const>(fn);
            auto const* b = castTo<ASCppFunction const>(ctor);
            if (a && b && a->getCallback() == b->getCallback())
                return true;
        } else if (auto const* a = castTo<ASCppFunction const>(fn)) {
            // Without a recorded constructor an object is a plain Object.
            if (a->getCallback() == object_ctor)
                return true;
        }
        o = o->getProto();
    }
    return false;
}

// Gives the object a fresh prototype and applies a class to it. The members of the class's
// "prototype" are copied into this object itself, while the new prototype carries only the
// recorded constructor of the base, which lets isInstanceOf climb one level. The returned pointer
// is held by mProto, not by the caller.
ASObject* ASObject::createProto(ASValue const& constructor)
{
    smart_ptr<ASObject> p(create<ASObject>(getPlayer()));
    mProto = p.get_ptr();
    p->mThisReference = mThisReference.get_ptr();
    ASValue protoValue;
    ASObject* c = constructor.toObject();
    // The last test keeps an object from being copied onto itself when it is its own class's
    // prototype.
    if (c && c->getMember("prototype", &protoValue) && protoValue.toObject() && protoValue.toObject() != this) {
        ASObject* s = protoValue.toObject();
        smart_ptr<ASObject> keepS(s);
        // Values already set on the object must win over the class's defaults, so they are saved
        // before the copy overwrites them.
        array<Member> snapshot = mMembers;
        s->copyTo(this);
        for (int i = 0; i < snapshot.size(); ++i) {
            ASValue now;
            if (!getMember(snapshot[i].name, &now))
                continue;
            // With x = 5 on the object and x = 0 in the class, the copy leaves 0 and the second
            // branch writes 5 back. If the class defines x as a property, 5 goes to its setter
            // instead.
            if (now.isProperty() && !snapshot[i].value.isProperty())
                now.setPropertyValue(snapshot[i].value);
            else if (now != snapshot[i].value)
                setMember(snapshot[i].name, snapshot[i].value);
        }
        ASValue sc;
        if (s->getCtor(&sc))
            p->mCtor = sc;
    }
    mCtor = constructor;
    return p.get_ptr();
}

// Resolves a path of member names, starting at this object. An empty or null path gives the object
// itself, a leading slash restarts at the root movie, and a name that is missing or does not lead
// to an object gives null.
ASObject* ASObject::findTarget(char const* path)
{
    ASObject* o = this;
    // Each step descends one name, so a path of n names takes n steps.
    for (int steps = 0; o && steps < 256; ++steps) {
        if (!path || !*path)
            return o;
        if (*path == '/') {
            Player* player = o->getPlayer();
            Root* root = player ? player->getRoot() : nullptr;
            o = root ? root->getRootMovie() : nullptr;
            ++path;
            continue;
        }
        // Slashes split before dots: "a/b.c" yields a, then b, then c, because the dot is tried
        // only once no slash is left.
        char const* cut = std::strchr(path, '/');
        if (!cut) {
            cut = std::strchr(path, '.');
            // With "..", the text is looked up as one name and not split at its first dot.
            if (cut && cut[1] == '.')
                cut = nullptr;
        }
        String name = cut ? String(path, static_cast<int>(cut - path)) : String(path);
        ASValue v;
        if (!o->getMember(name, &v))
            return nullptr;
        // The path continues through the getter's result, not through the property itself.
        if (v.isProperty()) {
            ASValue current;
            v.getProperty(&current);
            v = current;
        }
        ASObject* next = v.toObject();
        if (!cut)
            return next;
        o = next;
        path = cut + 1;
    }
    return nullptr;
}

ASObject* ASObject::findTarget(ASValue const& v)
{
    if (v.isString())
        return findTarget(v.toCStr());
    if (v.isObject())
        return v.toObject();
    return nullptr;
}

bool ASObject::watch(String const& name, ASFunction* fn, ASValue const& userData)
{
    if (!fn)
        return false;
    // The array is made at the first watch, so objects without watches carry only a null pointer.
    if (!mWatches)
        mWatches = create<array<Watch>>();
    for (int i = 0; i < mWatches->size(); ++i) {
        // Watching a name again replaces its handler and user data, which keeps one entry per
        // name.
        if (sameName((*mWatches)[i].name, name)) {
            (*mWatches)[i].handler = fn;
            (*mWatches)[i].userData = userData;
            return true;
        }
    }
    Watch w;
    w.name = name;
    w.handler = fn;
    w.userData = userData;
    mWatches->push_back(w);
    return true;
}

bool ASObject::unwatch(String const& name)
{
    if (!mWatches)
        return false;
    for (int i = 0; i < mWatches->size(); ++i) {
        if (sameName((*mWatches)[i].name, name)) {
            mWatches->remove(i);
            return true;
        }
    }
    return false;
}

void ASObject::markValue(ASValue const& v, int mark)
{
    if (ASObject* o = v.toObject()) {
        // Objects already at this mark are skipped; they have been reached in this pass.
        if (o->mMark < mark)
            o->thisAlive();
    } else if (v.isProperty()) {
        ASProperty* p = v.toProperty();
        if (p->getGetter())
            p->getGetter()->thisAlive();
        if (p->getSetter())
            p->getSetter()->thisAlive();
    }
}

// Cuts a reference to an object the current pass did not reach and tells the caller so. A property
// is kept and loses only a bound target that was not reached, which is not reported.
bool ASObject::clearValue(ASValue& v, int mark)
{
    if (ASObject* o = v.toObject()) {
        if (o->mMark < mark) {
            v.setUndefined();
            return true;
        }
    } else if (ASObject* t = v.getPropertyTarget()) {
        if (t->mMark < mark)
            v.setPropertyTarget(nullptr);
    }
    return false;
}

void ASObject::thisAlive()
{
    Player* player = getPlayer();
    if (!player) {
        // Without a player there is no current mark to compare with, so the object is stamped as
        // never collected.
        mMark = kNeverCollected;
        return;
    }
    int mark = player->getCurrentMark();
    if (mMark >= mark)
        return;
    // The mark is set before the object is queued, which ends rings: for a and b holding each
    // other, the second visit to a finds the mark in place and returns. Queuing with the player,
    // instead of following references here, keeps long chains from nesting calls.
    mMark = mark;
    player->markLater(this);
}

void ASObject::markReferences()
{
    int mark = currentMark();
    for (int i = 0; i < mMembers.size(); ++i)
        markValue(mMembers[i].value, mark);
    if (mProto)
        mProto->thisAlive();
    markValue(mCtor, mark);
    // Watch handlers are held, so they are marked too.
    if (mWatches) {
        for (int i = 0; i < mWatches->size(); ++i) {
            if (ASObject* h = (*mWatches)[i].handler.get_ptr())
                h->thisAlive();
            markValue((*mWatches)[i].userData, mark);
        }
    }
}

void ASObject::clearRefs(int mark)
{
    for (int i = 0; i < mMembers.size(); ++i) {
        // The flags describe the member and not its value, so a hidden or read-only member stays
        // so after its object is cut.
        std::uint8_t flags = mMembers[i].value.getFlags();
        if (clearValue(mMembers[i].value, mark))
            mMembers[i].value.setFlags(flags);
    }
    if (mProto && mProto->mMark < mark)
        mProto = nullptr;
    clearValue(mCtor, mark);
    if (mWatches) {
        for (int i = 0; i < mWatches->size(); ++i) {
            Watch& w = (*mWatches)[i];
            if (w.handler && w.handler->mMark < mark)
                w.handler = nullptr;
            clearValue(w.userData, mark);
        }
    }
}

} // namespace vecta

namespace vecta {

void ASObject::dump()
{
    String indent;
    dump(indent);
}

void ASObject::dump(String& indent)
{
    // The indent grows by two spaces per prototype level; the old text is put back at the end
    // because the caller's string is shared.
    String outer = indent;
    indent = stringPrintf("%s  ", outer.c_str());
    char const* in = indent.c_str();
    // glibc's %p already writes the 0x.
    std::printf("%s*** object %p ***\n", in, static_cast<void*>(this));
    for (int i = 0; i < mMembers.size(); ++i) {
        char const* name = mMembers[i].name.c_str();
        ASValue const& v = mMembers[i].value;
        // Properties are printed by address and never read, so a dump runs no getter.
        if (ASProperty* p = v.toProperty()) {
            std::printf("%s%s: <ASProperty %p, target %p, getter %p, setter %p>\n", in, name, static_cast<void*>(p),
                        static_cast<void*>(v.getPropertyTarget()), static_cast<void*>(p->getGetter()),
                        static_cast<void*>(p->getSetter()));
        } else if (v.isObject()) {
            ASObject* o = v.toObject();
            char const* kind = castTo<ASScriptFunction>(o) ? "ASScriptFunction"
                               : castTo<ASFunction>(o)     ? "ASCppFunction"
                                                           : "ASObject";
            std::printf("%s%s: <%s %p>\n", in, name, kind, static_cast<void*>(o));
        } else {
            std::printf("%s%s: %s\n", in, name, v.toCStr());
        }
    }
    if (mProto)
        mProto->dump(indent);
    indent = outer;
}

} // namespace vecta
