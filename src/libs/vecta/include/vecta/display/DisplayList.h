#pragma once
// The children of one movie clip, sorted by depth, smallest first. Several entries may share a
// depth: the one added last comes first. Entries hold references; the name index maps an
// instance name (without regard to case) to the first character added under it and is kept
// free of characters that left the list. Removal is the only path that sends unload events.
#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/display/Character.h"

namespace vecta {

class DisplayList {
public:
    DisplayList() = default;
    DisplayList(DisplayList const&) = delete;
    DisplayList& operator=(DisplayList const&) = delete;
    ~DisplayList();

    int size() const { return mEntries.size(); }
    Character* get(int index) const { return mEntries[index].get_ptr(); }

    // The smallest index whose depth is not smaller than depth (size() when all are).
    int find_display_index(int depth) const;
    // find_display_index when that entry has exactly the depth, else -1.
    int get_display_index(int depth) const;
    Character* get_character_at_depth(int depth) const;
    int get_character_by_ptr(Character const* ch) const;
    // Byte-for-byte name comparison, lowest index first.
    Character* get_character_by_name(String const& name) const;
    Character* get_character_by_name_i(StringI const& name) const;
    // A child's name changed while it is in the list: it is found by its new name (unless an
    // earlier child has that name) and no longer by its old one.
    void renamed(Character* ch);
    // 16384 for an empty list, else max(16383, highest depth) + 1.
    int getHighestDepth() const;

    void addDisplayObject(Character* ch, int depth, bool replace, CxForm const* cx, Matrix const* mx,
                          Effect const* effect, float ratio, int clipDepth);
    void replaceDisplayObject(Character* ch, int depth, CxForm const* cx, Matrix const* mx,
                              Effect const* effect, float ratio, int clipDepth);
    void moveDisplayObject(int depth, CxForm const* cx, Matrix const* mx, Effect const* effect,
                           float ratio, int clipDepth);
    void removeDisplayObject(int depth, int id);
    void removeDisplayObject(Character* ch);
    void remove(int index);
    void clear();
    // The entries' names on the standard output, two spaces further in than the indent.
    void dump(String& indent) const;
    // Removes, in list order, every entry whose depth is not listed.
    void clear_unaffected(array<int> const& depths);
    // Exchanges the entries' places; the caller has exchanged their depths.
    void swap_characters(Character* a, Character* b);
    void change_character_depth(Character* ch, int depth);

    // Advances the children present at the start whose need-advance flag is set, in depth
    // order; whether one still needs advancing.
    bool advance(float delta);
    void construct();
    // Draws the entries in list order, or in the given order of entry indices (a 3-D clip's
    // camera-distance order, kept apart so the list stays in depth order for look-ups).
    void display(bool matrixChanged, bool cxformChanged, array<int> const* order = nullptr);
    // Refreshes every child's world matrix or colour transform.
    void updateWorldMatrix();
    void updateWorldCxForm();

private:
    void forEachThroughStack(void (*step)(Character*, float, bool*), float delta, bool* result);
    void unindexName(Character* ch);

    array<smart_ptr<Character>> mEntries;
    hash<StringI, Character*, stringi_hash_functor> mNameIndex;
};

} // namespace vecta
