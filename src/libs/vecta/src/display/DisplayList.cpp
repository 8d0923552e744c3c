/*
 * Keeps one container's children sorted by depth in mEntries and finds them by binary search on
 * that order. Placing a child inserts it at its sorted position, enters its name in mNameIndex and
 * then runs its first frame tags; taking one out goes through remove(), which sends the unload
 * events before the entry goes. Those events can run handlers that change this same list, so
 * remove() looks the position up again afterwards. Stepping goes through the player's shared stack
 * of references, so children may come and go meanwhile, while display() walks mEntries directly
 * and applies masks by depth range.
 */
#include "vecta/display/DisplayList.h"

#include <cstdio>

#include "vecta/core/Log.h"
#include "vecta/display/Root.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"

namespace vecta {

DisplayList::~DisplayList()
{
    // Going through clear() gives the remaining children their unload events and takes them off
    // the root's key listeners, which merely dropping the array would not do.
    clear();
}

// Gives the insertion point for a depth, which equals the size when every entry is lower. With
// depths 1, 4, 4, 9 a search for 4 gives 1, the first of the equals, a search for 5 gives 3 and a
// search for 10 gives 4. Callers must check the bound before they read the entry.
int DisplayList::find_display_index(int depth) const
{
    int n = mEntries.size();
    if (n == 0)
        return 0;
    // Binary search for the first entry whose depth is not smaller.
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (mEntries[mid]->getDepth() < depth)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int DisplayList::get_display_index(int depth) const
{
    int i = find_display_index(depth);
    if (i < mEntries.size() && mEntries[i]->getDepth() == depth)
        return i;
    return -1;
}

Character* DisplayList::get_character_at_depth(int depth) const
{
    int i = get_display_index(depth);
    return i < 0 ? nullptr : mEntries[i].get_ptr();
}

int DisplayList::get_character_by_ptr(Character const* ch) const
{
    for (int i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].get_ptr() == ch)
            return i;
    }
    return -1;
}

// Compares the names the children have now, from the lowest depth up, so with duplicate names the
// lowest child wins. The lookup through mNameIndex below can pick another one, since there the
// first child to take the key keeps it.
Character* DisplayList::get_character_by_name(String const& name) const
{
    for (auto const& e : mEntries) {
        if (e->getName() == name)
            return e.get_ptr();
    }
    return nullptr;
}

Character* DisplayList::get_character_by_name_i(StringI const& name) const
{
    Character* ch = nullptr;
    return mNameIndex.get(name, &ch) ? ch : nullptr;
}

int DisplayList::getHighestDepth() const
{
    if (mEntries.size() == 0)
        return 16384;
    int highest = mEntries[mEntries.size() - 1]->getDepth();
    // The result is at least 16384, the same as for an empty list: a highest depth of 5 gives
    // 16384, and one of 20000 gives 20001.
    return (highest > 16383 ? highest : 16383) + 1;
}

void DisplayList::addDisplayObject(Character* ch, int depth, bool replace, CxForm const* cx,
                                   Matrix const* mx, Effect const* effect, float ratio, int clipDepth)
{
    int i = find_display_index(depth);
    // Without replace an entry of equal depth stays, and the new child goes in front of it, so
    // several children can share one depth.
    if (replace && i < mEntries.size() && mEntries[i]->getDepth() == depth)
        remove(i);
    // Keeps the child alive through the calls below, until the list holds its own reference.
    smart_ptr<Character> hold(ch);
    ch->setDepth(depth);
    ch->setCxForm(cx ? *cx : CxForm::identity);
    ch->setMatrix(mx ? *mx : Matrix::identity);
    ch->setRatio(ratio);
    ch->setClipDepth(clipDepth);
    ch->setEffect(effect);
    // The index cannot have moved past the end when an entry was removed before it.
    if (i > mEntries.size())
        i = mEntries.size();
    // Opens a gap by adding an empty slot at the end and moving the entries from i on up by one,
    // which keeps the order that the binary search needs.
    mEntries.push_back(smart_ptr<Character>());
    for (int k = mEntries.size() - 1; k > i; --k)
        mEntries[k] = mEntries[k - 1];
    mEntries[i] = hold;
    if (!ch->getName().isEmpty()) {
        StringI key(ch->getName());
        Character* older = nullptr;
        // A name already taken keeps pointing at the earlier child.
        if (!mNameIndex.get(key, &older))
            mNameIndex.set(key, ch);
    }
    // Runs once the child is in the list and under its name, so that code started by its tags can
    // already find it there.
    ch->executeFrameTags(0, false);
    if (ch->hasKeypressEvent()) {
        if (Root* root = ch->getRoot())
            root->addKeyListener(ch);
    }
}

void DisplayList::replaceDisplayObject(Character* ch, int depth, CxForm const* cx, Matrix const* mx,
                                       Effect const* effect, float ratio, int clipDepth)
{
    int i = get_display_index(depth);
    if (i < 0) {
        addDisplayObject(ch, depth, true, cx, mx, effect, ratio, clipDepth);
        return;
    }
    // The replaced object keeps its place on screen unless the record gives new values.
    Character* old = mEntries[i].get_ptr();
    // Copied by value, because addDisplayObject() removes the old child and may thereby free it.
    // The copies are put back afterwards, since a null argument makes addDisplayObject() set the
    // identity.
    CxForm const oldCx = old->getCxForm();
    Matrix const oldMx = old->getMatrix();
    Effect const* oldEffect = old->getEffect();
    addDisplayObject(ch, depth, true, cx, mx, effect, ratio, clipDepth);
    if (!cx)
        ch->setCxForm(oldCx);
    if (!mx)
        ch->setMatrix(oldMx);
    if (!effect)
        ch->setEffect(oldEffect);
}

// A null argument leaves that property as it is, but the ratio is set on each accepted move. The
// last parameter, the clip depth, is ignored.
void DisplayList::moveDisplayObject(int depth, CxForm const* cx, Matrix const* mx, Effect const* effect,
                                    float ratio, int)
{
    if (mEntries.size() == 0) {
        logError("error: moveDisplayObject() -- no objects on display list\n");
        return;
    }
    int i = find_display_index(depth);
    // A depth above the highest entry is passed over silently; a gap between entries is logged
    // below.
    if (i == mEntries.size())
        return;
    Character* ch = mEntries[i].get_ptr();
    if (ch->getDepth() != depth) {
        logError("error: moveDisplayObject() -- no object at depth %d\n", depth);
        return;
    }
    // A child that no longer accepts moves from the timeline ignores the whole record, the ratio
    // included.
    if (!ch->getAcceptAnimMoves())
        return;
    if (cx)
        ch->setCxForm(*cx);
    if (mx)
        ch->setMatrix(*mx);
    if (effect)
        ch->setEffect(effect);
    ch->setRatio(ratio);
}

void DisplayList::removeDisplayObject(int depth, int id)
{
    int i = get_display_index(depth);
    if (i < 0)
        return;
    // An id of -1 takes the first entry at this depth. Another id is looked for along the run of
    // entries that share the depth, which starts at i because the search returns the first of
    // equals.
    if (id == -1) {
        remove(i);
        return;
    }
    for (int k = i; k < mEntries.size() && mEntries[k]->getDepth() == depth; ++k) {
        if (mEntries[k]->getId() == id) {
            remove(k);
            return;
        }
    }
    logError("removeDisplayObject: no character at depth %d with id %d\n", depth, id);
}

void DisplayList::removeDisplayObject(Character* ch)
{
    int i = get_character_by_ptr(ch);
    if (i >= 0)
        remove(i);
}

void DisplayList::unindexName(Character* ch)
{
    // The key is the name the child had when it was indexed, which a script may have changed
    // since: look for the child itself, and leave another child's key alone.
    StringI current(ch->getName());
    Character* indexed = nullptr;
    if (!current.isEmpty() && mNameIndex.get(current, &indexed) && indexed == ch) {
        mNameIndex.remove(current);
        return;
    }
    // The keys are collected first and removed afterwards, so the index is not changed while it is
    // being walked.
    array<StringI> stale;
    for (auto it = mNameIndex.begin(); it != mNameIndex.end(); ++it) {
        if (it.value() == ch)
            stale.push_back(it.key());
    }
    for (int i = 0; i < stale.size(); ++i)
        mNameIndex.remove(stale[i]);
}

void DisplayList::renamed(Character* ch)
{
    if (get_character_by_ptr(ch) < 0)
        return;
    // The child already has its new name here, so its old key is normally found by the search for
    // the child itself.
    unindexName(ch);
    if (ch->getName().isEmpty())
        return;
    StringI key(ch->getName());
    if (!mNameIndex.get(key, nullptr))
        mNameIndex.set(key, ch);
}

void DisplayList::remove(int index)
{
    if (index < 0 || index >= mEntries.size())
        return;
    // This reference keeps the child alive to the end of the method, even if a handler drops the
    // list's own one.
    smart_ptr<Character> ch(mEntries[index]);
    // Unloading runs from the leaves up.
    ch->clearDisplayObjects();
    EventId e;
    e.code = EventId::kKillFocus;
    ch->onEvent(e);
    e.code = EventId::kUnload;
    ch->onEvent(e);
    // The handlers may have changed the list; find the entry again.
    index = get_character_by_ptr(ch.get_ptr());
    ch->setDepth(0);
    if (Root* root = ch->getRoot())
        root->removeKeyListener(ch.get_ptr());
    unindexName(ch.get_ptr());
    if (index >= 0)
        mEntries.remove(index);
}

void DisplayList::clear()
{
    // The size is read again on each pass, because unload handlers may add or remove entries.
    while (mEntries.size() > 0)
        remove(0);
}

// Removes the children whose depth is not listed. With entries at depths 1, 2, 3 and only 2
// listed, index 0 is removed, then 2 moves to index 0 and is kept, then 3 is removed from index 1.
void DisplayList::clear_unaffected(array<int> const& depths)
{
    for (int i = 0; i < mEntries.size();) {
        int depth = mEntries[i]->getDepth();
        bool keep = false;
        for (int k = 0; k < depths.size(); ++k) {
            if (depths[k] == depth) {
                keep = true;
                break;
            }
        }
        if (keep) {
            ++i;
        } else {
            Character* ch = mEntries[i].get_ptr();
            remove(i);
            // Unload handlers may have reshaped the list: resume where this entry was.
            int at = get_character_by_ptr(ch);
            if (at >= 0)
                i = at + 1;
        }
    }
}

// Exchanges the places only. The depths stay with the characters, so the list remains sorted only
// if these are exchanged as well.
void DisplayList::swap_characters(Character* a, Character* b)
{
    if (a == b)
        return;
    int ia = get_character_by_ptr(a);
    int ib = get_character_by_ptr(b);
    if (ia < 0 || ib < 0)
        return;
    smart_ptr<Character> t(mEntries[ia]);
    mEntries[ia] = mEntries[ib];
    mEntries[ib] = t;
}

void DisplayList::change_character_depth(Character* ch, int depth)
{
    int i = get_character_by_ptr(ch);
    if (i < 0)
        return;
    smart_ptr<Character> hold(mEntries[i]);
    // The entry comes out before the search, which needs a sorted list. No unload event is sent,
    // because this bypasses remove().
    mEntries.remove(i);
    ch->setDepth(depth);
    int at = find_display_index(depth);
    mEntries.push_back(smart_ptr<Character>());
    for (int k = mEntries.size() - 1; k > at; --k)
        mEntries[k] = mEntries[k - 1];
    mEntries[at] = hold;
}

void DisplayList::forEachThroughStack(void (*step)(Character*, float, bool*), float delta, bool* result)
{
    int n = mEntries.size();
    if (n == 0)
        return;
    Player* player = mEntries[0]->getPlayer();
    if (!player) {
        // No shared stack without a player: a local copy keeps the same guarantees.
        array<smart_ptr<Character>> copy;
        copy.append(mEntries);
        for (auto& c : copy)
            step(c.get_ptr(), delta, result);
        return;
    }
    array<smart_ptr<Character>>& stack = player->getCharacterStack();
    int base = stack.size();
    // Pushed in reverse, so that the first entry lies on top. With base 5 and three entries, slots
    // 5, 6 and 7 hold entries 2, 1 and 0, and the loop below starts at slot 7.
    for (int i = n - 1; i >= 0; --i)
        stack.push_back(mEntries[i]);
    for (int k = 0; k < n; ++k) {
        // Nested lists push above and pop back to where they started.
        int top = base + n - 1 - k;
        // Read by index on each round, because nested lists push onto the same array and may move
        // its storage.
        Character* c = stack[top].get_ptr();
        if (c)
            step(c, delta, result);
        // Drops the reference to the child just stepped, together with whatever was left above it.
        stack.resize(top);
    }
}

bool DisplayList::advance(float delta)
{
    bool result = false;
    forEachThroughStack(
        [](Character* c, float d, bool* r) {
            // The result tells the caller whether a child stepped here still needs another step;
            // children that need none are skipped.
            if (c->getNeedAdvance()) {
                c->advance(d);
                *r = *r || c->getNeedAdvance();
            }
        },
        delta, &result);
    return result;
}

void DisplayList::construct()
{
    forEachThroughStack([](Character* c, float, bool*) { c->construct(); }, 0.0f, nullptr);
}

void DisplayList::display(bool matrixChanged, bool cxformChanged, array<int> const* order)
{
    RenderHandler* handler = getRenderHandler();
    bool masking = false;
    int maskDepth = 0;
    int maskBlendMode = 0;
    // An order is a list of indices into mEntries. One of the wrong length no longer fits the
    // list, so depth order is used instead.
    if (order && order->size() != mEntries.size())
        order = nullptr;
    for (int k = 0; k < mEntries.size(); ++k) {
        int const i = order ? (*order)[k] : k;
        if (i < 0 || i >= mEntries.size())
            continue;
        Character* ch = mEntries[i].get_ptr();
        // Marked before the visibility test, so that a hidden child also picks up the parent's
        // change once it is shown.
        if (matrixChanged)
            ch->markWorldMatrixStale();
        if (cxformChanged)
            ch->markWorldCxFormStale();
        CxForm const& cx = ch->getCxForm();
        if (!ch->getVisible() || (cx.m[3][0] == 0.0f && cx.m[3][1] == 0.0f))
            continue;
        // A mask at depth 3 with clip depth 6 covers the children up to and including depth 6; the
        // first visible one beyond that switches it off.
        if (masking && ch->getDepth() > maskDepth) {
            if (handler)
                handler->disableMask();
            masking = false;
        }
        bool isMask = ch->getClipDepth() != 0;
        if (isMask) {
            Player* player = ch->getPlayer();
            array<int>* blendModes = player ? &player->getBlendModeStack() : nullptr;
            // Read before the mask is drawn and set again after endSubmitMask(), unless it is 0,
            // which also stands for an empty stack or no player.
            maskBlendMode = blendModes && blendModes->size() ? (*blendModes)[blendModes->size() - 1] : 0;
            if (handler)
                handler->beginSubmitMask();
        }
        ch->display();
        if (isMask) {
            if (handler)
                handler->endSubmitMask();
            maskDepth = ch->getClipDepth();
            if (maskBlendMode != 0 && handler)
                handler->setBlendMode(maskBlendMode);
            masking = true;
        }
    }
    // A mask whose range reaches past the last child is closed here, or it would clip what is
    // drawn after this list.
    if (masking && handler)
        handler->disableMask();
}

void DisplayList::updateWorldMatrix()
{
    for (auto& e : mEntries)
        e->updateWorldMatrix();
}

void DisplayList::updateWorldCxForm()
{
    for (auto& e : mEntries)
        e->updateWorldCxForm();
}

void DisplayList::dump(String& indent) const
{
    String const outer = indent;
    indent = stringPrintf("%s  ", outer.c_str());
    // Points into the buffer of indent, which therefore must not change until the loop is done.
    char const* in = indent.c_str();
    std::printf("%s*** displaylist ***\n", in);
    for (int i = 0; i < size(); ++i) {
        Character const* c = get(i);
        if (c && c->getName().length() > 0)
            std::printf("%s%s\n", in, c->getName().c_str());
        else
            std::printf("%s<noname>\n", in);
    }
    indent = outer;
}

} // namespace vecta
