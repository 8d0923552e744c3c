// The debug printers: golden text of every ActionScript 2 operand format and every
// ActionScript 3 operand format, with names on standard output and operands in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/AbcWriter.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/Disasm.h"
#include "vecta/core/MemBuf.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Collects what the printers write so that a test can compare it as whole text. The block stays
// null unless a test reads one, so the ActionScript 3 printer also runs here without any constant
// pools.
class DisasmTest : public vectatest::VectaTest {
protected:
    void TearDown() override
    {
        // clearDisasm frees the opcode table that the ActionScript 3 printer builds when it needs
        // it, so no table is carried from one test to the next.
        block = nullptr;
        clearDisasm();
        VectaTest::TearDown();
    }
    // Joins the entries without separators, so the expected text does not depend on how the
    // printer splits a line into log calls.
    std::string logText() const
    {
        std::string out;
        for (auto const& l : host.lines)
            out += l.text;
        return out;
    }
    std::string as2(std::vector<unsigned char> const& record)
    {
        // Dropping the earlier lines makes each answer the text of this record alone.
        host.lines.clear();
        log_disasm(record.data(), static_cast<int>(record.size()));
        return logText();
    }
    // Prints the code; answers the standard output, the log in log.
    std::string as3(Bytes const& code, std::string* log)
    {
        host.lines.clear();
        // A copy of exactly the code's size, so that a read past the last byte leaves the vector's
        // data and a memory checker can notice it.
        std::vector<unsigned char> exact(code.begin(), code.end());
        MemBuf buffer(MemBuf::read_only, exact.data(), static_cast<int>(exact.size()));
        // Only the print itself is captured. Each capture has to be ended by GetCapturedStdout
        // before another can begin.
        testing::internal::CaptureStdout();
        log_disasm_avm2(buffer, block.get_ptr());
        std::string out = testing::internal::GetCapturedStdout();
        *log = logText();
        return out;
    }

    smart_ptr<abc_def> block;
};

TEST_F(DisasmTest, ActionScript2RecordsOfEveryFormat)
{
    struct Case {
        std::vector<unsigned char> record;
        std::string text;
    };
    // Codes from 0x80 up carry a two-byte length, low byte first; 0x00 and 0x06 have none.
    // Operands are low byte first too: 0x34 0x12 is 0x1234 = 4660, and 0xFE 0xFF is -2 as a signed
    // value. In function2 the flag byte 0xA5 = 10100101 is printed from its top bit down as pp 1,
    // pr 0, ss 1, ps 0, sa 0, pa 1, st 0, pt 1, while pg is the low bit of the byte after it.
    std::vector<Case> const cases = {
        {{0x00}, "<end>          \n"},
        {{0x06}, "play           \n"},
        {{0x85, 0x02, 0x00, 0x01, 0x02}, "<unknown>[0x85] 0x01 0x02\n"},
        {{0x8A, 0x03, 0x00, 0x01, 0x02, 0x03}, "wait_for_frame  0x01 0x02 0x03\n"},
        {{0x8C, 0x03, 0x00, 'e', 'n', 'd'}, "goto_frame_lbl  \"end\"\n"},
        {{0x87, 0x01, 0x00, 0x05}, "store_register  5\n"},
        {{0x81, 0x02, 0x00, 0x34, 0x12}, "gotoFrame       4660\n"},
        {{0x99, 0x02, 0x00, 0xFE, 0xFF}, "goto            -2\n"},
        {{0x96, 0x34, 0x00,
          0, 'h', 'i', 0,
          1, 0x00, 0x00, 0xC0, 0x3F,
          2, 3,
          4, 3,
          5, 1,
          6, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00,
          7, 0xFB, 0xFF, 0xFF, 0xFF,
          8, 7,
          9, 0x2C, 0x01,
          10},
         "push_data      \n\t\t\"hi\"\n\t\t(float) 1.500000\n\t\tNULL\n\t\tundef\n\t\treg[3]\n\t\tbool(1)\n"
         "\t\t(double) 1.000000\n\t\t(int) -5\n\t\tdict_lookup[7]\n\t\tdict_lookup_lg[300]\n\t\t"},
        {{0x88, 0x07, 0x00, 0x02, 0x00, 'a', 'b', 0, 'c', 'd'},
         "decl_dict       [2]\n\t\t\"ab\"\n\t\t\"cd<disasm error -- length exceeded>\n"},
        {{0x8E, 0x0E, 0x00, 'f', 0, 0x01, 0x00, 0x04, 0xA5, 0x01, 0x01, 'x', 0, 0x0A, 0x00},
         "function2      \n\t\tname = 'f', arg_count = 1, reg_count = 4\n\t\t        pg = 1\n\t\t        pp = 1\n"
         "\t\t        pr = 0\n\t\tss = 1, ps = 0\n\t\tsa = 0, pa = 1\n\t\tst = 0, pt = 1\n"
         "\t\targ[0] - reg[1] - 'x'\n\t\tfunction length = 10\n"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(as2(c.record), c.text) << std::hex << int(c.record[0]);
    // A record whose length claims more than there is prints what there is.
    EXPECT_EQ(as2({0x83, 0xFF, 0xFF, 'u'}), "get_url         \"u\"\n");
    // The code calls for a length, but the record ends first: the padded name is printed with no
    // operands.
    EXPECT_EQ(as2({0x96}), "push_data      \n");
}

TEST_F(DisasmTest, ActionScript3OperandsOfEveryFormat)
{
    AbcBlock b;
    // Pools count from 1, so string 2 is "ctor" and string 3 is "pkg". Namespace 1 points at
    // string 3 and method 0 is named by string 2, which is how those names reach the expected log.
    b.strings = {"a", "ctor", "pkg"};
    b.namespaces = {{0x16, 3}};
    b.ints = {-7};
    b.uints = {0xFFFFFFFFu};
    b.doubles = {2.5};
    b.multinames = {{0x07, 1, 0, 1}};
    b.methods.push_back(AbcMethod{{}, 0, 2, 0, {}, {}});
    block = create<abc_def>(nullptr);
    Bytes bytes = writeAbc(b);
    ASSERT_TRUE(block->read(bytes.data(), static_cast<int>(bytes.size()), nullptr));

    As3Code code;
    // Multiname 1 prints its name, a; index 2 is past the one entry and prints as runtime 2. The
    // pushbyte operand 0xFF is shown unsigned, as 255.
    code.op(0x04).u30(1).op(0x04).u30(2).op(0x31).u30(1).op(0x24).u8(0xFF).op(0x25).u30(300);
    code.op(0x2D).u30(1).op(0x2E).u30(1).op(0x2F).u30(1).op(0x2C).u30(2).op(0x41).u30(3);
    code.op(0x58).u30(4).op(0x40).u30(0).op(0x5A).u30(5).op(0x62).u30(6).op(0x6C).u30(7);
    // The jump bytes FD FF FF form the signed 24-bit number -3. A lookupswitch holds one more
    // offset than its count says: count 1 is followed by 5 and -6.
    code.op(0x10).u8(0xFD).u8(0xFF).u8(0xFF).op(0x1B).s24(4).u30(1).s24(5).s24(-6);
    code.op(0x32).u30(1).u30(2).op(0x43).u30(9).u30(2).op(0xEF).u8(1).u30(1).u8(2).u30(3);
    // 0xB0 has no row in the table, so it is reported in the log and adds nothing to standard
    // output. Printing resumes at the next byte, which is why getlocal_0 still follows.
    code.op(0xB0).op(0xD0).op(0x30).op(0x47);
    std::string log;
    EXPECT_EQ(as3(code.bytes(), &log),
              ":\tgetsuper\n:\tgetsuper\n:\tpushnamespace\n:\tpushbyte\n:\tpushshort\n:\tpushint\n:\tpushuint\n"
              ":\tpushdouble\n:\tpushstring\n:\tcall\n:\tnewclass\n:\tnewfunction\n:\tnewcatch\n:\tgetlocal\n"
              ":\tgetslot\n:\tjump\n:\tlookupswitch\n:\thasnext2\n:\tcallmethod\n:\tdebug\n:\tgetlocal_0\n"
              ":\tpushscope\n:\treturnvoid\n");
    EXPECT_EQ(log, "\t\tmultiname: a\n\t\tmultiname: runtime 2\n\t\tnamespace: pkg\n\t\tvalue: 255\n\t\tvalue: 300\n"
                   "\t\tvalue: -7\n\t\tvalue: 4294967295i\n\t\tvalue: 2.500000\n\t\tstring: ctor\n\t\tcount: 3\n"
                   "\t\tclass: 4\n\t\tfunction: ctor\n\t\texception: 5\n\t\tregister: 6\n\t\tslot index: 7\n"
                   "\t\toffset: -3\n\t\tdefault offset: 4\n\t\toffset 0: 5\n\t\toffset 1: -6\n"
                   "\t\tregister: 1\n\t\tregister: 2\n\t\tvalue: 9\n\t\tcount: 2\n"
                   "\t\tvalue: 1\n\t\tstring: a\n\t\tvalue: 2\n\t\tvalue: 3\n:\tunknown opcode 0xB0\n");
}

TEST_F(DisasmTest, ActionScript3TableAndShortCode)
{
    std::string log;
    EXPECT_EQ(as3({}, &log), "");
    EXPECT_EQ(log, "");
    // 141 opcodes have a row; every other one is reported as unknown.
    int named = 0;
    for (int op = 0; op < 256; ++op) {
        // Seven zero bytes cover the longest operands: a lookupswitch with count 0 takes 3 for the
        // default, 1 for the count and 3 for its one offset. Bytes left over print as opcode 0,
        // which has no row, so only the start of each output is checked.
        std::string out = as3(Bytes{static_cast<std::uint8_t>(op), 0, 0, 0, 0, 0, 0, 0}, &log);
        if (out.rfind(":\t", 0) == 0)
            ++named;
        else
            EXPECT_EQ(log.rfind(":\tunknown opcode", 0), 0u) << op;
    }
    // Has to change together with the table when a row is added or removed.
    EXPECT_EQ(named, 141);
    // Operands cut short end the print without reading past the buffer; a later print
    // after the table is freed builds it again.
    for (Bytes const& cut : {Bytes{0x2C}, Bytes{0x2C, 0x80}, Bytes{0x10, 0x01}, Bytes{0x1B, 0, 0, 0, 0x02, 0, 0, 0},
                             Bytes{0x24}, Bytes{0xEF, 1}}) {
        // Each code stops at a different place: before an operand, after a byte that promises
        // another, inside a 24-bit offset, or between operands. The lookupswitch has count 2, so
        // it needs three offsets and brings one.
        as3(cut, &log);
        EXPECT_NE(log.find("<code ends inside the instruction>"), std::string::npos) << int(cut[0]);
    }
    clearDisasm();
    EXPECT_EQ(as3({0xD0, 0x30, 0x47}, &log), ":\tgetlocal_0\n:\tpushscope\n:\treturnvoid\n");
}

// Seven bits come from each byte, lowest first, and the top bit says that another follows: 0x80
// 0x01 is 0 + (1 << 7) = 128. Reading stops after five bytes even if the fifth has its top bit
// set, so both long cases fill 32 bits and give -1.
TEST_F(DisasmTest, ReadVU30)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int value;
        int used;
    };
    std::vector<Case> const cases = {
        {{0x05}, 5, 1},
        {{0x80, 0x01}, 128, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1, 5},
    };
    for (Case const& c : cases) {
        int v = 0;
        // This form gets no end pointer, so the whole number has to be in the buffer.
        EXPECT_EQ(readVU30(v, c.bytes.data()), c.used);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(readVU30(v, c.bytes.data(), c.bytes.data() + c.bytes.size()), c.used);
        // With the end one byte too early the answer is 0 bytes used, which a caller can tell from
        // any complete read. For the one-byte case the range is empty.
        EXPECT_EQ(readVU30(v, c.bytes.data(), c.bytes.data() + c.bytes.size() - 1), 0);
    }
}

} // namespace
