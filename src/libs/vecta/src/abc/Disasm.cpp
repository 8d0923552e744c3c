/*
 * Prints bytecode as readable text for two instruction sets. log_disasm shows a single
 * ActionScript 2 action, picking its operand layout from a static table, while log_disasm_avm2
 * walks a whole ActionScript 3 method body. The second uses a table with one slot per opcode,
 * filled on first use and emptied by clearDisasm; each entry knows its operand formats and reports
 * how many bytes it used, which is how the walk finds the next instruction. The variable-length
 * reader at the end also decodes operands for the function runner.
 */
#include "vecta/abc/Disasm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"
#include "vecta/core/MemBuf.h"
#include "vecta/script/interpreter/ActionCodes.h"

namespace vecta {

namespace {

// One action: its code byte, the name to print and, as a plain number, the As2Format that tells
// log_disasm how to show the operands.
struct As2Row {
    int code;
    char const* name;
    int format;
};

// The table below writes these as plain numbers, such as 6 for kPushData and 8 for kFunction2, so
// inserting or reordering entries here changes how existing actions are printed.
enum As2Format { kNone, kStrings, kHex, kU8, kU16, kS16, kPushData, kConstantPool, kFunction2 };

// The action vocabulary, ending with the end row.
As2Row const s_instruction_table[] = {
    {0x04, "next_frame", 0},
    {0x05, "prev_frame", 0},
    {0x06, "play", 0},
    {0x07, "stop", 0},
    {0x08, "toggle_qlty", 0},
    {0x09, "stop_sounds", 0},
    {0x0A, "add", 0},
    {0x0B, "sub", 0},
    {0x0C, "mul", 0},
    {0x0D, "div", 0},
    {0x0E, "equ", 0},
    {0x0F, "lt", 0},
    {0x10, "and", 0},
    {0x11, "or", 0},
    {0x12, "not", 0},
    {0x13, "str_eq", 0},
    {0x14, "str_len", 0},
    {0x15, "substr", 0},
    {0x17, "pop", 0},
    {0x18, "floor", 0},
    {0x1C, "get_var", 0},
    {0x1D, "set_var", 0},
    {0x20, "set_target_exp", 0},
    {0x21, "str_cat", 0},
    {0x22, "get_prop", 0},
    {0x23, "set_prop", 0},
    {0x24, "dup_sprite", 0},
    {0x25, "rem_sprite", 0},
    {0x26, "trace", 0},
    {0x27, "startDrag", 0},
    {0x28, "stopDrag", 0},
    {0x29, "str_lt", 0},
    {0x2B, "cast_object", 0},
    {0x30, "random", 0},
    {0x31, "mb_length", 0},
    {0x32, "ord", 0},
    {0x33, "chr", 0},
    {0x34, "getTimer", 0},
    {0x35, "substr_mb", 0},
    {0x36, "ord_mb", 0},
    {0x37, "chr_mb", 0},
    {0x3A, "delete", 0},
    {0x3B, "delete_all", 0},
    {0x3C, "setLocal", 0},
    {0x3D, "call_func", 0},
    {0x3E, "return", 0},
    {0x3F, "mod", 0},
    {0x40, "swfnew", 0},
    {0x41, "decl_local", 0},
    {0x42, "decl_array", 0},
    {0x43, "decl_obj", 0},
    {0x44, "type_of", 0},
    {0x45, "get_target", 0},
    {0x46, "enumerate", 0},
    {0x47, "add_t", 0},
    {0x48, "lt_t", 0},
    {0x49, "eq_t", 0},
    {0x4A, "number", 0},
    {0x4B, "string", 0},
    {0x4C, "dup", 0},
    {0x4D, "swap", 0},
    {0x4E, "getMember", 0},
    {0x4F, "setMember", 0},
    {0x50, "inc", 0},
    {0x51, "dec", 0},
    {0x52, "call_method", 0},
    {0x53, "new_method", 0},
    {0x54, "is_inst_of", 0},
    {0x55, "enum_object", 0},
    {0x60, "bit_and", 0},
    {0x61, "bit_or", 0},
    {0x62, "bit_xor", 0},
    {0x63, "shl", 0},
    {0x64, "asr", 0},
    {0x65, "lsr", 0},
    {0x66, "eq_strict", 0},
    {0x67, "gt_t", 0},
    {0x68, "gt_str", 0},
    {0x69, "extends", 0},
    {0x81, "gotoFrame", 4},
    {0x83, "get_url", 1},
    {0x87, "store_register", 3},
    {0x88, "decl_dict", 7},
    {0x8A, "wait_for_frame", 2},
    {0x8B, "setTarget", 1},
    {0x8C, "goto_frame_lbl", 1},
    {0x8D, "wait_for_fr_exp", 2},
    {0x8E, "function2", 8},
    {0x94, "with", 4},
    {0x96, "push_data", 6},
    {0x99, "goto", 5},
    {0x9A, "get_url2", 2},
    {0x9B, "func", 2},
    {0x9D, "branch_if_true", 5},
    {0x9E, "call_frame", 0},
    {0x9F, "goto_frame_exp", 2},

    {0, "<end>", 0},
};

// Reads within [p, end); bytes past end read as zero and mark the read short.
class Bytes {
public:
    Bytes(unsigned char const* p, unsigned char const* end) : mP(p), mEnd(end) {}
    bool more() const { return mP < mEnd; }
    bool shortRead() const { return mShort; }
    int u8()
    {
        // At the end the position stays put, so callers may go on reading and get zeros.
        if (mP >= mEnd) {
            mShort = true;
            return 0;
        }
        return *mP++;
    }
    int u16()
    {
        // The low byte is read in a statement of its own, because the order in which the two sides
        // of | are evaluated is not fixed and both move the position.
        int lo = u8();
        return lo | u8() << 8;
    }
    std::uint32_t u32()
    {
        // Least significant byte first: 01 02 00 00 gives 0x0201, or 513.
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    // The characters up to a zero byte (taken) or the end.
    std::string text()
    {
        std::string out;
        while (mP < mEnd && *mP != 0)
            out += static_cast<char>(*mP++);
        // The zero byte is stepped over only if there is one; text that runs to the end leaves
        // nothing to take.
        if (mP < mEnd)
            ++mP;
        return out;
    }
    // Prints the characters up to a zero byte (taken) or the end.
    void printText()
    {
        while (mP < mEnd && *mP != 0)
            logMsg("%c", *mP++);
        if (mP < mEnd)
            ++mP;
    }
    unsigned char const* position() const { return mP; }

private:
    unsigned char const* mP;
    unsigned char const* mEnd;
    bool mShort = false;
};

// A push action packs several values back to back, each a type byte followed by as many bytes as
// that type needs, so the operands are read until none are left.
void printPushData(Bytes& in)
{
    logMsg("\n");
    while (in.more()) {
        logMsg("\t\t");
        switch (in.u8()) {
        case as2::kPushString:
            logMsg("\"");
            in.printText();
            logMsg("\"\n");
            break;
        case as2::kPushFloat: {
            std::uint32_t bits = in.u32();
            float f;
            // Copying the bytes is the defined way to view an integer's bits as a float; a pointer
            // cast would break the aliasing rules.
            std::memcpy(&f, &bits, sizeof f);
            logMsg("(float) %f\n", static_cast<double>(f));
            break;
        }
        case as2::kPushNull:
            logMsg("NULL\n");
            break;
        case as2::kPushUndefined:
            logMsg("undef\n");
            break;
        case as2::kPushRegister:
            logMsg("reg[%d]\n", in.u8());
            break;
        case as2::kPushBoolean:
            logMsg("bool(%d)\n", in.u8());
            break;
        case as2::kPushDouble: {
            // The high word is stored first, though each word has its low byte first: 1.0 is
            // stored as 00 00 F0 3F 00 00 00 00, which gives high = 0x3FF00000.
            std::uint64_t high = in.u32();
            std::uint64_t bits = high << 32 | in.u32();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            logMsg("(double) %f\n", d);
            break;
        }
        case as2::kPushInteger:
            logMsg("(int) %d\n", static_cast<std::int32_t>(in.u32()));
            break;
        case as2::kPushConstant8:
            logMsg("dict_lookup[%d]\n", in.u8());
            break;
        case as2::kPushConstant16:
            logMsg("dict_lookup_lg[%d]\n", in.u16());
            break;
        // An unknown type prints nothing and the next byte is taken as a type again. The loop
        // still ends, as each pass uses up at least one byte.
        default:
            break;
        }
    }
}

void printConstantPool(Bytes& in)
{
    int count = in.u16();
    logMsg(" [%d]\n", count);
    // The count comes from the data, so the loop also stops once the operands are used up.
    for (int i = 0; i < count && in.more(); ++i) {
        logMsg("\t\t\"");
        unsigned char const* start = in.position();
        in.printText();
        unsigned char const* after = in.position();
        // printText stops either just past a zero byte or at the end of the operands, and the last
        // byte taken tells which. An empty string passes too, since its zero byte alone was taken.
        if (after > start && after[-1] == 0) {
            logMsg("\"\n");
        } else {
            logMsg("<disasm error -- length exceeded>\n");
            break;
        }
    }
}

// Prints the header of a function definition in stored order: name, argument count, register
// count, two flag bytes, a register and a name per argument, and the length of the body.
void printFunction2(Bytes& in)
{
    std::string name = in.text();
    int args = in.u16();
    int regs = in.u8();
    logMsg("\n\t\tname = '%s', arg_count = %d, reg_count = %d\n", name.c_str(), args, regs);
    // The first byte holds eight flags, printed from bit 7 (pp) down to bit 0 (pt), and pg is bit
    // 0 of the second byte. For example, 0x81 followed by 0 prints pp = 1 and pt = 1 and the rest
    // as 0.
    int flags = in.u8();
    int flags2 = in.u8();
    logMsg("\t\t        pg = %d\n\t\t        pp = %d\n\t\t        pr = %d\n\t\tss = %d, ps = %d\n\t\tsa = %d, pa = "
           "%d\n\t\tst = %d, pt = %d\n",
           flags2 & 1, flags >> 7 & 1, flags >> 6 & 1, flags >> 5 & 1, flags >> 4 & 1, flags >> 3 & 1,
           flags >> 2 & 1, flags >> 1 & 1, flags & 1);
    // A count larger than the operands can hold ends with the bytes, not with the count.
    for (int i = 0; i < args && in.more(); ++i) {
        int reg = in.u8();
        std::string arg = in.text();
        logMsg("\t\targ[%d] - reg[%d] - '%s'\n", i, reg, arg.c_str());
    }
    logMsg("\t\tfunction length = %d\n", in.u16());
}

// Reads a signed 24-bit number, low byte first. FE FF FF is 0xFFFFFE; bit 23 is set, so 0x1000000
// is subtracted and the result is -2.
int s24(Bytes& in)
{
    int v = in.u8();
    v |= in.u8() << 8;
    v |= in.u8() << 16;
    return v & 0x800000 ? v - 0x1000000 : v;
}

// Indexed by opcode, with null where the opcode has no row. The entries are owned by this table
// until clearDisasm destroys them.
inst_info_avm2* s_instr[256];
bool s_instrFilled = false;

// One opcode with its printed name and its operand formats, listed in the order in which the
// operands are stored.
struct Avm2Row {
    int code;
    char const* name;
    std::initializer_list<arg_format_avm2> formats;
};

// Makes one entry per row. It must run only while the table is empty, because it overwrites the
// slots without destroying what they hold; the flag set at the end sees to that. The format lists
// drive the decoding: "debug" reads a byte, a string index, another byte and a u30 in that order,
// and a wrong list would misplace every instruction after it.
void fillInstructions()
{
    static Avm2Row const rows[] = {
        {0x03, "throw", {}},
        {0x04, "getsuper", {kArgMultiname}},
        {0x05, "setsuper", {kArgMultiname}},
        {0x06, "dxns", {kArgString}},
        {0x07, "dxnslate", {}},
        {0x08, "kill", {kArgRegister}},
        {0x09, "label", {}},
        {0x0c, "ifnlt", {kArgOffset}},
        {0x0d, "ifnle", {kArgOffset}},
        {0x0e, "ifngt", {kArgOffset}},
        {0x0f, "ifnge", {kArgOffset}},
        {0x10, "jump", {kArgOffset}},
        {0x11, "iftrue", {kArgOffset}},
        {0x12, "iffalse", {kArgOffset}},
        {0x13, "ifeq", {kArgOffset}},
        {0x14, "ifne", {kArgOffset}},
        {0x15, "iflt", {kArgOffset}},
        {0x16, "ifle", {kArgOffset}},
        {0x17, "ifgt", {kArgOffset}},
        {0x18, "ifge", {kArgOffset}},
        {0x19, "ifstricteq", {kArgOffset}},
        {0x1a, "ifstrictne", {kArgOffset}},
        {0x1b, "lookupswitch", {kArgSwitch}},
        {0x1c, "pushwith", {}},
        {0x1d, "popscope", {}},
        {0x1e, "nextname", {}},
        {0x1f, "hasnext", {}},
        {0x20, "pushnull", {}},
        {0x21, "pushundefined", {}},
        {0x23, "nextvalue", {}},
        {0x24, "pushbyte", {kArgByte}},
        {0x25, "pushshort", {kArgU30}},
        {0x26, "pushtrue", {}},
        {0x27, "pushfalse", {}},
        {0x28, "pushnan", {}},
        {0x29, "pop", {}},
        {0x2a, "dup", {}},
        {0x2b, "swap", {}},
        {0x2c, "pushstring", {kArgString}},
        {0x2d, "pushint", {kArgInt}},
        {0x2e, "pushuint", {kArgUInt}},
        {0x2f, "pushdouble", {kArgDouble}},
        {0x30, "pushscope", {}},
        {0x31, "pushnamespace", {kArgNamespace}},
        {0x32, "hasnext2", {kArgRegister, kArgRegister}},
        {0x40, "newfunction", {kArgMethod}},
        {0x41, "call", {kArgCount}},
        {0x42, "construct", {kArgCount}},
        {0x43, "callmethod", {kArgU30, kArgCount}},
        {0x44, "callstatic", {kArgMethod, kArgCount}},
        {0x45, "callsuper", {kArgMultiname, kArgCount}},
        {0x46, "callproperty", {kArgMultiname, kArgCount}},
        {0x47, "returnvoid", {}},
        {0x48, "returnvalue", {}},
        {0x49, "constructsuper", {kArgCount}},
        {0x4a, "constructprop", {kArgMultiname, kArgCount}},
        {0x4c, "callproplex", {kArgMultiname, kArgCount}},
        {0x4e, "callsupervoid", {kArgMultiname, kArgCount}},
        {0x4f, "callpropvoid", {kArgMultiname, kArgCount}},
        {0x55, "newobject", {kArgCount}},
        {0x56, "newarray", {kArgCount}},
        {0x57, "newactivation", {}},
        {0x58, "newclass", {kArgClass}},
        {0x59, "getdescendants", {kArgMultiname}},
        {0x5a, "newcatch", {kArgException}},
        {0x5d, "findpropstrict", {kArgMultiname}},
        {0x5e, "findproperty", {kArgMultiname}},
        {0x60, "getlex", {kArgMultiname}},
        {0x61, "setproperty", {kArgMultiname}},
        {0x62, "getlocal", {kArgRegister}},
        {0x63, "setlocal", {kArgRegister}},
        {0x64, "getglobalscope", {}},
        {0x65, "getscopeobject", {kArgByte}},
        {0x66, "getproperty", {kArgMultiname}},
        {0x68, "initproperty", {kArgMultiname}},
        {0x6a, "deleteproperty", {kArgMultiname}},
        {0x6c, "getslot", {kArgSlot}},
        {0x6d, "setslot", {kArgSlot}},
        {0x6e, "getglobalslot", {kArgSlot}},
        {0x6f, "setglobalslot", {kArgSlot}},
        {0x70, "convert_s", {}},
        {0x71, "esc_xelem", {}},
        {0x72, "esc_xattr", {}},
        {0x73, "convert_i", {}},
        {0x74, "convert_u", {}},
        {0x75, "convert_d", {}},
        {0x76, "convert_b", {}},
        {0x77, "convert_o", {}},
        {0x78, "checkfilter", {}},
        {0x80, "coerce", {kArgMultiname}},
        {0x82, "coerce_a", {}},
        {0x85, "coerce_s", {}},
        {0x86, "astype", {kArgMultiname}},
        {0x87, "astypelate", {kArgMultiname}},
        {0x90, "negate", {}},
        {0x91, "increment", {}},
        {0x92, "inclocal", {kArgRegister}},
        {0x93, "decrement", {}},
        {0x94, "declocal", {kArgRegister}},
        {0x95, "typeof", {}},
        {0x96, "not", {}},
        {0x97, "bitnot", {}},
        {0xa0, "add", {}},
        {0xa1, "subtract", {}},
        {0xa2, "multiply", {}},
        {0xa3, "divide", {}},
        {0xa4, "modulo", {}},
        {0xa5, "lshift", {}},
        {0xa6, "rshift", {}},
        {0xa7, "urshift", {}},
        {0xa8, "bitand", {}},
        {0xa9, "bitor", {}},
        {0xaa, "bitxor", {}},
        {0xab, "equals", {}},
        {0xac, "strictequals", {}},
        {0xad, "lessthan", {}},
        {0xae, "lessequals", {}},
        {0xaf, "greaterequals", {}},
        {0xb1, "instanceof", {}},
        {0xb2, "istype", {kArgMultiname}},
        {0xb3, "istypelate", {}},
        {0xb4, "in", {}},
        {0xc0, "increment_i", {}},
        {0xc1, "decrement_i", {}},
        {0xc2, "inclocal_i", {kArgRegister}},
        {0xc3, "declocal_i", {kArgRegister}},
        {0xc4, "negate_i", {}},
        {0xc5, "add_i", {}},
        {0xc6, "subtract_i", {}},
        {0xc7, "multiply_i", {}},
        {0xd0, "getlocal_0", {}},
        {0xd1, "getlocal_1", {}},
        {0xd2, "getlocal_2", {}},
        {0xd3, "getlocal_3", {}},
        {0xd4, "setlocal_0", {}},
        {0xd5, "setlocal_1", {}},
        {0xd6, "setlocal_2", {}},
        {0xd7, "setlocal_3", {}},
        {0xef, "debug", {kArgByte, kArgString, kArgByte, kArgU30}},
        {0xf0, "debugline", {kArgU30}},
        {0xf1, "debugfile", {kArgString}},
    };
    for (Avm2Row const& r : rows)
        s_instr[r.code] = create<inst_info_avm2>(r.name, r.formats);
    s_instrFilled = true;
}

} // namespace

inst_info_avm2::inst_info_avm2(char const* name, std::initializer_list<arg_format_avm2> formats) : mName(name)
{
    for (arg_format_avm2 f : formats) {
        // An explicit end mark closes the list early, and nothing from it onwards is stored.
        if (f == kArgEnd)
            break;
        mFormats.push_back(f);
    }
}

// Prints the operands of the instruction at code and returns its whole length with the opcode
// byte, so the caller can add it to its position. The result is 0 when the code ends inside an
// operand; operands before that point have already been printed. Without a block, pool references
// print as a runtime index, zero or empty text.
int inst_info_avm2::process(abc_def const* block, unsigned char const* code, unsigned char const* end) const
{
    unsigned char const* p = code + 1;
    // Advances p by the bytes used; false means that the value was cut off and v was not set.
    auto u30 = [&](int& v) {
        int used = readVU30(v, p, end);
        p += used;
        return used > 0;
    };
    for (int k = 0; k < mFormats.size(); ++k) {
        int v = 0;
        arg_format_avm2 f = mFormats[k];
        // This operand is a single plain byte, so it is handled before the shared variable-length
        // read further down.
        if (f == kArgByte) {
            if (p >= end)
                return 0;
            logMsg("\t\tvalue: %i\n", *p++);
            continue;
        }
        // Branch offsets always take three bytes. A switch starts with one such default offset and
        // goes on with a count and a list.
        if (f == kArgOffset || f == kArgSwitch) {
            if (end - p < 3)
                return 0;
            Bytes in(p, p + 3);
            p += 3;
            int offset = s24(in);
            if (f == kArgOffset) {
                logMsg("\t\toffset: %i\n", offset);
                continue;
            }
            logMsg("\t\tdefault offset: %i\n", offset);
            int cases = 0;
            // The stored count is one less than the number of offsets: 2 means three of them, or 9
            // bytes, so with 8 bytes left 8 / 3 = 2 is below 3 and the instruction is refused.
            // Dividing the bytes left avoids multiplying a count taken from the data.
            if (!u30(cases) || cases < 0 || (end - p) / 3 < static_cast<long>(cases) + 1)
                return 0;
            for (int i = 0; i <= cases; ++i) {
                Bytes c(p, p + 3);
                p += 3;
                logMsg("\t\toffset %i: %i\n", i, s24(c));
            }
            continue;
        }
        if (!u30(v))
            return 0;
        switch (f) {
        case kArgMultiname:
            // An index outside the pool is shown as a bare number, so that a bad reference stays
            // visible instead of turning into the name of entry 0.
            if (!block || v < 0 || v >= block->getMultinameCount())
                logMsg("\t\tmultiname: runtime %i\n", v);
            else
                logMsg("\t\tmultiname: %s\n", block->getMultinameName(v).c_str());
            break;
        case kArgNamespace:
            logMsg("\t\tnamespace: %s\n", block ? block->getString(block->getNamespace(v).name).c_str() : "");
            break;
        case kArgU30:
            logMsg("\t\tvalue: %i\n", v);
            break;
        case kArgInt:
            logMsg("\t\tvalue: %i\n", block ? block->getInt(v) : 0);
            break;
        case kArgUInt:
            logMsg("\t\tvalue: %ui\n", block ? block->getUInt(v) : 0u);
            break;
        case kArgDouble:
            logMsg("\t\tvalue: %f\n", static_cast<double>(static_cast<float>(block ? block->getDouble(v) : 0.0)));
            break;
        case kArgString:
            logMsg("\t\tstring: %s\n", block ? block->getString(v).c_str() : "");
            break;
        case kArgCount:
            logMsg("\t\tcount: %i\n", v);
            break;
        case kArgClass:
            logMsg("\t\tclass: %i\n", v);
            break;
        case kArgMethod: {
            // The operand is a method index and the method in turn holds a string index for its
            // name, so two lookups are needed; an unknown method prints an empty name.
            as_3_function* method = block ? block->getMethod(v) : nullptr;
            logMsg("\t\tfunction: %s\n", method ? block->getString(method->getName()).c_str() : "");
            break;
        }
        case kArgException:
            logMsg("\t\texception: %i\n", v);
            break;
        case kArgRegister:
            logMsg("\t\tregister: %i\n", v);
            break;
        case kArgSlot:
            logMsg("\t\tslot index: %i\n", v);
            break;
        default:
            break;
        }
    }
    return static_cast<int>(p - code);
}

// Prints the action at the given address, where available is the number of bytes that may be read
// from there. Neither the name lookup nor the operand printing depends on earlier calls, so a
// caller can pass any action on its own.
void log_disasm(unsigned char const* action, int available)
{
    if (!action || available <= 0)
        return;
    int code = action[0];
    // The last matching row counts, so code 0 finds the end row.
    As2Row const* row = nullptr;
    // The match is tested before the end mark, so code 0 selects the end row itself, while a code
    // without a row leaves row null and keeps the hex format.
    for (As2Row const* r = s_instruction_table;; ++r) {
        if (r->code == code)
            row = r;
        if (r->code == 0)
            break;
    }
    int format = kHex;
    if (row) {
        logMsg("%-15s", row->name);
        format = row->format;
    } else {
        logMsg("<unknown>[0x%02X]", code);
    }
    // Codes below 0x80 consist of the code byte alone; the others go on with a 16-bit length and
    // that many operand bytes.
    if (code < 0x80) {
        logMsg("\n");
        return;
    }
    // The length field is limited to the bytes present; a missing byte reads as zero.
    Bytes header(action + 1, action + (available < 3 ? available : 3));
    int length = header.u16();
    int left = available > 3 ? available - 3 : 0;
    unsigned char const* operands = action + 3;
    // The operands end at the stated length or at the available bytes, whichever comes first: a
    // length of 10 with 8 bytes available leaves 5 to print.
    Bytes in(operands, operands + (length < left ? length : left));
    switch (format) {
    case kStrings:
        logMsg(" \"");
        while (in.more())
            logMsg("%c", in.u8());
        logMsg("\"\n");
        break;
    case kU8:
        logMsg(" %d\n", in.u8());
        break;
    case kU16:
        logMsg(" %d\n", in.u16());
        break;
    case kS16:
        // Branch distances are signed, so FB FF prints as -5.
        logMsg(" %d\n", static_cast<std::int16_t>(in.u16()));
        break;
    case kPushData:
        printPushData(in);
        break;
    case kConstantPool:
        printConstantPool(in);
        break;
    case kFunction2:
        printFunction2(in);
        break;
    // Unknown actions come here, and so do rows of format 0 with a code of 0x80 or more, such as
    // call_frame; their operands are shown as raw bytes.
    default:
        while (in.more())
            logMsg(" 0x%02X", in.u8());
        logMsg("\n");
        break;
    }
}

// Prints a method body from start to end. The block supplies the names and constants behind the
// operand indices and may be null, in which case process prints placeholders for them.
void log_disasm_avm2(MemBuf const& code, abc_def const* block)
{
    if (!s_instrFilled)
        fillInstructions();
    unsigned char const* data = code.data();
    unsigned char const* end = data + code.size();
    int pos = 0;
    while (pos < code.size()) {
        int op = data[pos];
        inst_info_avm2 const* info = s_instr[op];
        // Without a row the operand length is unknown, so just the opcode byte is skipped, and
        // operand bytes that follow it may be listed as instructions.
        if (!info) {
            logMsg(":\tunknown opcode 0x%02X\n", op);
            ++pos;
            continue;
        }
        std::printf(":\t%s\n", info->getName());
        // No operands means a length of one byte, so process is not needed.
        if (info->getFormats().size() == 0) {
            ++pos;
            continue;
        }
        int used = info->process(block, data + pos, end);
        // The start of a next instruction cannot be known after a cut-off one, so the walk ends
        // here.
        if (used == 0) {
            logMsg("\t\t<code ends inside the instruction>\n");
            break;
        }
        pos += used;
    }
    // The instruction names went through printf and may still be buffered, so they are pushed out
    // before returning.
    std::fflush(stdout);
}

// Destroys the entries and lowers the flag, so that the next log_disasm_avm2 builds the table
// anew. finalize calls it before the allocator closes, because the entries were made with create.
// Calling it with an empty table does nothing harmful, as null slots are passed over.
void clearDisasm()
{
    for (inst_info_avm2*& info : s_instr) {
        if (info)
            destroy(info);
        info = nullptr;
    }
    s_instrFilled = false;
}

// Takes the end to be five bytes on, the longest form of a value, so the caller must know that the
// value at p is complete.
int readVU30(int& out, unsigned char const* p)
{
    return readVU30(out, p, p + 5);
}

// Decodes 7 bits a byte, lowest group first, while the high bit is set, and returns the number of
// bytes used. AC 02 gives 0x2C + (2 << 7) = 300 and returns 2. When end comes before the last byte
// the result is 0 and out is left unchanged.
int readVU30(int& out, unsigned char const* p, unsigned char const* end)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        if (p + i >= end)
            return 0;
        std::uint32_t b = p[i];
        v |= (b & 0x7F) << (7 * i);
        // A fifth byte has room for just the top four bits, and it ends the value even if its high
        // bit is set. AbcCursor::u32 follows the same rule, so parser and runner agree on every
        // value.
        if (i == 4)
            v = (v & 0x0FFFFFFF) | b << 28;
        if ((b & 0x80) == 0 || i == 4) {
            out = static_cast<int>(v);
            return i + 1;
        }
    }
    return 0;
}

} // namespace vecta
