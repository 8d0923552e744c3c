#pragma once
// An ActionScript 2 assembler for the Flash player's tests, benchmarks and fuzz seeds: action
// records with labels (jumps and branches resolved to signed 16-bit offsets when finished),
// function and with blocks whose sizes are patched when the block closes, every push item
// type (doubles with the word holding sign and exponent first) and constant pools. finish()
// appends the end action; wrap the result with doAction, doInitAction or a clip action.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "swfwriter/SwfWriter.h"

namespace swfwriter {

// One item of a push record.
struct PushItem {
    enum Type : std::uint8_t {
        kString = 0, kFloat = 1, kNull = 2, kUndefined = 3, kRegister = 4, kBool = 5, kDouble = 6, kInt = 7,
        kConstant8 = 8, kConstant16 = 9,
    };
    Type type = kUndefined;
    std::string text;
    double number = 0;
    int integer = 0;

    static PushItem string(std::string s);
    static PushItem floating(float f);
    static PushItem null();
    static PushItem undefined();
    static PushItem reg(int n);
    static PushItem boolean(bool b);
    static PushItem number64(double d);
    static PushItem int32(std::int32_t i);
    // Type 8 below 256, else type 9.
    static PushItem constant(int index);
};

class As2Assembler {
public:
    // Action codes by name.
    enum Code : std::uint8_t {
        kNextFrame = 0x04, kPrevFrame = 0x05, kPlay = 0x06, kStop = 0x07, kStopSounds = 0x09, kAdd = 0x0A,
        kSubtract = 0x0B, kMultiply = 0x0C, kDivide = 0x0D, kEquals = 0x0E, kLess = 0x0F, kAnd = 0x10,
        kOr = 0x11, kNot = 0x12, kStringEquals = 0x13, kStringLength = 0x14, kStringExtract = 0x15, kPop = 0x17,
        kToInteger = 0x18, kGetVariable = 0x1C, kSetVariable = 0x1D, kSetTarget2 = 0x20, kStringAdd = 0x21,
        kGetProperty = 0x22, kSetProperty = 0x23, kCloneSprite = 0x24, kRemoveSprite = 0x25, kTrace = 0x26,
        kStartDrag = 0x27, kEndDrag = 0x28, kStringLess = 0x29, kCastOp = 0x2B, kRandomNumber = 0x30,
        kCharToAscii = 0x32, kAsciiToChar = 0x33, kGetTime = 0x34, kDelete = 0x3A, kDelete2 = 0x3B,
        kDefineLocal = 0x3C, kCallFunction = 0x3D, kReturn = 0x3E, kModulo = 0x3F, kNewObject = 0x40,
        kDefineLocal2 = 0x41, kInitArray = 0x42, kInitObject = 0x43, kTypeOf = 0x44, kEnumerate = 0x46,
        kAdd2 = 0x47, kLess2 = 0x48, kEquals2 = 0x49, kToNumber = 0x4A, kToString = 0x4B, kPushDuplicate = 0x4C,
        kStackSwap = 0x4D, kGetMember = 0x4E, kSetMember = 0x4F, kIncrement = 0x50, kDecrement = 0x51,
        kCallMethod = 0x52, kNewMethod = 0x53, kInstanceOf = 0x54, kEnumerate2 = 0x55, kBitAnd = 0x60,
        kBitOr = 0x61, kBitXor = 0x62, kBitLShift = 0x63, kBitRShift = 0x64, kBitURShift = 0x65,
        kStrictEquals = 0x66, kGreater = 0x67, kStringGreater = 0x68, kExtends = 0x69, kCallFrame = 0x9E,
        kWaitForFrame2 = 0x8D,
    };

    // A record without operands, or with the given operand bytes.
    As2Assembler& op(std::uint8_t code);
    As2Assembler& record(std::uint8_t code, Bytes const& operands);

    As2Assembler& push(std::vector<PushItem> const& items);
    As2Assembler& pushString(std::string const& s) { return push({PushItem::string(s)}); }
    As2Assembler& pushNumber(double d) { return push({PushItem::number64(d)}); }
    As2Assembler& pushInt(std::int32_t i) { return push({PushItem::int32(i)}); }
    As2Assembler& pushBool(bool b) { return push({PushItem::boolean(b)}); }
    As2Assembler& pushNull() { return push({PushItem::null()}); }
    As2Assembler& pushUndefined() { return push({PushItem::undefined()}); }
    As2Assembler& pushRegister(int n) { return push({PushItem::reg(n)}); }
    As2Assembler& pushConstant(int index) { return push({PushItem::constant(index)}); }
    As2Assembler& constantPool(std::vector<std::string> const& strings);
    As2Assembler& storeRegister(int n);

    As2Assembler& label(std::string const& name);
    As2Assembler& jump(std::string const& label);
    As2Assembler& branchIfTrue(std::string const& label);

    // A function block: the body follows until endFunction.
    As2Assembler& defineFunction(std::string const& name, std::vector<std::string> const& params);
    As2Assembler& defineFunction2(std::string const& name, int registerCount, int flags,
                                  std::vector<std::pair<int, std::string>> const& params);
    As2Assembler& endFunction();
    // A with block over the object on the stack, until endWith.
    As2Assembler& with();
    As2Assembler& endWith();

    As2Assembler& gotoFrame(int frame);
    As2Assembler& gotoLabel(std::string const& label);
    As2Assembler& gotoFrame2(bool play, int sceneBias = -1);
    As2Assembler& getUrl(std::string const& url, std::string const& target);
    As2Assembler& getUrl2(int method);
    As2Assembler& setTarget(std::string const& path);

    // Pushes the arguments (last first), the count and the name, then calls.
    As2Assembler& callFunction(std::string const& name, std::vector<PushItem> const& args);

    // The bytes so far plus the end action, labels resolved; throws std::logic_error for an
    // unknown label or an open block.
    Bytes finish() const;
    // The bytes without the end action (labels resolved), for bodies spliced into others.
    Bytes bytes() const;
    std::size_t size() const { return mBytes.size(); }

private:
    struct Fixup {
        std::size_t operand; // position of the S16
        std::size_t next;    // position after the record
        std::string label;
    };
    As2Assembler& branch(std::uint8_t code, std::string const& label);
    As2Assembler& openBlock(std::uint8_t code, Bytes operands);

    Bytes mBytes;
    std::map<std::string, std::size_t> mLabels;
    std::vector<Fixup> mFixups;
    std::vector<std::size_t> mBlocks; // position of each open block's size field
};

// A DefineFunction2 flag set by names, for tables of tests.
enum Function2Flag : int {
    kPreloadThis = 0x001, kSuppressThis = 0x002, kPreloadArguments = 0x004, kSuppressArguments = 0x008,
    kPreloadSuper = 0x010, kSuppressSuper = 0x020, kPreloadRoot = 0x040, kPreloadParent = 0x080,
    kPreloadGlobal = 0x100,
};

// A movie of one frame whose DoAction runs the actions (finished bytes, end action included).
Bytes actionMovie(Bytes const& actions, bool compressed = false);

} // namespace swfwriter
