#pragma once
// An ActionScript 3 bytecode block (the body of a DoABC tag): the constant pools, the methods
// (each an as_3_function), metadata, classes with their instance halves, scripts and method
// bodies. Indexes are kept as read and resolved on use through the checked getters below.
//
// The block is outside input: every count is bounded by the bytes left in the block and every
// read stops at its end. A malformed block stops the reader with a logged error; what was read
// before stays.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"

namespace vecta {

class AbcCursor;
class MovieDefinitionSub;
class Player;
class Stream;
class abc_def;
class as_3_function;

struct namespac {
    int kind = 0;
    int name = 0;
};

struct multiname {
    // The kinds of the constant pool; the "A" forms are the attribute names.
    enum Kind {
        kQName = 0x07,
        kMultiname = 0x09,
        kQNameA = 0x0D,
        kMultinameA = 0x0E,
        kRTQName = 0x0F,
        kRTQNameA = 0x10,
        kRTQNameL = 0x11,
        kRTQNameLA = 0x12,
        kMultinameL = 0x1B,
        kMultinameLA = 0x1C,
    };
    int kind = 0;
    int ns = 0;
    int ns_set = 0;
    int name = 0;
};

struct option_detail {
    int value = 0;
    std::uint8_t kind = 0;
};

class traits_info : public RefCounted {
public:
    enum Kind { kSlot = 0, kMethod = 1, kGetter = 2, kSetter = 3, kClass = 4, kFunction = 5, kConst = 6 };
    enum Attribute { kFinal = 0x1, kOverride = 0x2, kMetadata = 0x4 };

    bool read(AbcCursor& in);
    // A trait count and that many traits, appended to the list.
    static bool readList(AbcCursor& in, array<smart_ptr<traits_info>>& out);

    int name = 0;
    int kind = 0;
    int attributes = 0;
    int id = 0;
    int index = 0;
    int vindex = 0;
    std::uint8_t vkind = 0;
    array<int> metadata;
};

using traits_list = array<smart_ptr<traits_info>>;

class instance_info : public RefCounted {
public:
    bool read(AbcCursor& in);

    int name = 0;
    int super_name = 0;
    std::uint8_t flags = 0;
    int protectedNs = 0;
    array<int> interfaces;
    int iinit = 0;
    traits_list traits;
};

class class_info : public RefCounted {
public:
    bool read(AbcCursor& in);

    int cinit = 0;
    traits_list traits;
};

class script_info : public RefCounted {
public:
    bool read(AbcCursor& in);

    int init = 0;
    traits_list traits;
};

class except_info : public RefCounted {
public:
    bool read(AbcCursor& in);

    int from = 0;
    int to = 0;
    int target = 0;
    int exc_type = 0;
    int var_name = 0;
};

class metadata_info : public RefCounted {
public:
    bool read(AbcCursor& in);
};

class abc_def : public RefCounted {
public:
    explicit abc_def(Player* player = nullptr);
    ~abc_def() override;

    // Reads one block from the stream's position up to the end of the open tag (or of the
    // input when no tag is open). The methods belong to the definition's player.
    bool read(Stream* in, MovieDefinitionSub* definition);
    // Reads one block held in memory; answers false when it was malformed or cut short.
    bool read(unsigned char const* data, int size, Player* player);

    // The instance info of the class of that name (plain or package-qualified, "a.b.C"); a
    // block with a single instance info answers it for every name. Null when none matches.
    instance_info* find_instance(String const& name) const;
    as_3_function* get_class_constructor(String const& name) const;

    // Checked pool look-ups: entry 0 and out-of-range indexes give the default.
    int getInt(int i) const { return inRange(i, mInts.size()) ? mInts[i] : 0; }
    std::uint32_t getUInt(int i) const { return inRange(i, mUInts.size()) ? mUInts[i] : 0; }
    double getDouble(int i) const { return inRange(i, mDoubles.size()) ? mDoubles[i] : 0.0; }
    String const& getString(int i) const;
    namespac getNamespace(int i) const { return inRange(i, mNamespaces.size()) ? mNamespaces[i] : namespac(); }
    multiname getMultiname(int i) const { return inRange(i, mMultinames.size()) ? mMultinames[i] : multiname(); }
    // The string at the multiname's name field.
    String const& getMultinameName(int i) const { return getString(getMultiname(i).name); }
    as_3_function* getMethod(int i) const;

    int getIntCount() const { return mInts.size(); }
    int getUIntCount() const { return mUInts.size(); }
    int getDoubleCount() const { return mDoubles.size(); }
    int getStringCount() const { return mStrings.size(); }
    int getNamespaceCount() const { return mNamespaces.size(); }
    int getNamespaceSetCount() const { return mNamespaceSets.size(); }
    int getMultinameCount() const { return mMultinames.size(); }
    int getMethodCount() const { return mMethods.size(); }
    int getMetadataCount() const { return mMetadata.size(); }
    array<int> const& getNamespaceSet(int i) const;
    array<smart_ptr<instance_info>> const& getInstances() const { return mInstances; }
    array<smart_ptr<class_info>> const& getClasses() const { return mClasses; }
    array<smart_ptr<script_info>> const& getScripts() const { return mScripts; }

private:
    static bool inRange(int i, int n) { return i >= 0 && i < n; }
    bool readBlock(AbcCursor& in, Player* player);
    bool read_cpool(AbcCursor& in);

    array<int> mInts;
    array<std::uint32_t> mUInts;
    array<double> mDoubles;
    array<String> mStrings;
    array<namespac> mNamespaces;
    array<array<int>> mNamespaceSets;
    array<multiname> mMultinames;
    array<smart_ptr<as_3_function>> mMethods;
    array<smart_ptr<metadata_info>> mMetadata;
    array<smart_ptr<instance_info>> mInstances;
    array<smart_ptr<class_info>> mClasses;
    array<smart_ptr<script_info>> mScripts;
};

} // namespace vecta
