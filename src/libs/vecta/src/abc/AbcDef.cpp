/*
 * Parses an ABC block into the pools and records that the function runner and the disassembler
 * look up by index. Both read overloads end in readBlock, which follows the fixed order of the
 * format: versions, constant pool, methods, metadata, instances, classes, scripts and method
 * bodies. Records carry no offsets, so one misread field would shift everything after it; a record
 * that cannot be read therefore fails the whole block. Indices inside records are stored as read,
 * and getString, getNamespaceSet and getMethod check their range at lookup.
 */
#include "vecta/abc/AbcDef.h"

#include <string>

#include "AbcCursor.h"
#include "vecta/abc/As3Function.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/Stream.h"

namespace vecta {

namespace {

// A pool count n stands for n - 1 entries read (entry 0 is the implicit default).
int poolCount(AbcCursor& in, int minBytes)
{
    // AbcCursor::count would be too strict here, as the stored number is one above the entries
    // that follow. With 8 bytes left and 8-byte doubles, n = 2 is accepted because a single entry
    // fits. Both 0 and 1 mean that no entries follow.
    std::uint32_t n = in.u32();
    if (in.failed() || (n > 0 && n - 1 > static_cast<std::uint32_t>(in.remaining() / minBytes))) {
        in.fail();
        return 0;
    }
    return static_cast<int>(n);
}

// The smallest record sizes, which bound the counts that introduce them.
constexpr int kMinTrait = 4;
// Parameter count, return type, name and flags, at least one byte each.
constexpr int kMinMethodInfo = 4;
// Name, super name, flags, interface count, constructor index and trait count.
constexpr int kMinInstance = 6;
// Method index, four limits, code length, exception count and trait count.
constexpr int kMinBody = 8;

// Reads just the fields that the kind stores; the runtime kinds leave out the parts that are
// supplied on the operand stack. An unknown kind returns false, since its length is unknown and
// the reader could not find the next entry.
bool multinameFields(AbcCursor& in, multiname& m)
{
    switch (m.kind) {
    case multiname::kQName:
    case multiname::kQNameA:
        m.ns = in.u30();
        m.name = in.u30();
        return true;
    case multiname::kMultiname:
    case multiname::kMultinameA:
        m.name = in.u30();
        m.ns_set = in.u30();
        return true;
    case multiname::kRTQName:
    case multiname::kRTQNameA:
        m.name = in.u30();
        return true;
    case multiname::kRTQNameL:
    case multiname::kRTQNameLA:
        return true;
    case multiname::kMultinameL:
    case multiname::kMultinameLA:
        m.ns_set = in.u30();
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads a count and then that many traits, appending to out as it goes, so out may hold part of
// the list when the result is false.
bool traits_info::readList(AbcCursor& in, traits_list& out)
{
    int n = in.count(kMinTrait);
    for (int i = 0; i < n && !in.failed(); ++i) {
        smart_ptr<traits_info> t(create<traits_info>());
        if (!t->read(in))
            return false;
        out.push_back(t);
    }
    return !in.failed();
}

bool traits_info::read(AbcCursor& in)
{
    name = in.u30();
    std::uint8_t kindByte = in.u8();
    // The byte packs two values: 0x41 is kind 1 with attribute bits 4.
    kind = kindByte & 0x0F;
    attributes = kindByte >> 4;
    switch (kind) {
    case kSlot:
    case kConst:
        id = in.u30();
        index = in.u30();
        vindex = in.u30();
        // The kind byte is stored only for a non-zero value index; reading it regardless would
        // shift all later fields.
        if (vindex != 0)
            vkind = in.u8();
        break;
    case kMethod:
    case kGetter:
    case kSetter:
    case kClass:
    case kFunction:
        id = in.u30();
        index = in.u30();
        break;
    default:
        in.fail();
        return false;
    }
    // The metadata list exists only when its attribute bit is set, and it comes after the fields
    // of the kind.
    if (attributes & kMetadata) {
        int n = in.count(1);
        for (int i = 0; i < n && !in.failed(); ++i)
            metadata.push_back(in.u30());
    }
    return !in.failed();
}

bool instance_info::read(AbcCursor& in)
{
    name = in.u30();
    super_name = in.u30();
    flags = in.u8();
    // Bit 0x08 announces the protected namespace; without it the interface count comes next.
    if (flags & 0x08)
        protectedNs = in.u30();
    int n = in.count(1);
    for (int i = 0; i < n && !in.failed(); ++i)
        interfaces.push_back(in.u30());
    iinit = in.u30();
    return !in.failed() && traits_info::readList(in, traits);
}

bool class_info::read(AbcCursor& in)
{
    cinit = in.u30();
    return !in.failed() && traits_info::readList(in, traits);
}

bool script_info::read(AbcCursor& in)
{
    init = in.u30();
    return !in.failed() && traits_info::readList(in, traits);
}

bool except_info::read(AbcCursor& in)
{
    from = in.u30();
    to = in.u30();
    target = in.u30();
    exc_type = in.u30();
    var_name = in.u30();
    return !in.failed();
}

// The values are read and dropped, merely to bring the cursor to the next record.
bool metadata_info::read(AbcCursor& in)
{
    in.u30(); // name
    int n = in.count(2);
    for (int i = 0; i < n && !in.failed(); ++i) {
        in.u30();
        in.u30();
    }
    return !in.failed();
}

// Gives each pool its implicit entry 0, so entries from the block start at index 1 and lookups
// that fall back on index 0 find something there.
abc_def::abc_def(Player*)
{
    mInts.push_back(0);
    mUInts.push_back(0);
    mDoubles.push_back(0.0);
    mStrings.push_back(String());
    mNamespaces.push_back(namespac());
    mNamespaceSets.push_back(array<int>());
    mMultinames.push_back(multiname());
}

abc_def::~abc_def() = default;

String const& abc_def::getString(int i) const
{
    return inRange(i, mStrings.size()) ? mStrings[i] : mStrings[0];
}

array<int> const& abc_def::getNamespaceSet(int i) const
{
    return inRange(i, mNamespaceSets.size()) ? mNamespaceSets[i] : mNamespaceSets[0];
}

as_3_function* abc_def::getMethod(int i) const
{
    return inRange(i, mMethods.size()) ? mMethods[i].get_ptr() : nullptr;
}

bool abc_def::read(Stream* in, MovieDefinitionSub* definition)
{
    // The block runs to the end of its tag; the bytes are taken first so that nothing read
    // afterwards can leave the block.
    int end = in->getOpenTagCount() > 0 ? in->getTagEndPosition() : -1;
    array<unsigned char> bytes;
    while ((end < 0 || in->getPosition() < end)) {
        std::uint8_t b = in->readU8();
        // Tested after the read, because only then is it known whether b is real data; this also
        // ends the loop when the tag claims more bytes than the stream has.
        if (in->hasEnded())
            break;
        bytes.push_back(b);
    }
    Player* player = definition ? definition->getPlayer() : nullptr;
    // An empty block passes null with size 0; the cursor then fails on the version without
    // touching the pointer.
    return read(bytes.size() > 0 ? &bytes[0] : nullptr, bytes.size(), player);
}

bool abc_def::read(unsigned char const* data, int size, Player* player)
{
    AbcCursor in(data, size);
    if (readBlock(in, player) && !in.failed())
        return true;
    logError("abc_def::read: malformed or truncated ABC block at byte %d of %d\n", in.position(), size);
    return false;
}

bool abc_def::read_cpool(AbcCursor& in)
{
    // The pools come in a fixed order: ints, unsigned ints, doubles, strings, namespaces,
    // namespace sets and multinames. The loops start at 1 because entry 0 was made by the
    // constructor.
    int n = poolCount(in, 1);
    for (int i = 1; i < n && !in.failed(); ++i)
        mInts.push_back(in.s32());
    n = poolCount(in, 1);
    for (int i = 1; i < n && !in.failed(); ++i)
        mUInts.push_back(in.u32());
    n = poolCount(in, 8);
    for (int i = 1; i < n && !in.failed(); ++i)
        mDoubles.push_back(in.d64());
    n = poolCount(in, 1);
    for (int i = 1; i < n && !in.failed(); ++i) {
        String s;
        in.string(&s);
        mStrings.push_back(s);
    }
    n = poolCount(in, 2);
    for (int i = 1; i < n && !in.failed(); ++i) {
        namespac ns;
        ns.kind = in.u8();
        ns.name = in.u30();
        mNamespaces.push_back(ns);
    }
    n = poolCount(in, 1);
    for (int i = 1; i < n && !in.failed(); ++i) {
        array<int> set;
        int m = in.count(1);
        for (int j = 0; j < m && !in.failed(); ++j)
            set.push_back(in.u30());
        mNamespaceSets.push_back(set);
    }
    n = poolCount(in, 1);
    for (int i = 1; i < n && !in.failed(); ++i) {
        multiname m;
        m.kind = in.u8();
        if (!multinameFields(in, m)) {
            in.fail();
            break;
        }
        mMultinames.push_back(m);
    }
    return !in.failed();
}

bool abc_def::readBlock(AbcCursor& in, Player* player)
{
    in.u16(); // minor version
    in.u16(); // major version
    if (in.failed() || !read_cpool(in))
        return false;

    int n = in.count(kMinMethodInfo);
    for (int i = 0; i < n && !in.failed(); ++i) {
        // The method is given its position in the block, which is the index that bodies and
        // constructors use to refer to it.
        smart_ptr<as_3_function> method(create<as_3_function>(this, i, player));
        if (!method->read(in))
            return false;
        mMethods.push_back(method);
    }

    n = in.count(2);
    for (int i = 0; i < n && !in.failed(); ++i) {
        smart_ptr<metadata_info> m(create<metadata_info>());
        if (!m->read(in))
            return false;
        mMetadata.push_back(m);
    }

    // One count serves both lists: all instances come first, then equally many classes, so entry i
    // of each describes the same class.
    int classCount = in.count(kMinInstance);
    for (int i = 0; i < classCount && !in.failed(); ++i) {
        smart_ptr<instance_info> info(create<instance_info>());
        if (!info->read(in))
            return false;
        mInstances.push_back(info);
    }
    for (int i = 0; i < classCount && !in.failed(); ++i) {
        smart_ptr<class_info> info(create<class_info>());
        if (!info->read(in))
            return false;
        mClasses.push_back(info);
    }

    n = in.count(2);
    for (int i = 0; i < n && !in.failed(); ++i) {
        smart_ptr<script_info> info(create<script_info>());
        if (!info->read(in))
            return false;
        mScripts.push_back(info);
    }

    n = in.count(kMinBody);
    for (int i = 0; i < n && !in.failed(); ++i) {
        // Bodies come last and name their method by index, so the method list must be complete by
        // now. An index outside it fails the block.
        int index = in.u30();
        as_3_function* method = getMethod(index);
        if (!method) {
            logError("abc_def::read: method body for method %d of %d\n", index, mMethods.size());
            in.fail();
            return false;
        }
        if (!method->read_body(in))
            return false;
    }
    return !in.failed();
}

// A block with a single class returns that class whatever name is asked for. Otherwise the first
// instance in block order wins whose local name or package-qualified name matches: local name
// "Ball" in package "game" answers to both "Ball" and "game.Ball".
instance_info* abc_def::find_instance(String const& name) const
{
    if (mInstances.size() == 1)
        return mInstances[0].get_ptr();
    for (int i = 0; i < mInstances.size(); ++i) {
        multiname m = getMultiname(mInstances[i]->name);
        String const& local = getString(m.name);
        if (local == name)
            return mInstances[i].get_ptr();
        String const& package = getString(getNamespace(m.ns).name);
        if (package.length() > 0) {
            std::string qualified = std::string(package.c_str()) + "." + local.c_str();
            if (qualified == name.c_str())
                return mInstances[i].get_ptr();
        }
    }
    return nullptr;
}

as_3_function* abc_def::get_class_constructor(String const& name) const
{
    // The result is null for an unknown class and also for a constructor index outside the method
    // list.
    instance_info* info = find_instance(name);
    return info ? getMethod(info->iinit) : nullptr;
}

} // namespace vecta
