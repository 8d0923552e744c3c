/*
 * Stores the bytes of script actions and runs them on a stack machine whose values live in an
 * ASEnvironment. ActionBuffer owns the bytes with their constant pool and literals, and execute
 * passes a range of them to an Interpreter. Its loop fetches a record, bounds its operands and
 * jumps to a handler; less frequent actions share doAction. Nested script calls enter execute
 * again, so the depth and action budget are kept per thread and shared by the whole chain of
 * calls.
 */
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/ActionCodes.h"

#include <cmath>
#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/core/Random.h"
#include "vecta/core/Timer.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/clip/ClipProperties.h"
#include "vecta/script/Player.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/Stream.h"

namespace vecta {
namespace {

// How many calls have entered and not yet left on this thread; 0 means the next enter starts a new
// outermost run.
thread_local int t_depth = 0;
// Actions left for the outermost run and the runs nested in it together.
thread_local long long t_budget = 0;
thread_local bool t_stopped = false;

// Stops every run in progress: the spent budget makes the next action of each find the stop.
void stopRuns()
{
    t_stopped = true;
    t_budget = 0;
}
// Copied into t_budget at the next outermost enter, so a change made during a run does not affect
// that run.
thread_local long long t_budgetSetting = ActionLimits::kDefaultBudget;

// A bounded cursor over one record's operands.
struct Operands {
    std::uint8_t const* bytes;
    int pos;
    int end;
    // A failed read clears it and no read sets it again, so a handler can take several operands
    // and test once at the end.
    bool ok = true;

    int remaining() const { return end - pos; }
    std::uint8_t u8()
    {
        if (pos + 1 > end) {
            ok = false;
            return 0;
        }
        return bytes[pos++];
    }
    // Low byte first: 0x34 0x12 reads as 0x1234. A cut value moves the cursor to the end, so a
    // loop over the remaining bytes finishes.
    std::uint16_t u16()
    {
        if (pos + 2 > end) {
            ok = false;
            pos = end;
            return 0;
        }
        std::uint16_t v = static_cast<std::uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        return v;
    }
    std::uint32_t u32()
    {
        if (pos + 4 > end) {
            ok = false;
            pos = end;
            return 0;
        }
        // Each byte is widened to unsigned before its shift, which keeps the top byte out of a
        // sign bit.
        std::uint32_t v = static_cast<std::uint32_t>(bytes[pos]) | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[pos + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    // A zero-terminated text inside the record; the empty text (and not ok) when cut off.
    char const* str()
    {
        for (int i = pos; i < end; ++i) {
            if (bytes[i] == 0) {
                char const* s = reinterpret_cast<char const*>(bytes + pos);
                pos = i + 1;
                return s;
            }
        }
        ok = false;
        pos = end;
        return "";
    }
};

// Case matters, and the ten bytes compared are the ones getUrl skips to reach the command.
bool startsWithFSCommand(char const* url)
{
    return std::strncmp(url, "FSCommand:", 10) == 0;
}

// Compares bytes, so "Z" sorts before "a" and "10" before "9".
int compareText(String const& a, String const& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}

// The actions the loop runs through handlers of their own; the rest share the general one.
enum Handler : std::uint8_t {
    // The numbers index kHandlers in Interpreter::run, so a new entry needs its label at the same
    // position there. kGeneral has to stay 0, the value that unlisted codes have in the table
    // below.
    kGeneral, kPush, kGetVariable, kSetVariable, kGetMember, kSetMember, kArithmetic, kEquals, kLess, kNot, kPop,
    kDuplicate, kStoreRegister, kCallFunction, kCallMethod, kReturn, kJump, kIf,
};

// Maps an action code to its handler number and is built at compile time. Several codes may share
// a handler, which then receives the code to tell them apart.
struct HandlerTable {
    std::uint8_t of[256] = {};
    constexpr HandlerTable()
    {
        for (int code : {as2::kAdd, as2::kSub, as2::kMul, as2::kDiv, as2::kMod, as2::kAddT, as2::kInc, as2::kDec})
            of[code] = kArithmetic;
        for (int code : {as2::kEqu, as2::kEqT, as2::kEqStrict})
            of[code] = kEquals;
        of[as2::kLtT] = of[as2::kGtT] = kLess;
        of[as2::kNot] = kNot;
        of[as2::kPop] = kPop;
        of[as2::kGetVar] = kGetVariable;
        of[as2::kSetVar] = kSetVariable;
        of[as2::kCallFunc] = kCallFunction;
        of[as2::kReturn] = kReturn;
        of[as2::kDup] = kDuplicate;
        of[as2::kGetMember] = kGetMember;
        of[as2::kSetMember] = kSetMember;
        of[as2::kCallMethod] = kCallMethod;
        of[as2::kStoreRegister] = kStoreRegister;
        of[as2::kPushData] = kPush;
        of[as2::kGoto] = kJump;
        of[as2::kBranchIfTrue] = kIf;
    }
};
constexpr HandlerTable kHandlerTable;
constexpr std::uint8_t const* kHandlerOf = kHandlerTable.of;

} // namespace

void ActionLimits::setBudget(long long actions)
{
    t_budgetSetting = actions;
}

long long ActionLimits::getBudget()
{
    return t_budgetSetting;
}

// The outermost call refills the budget and clears the stop; nested calls draw on what is left.
// Each true result needs one leave(), while a false one has changed no depth and must not be
// followed by it.
bool ActionLimits::enter()
{
    if (t_depth == 0) {
        t_budget = t_budgetSetting;
        t_stopped = false;
    }
    if (t_depth >= kMaxCallDepth) {
        logError("error: script calls nested deeper than %d -- call ignored\n", kMaxCallDepth);
        return false;
    }
    ++t_depth;
    return true;
}

void ActionLimits::leave()
{
    if (t_depth > 0)
        --t_depth;
}

// Stays true after a stopped run has returned, until the next outermost enter.
bool ActionLimits::stopped()
{
    return t_stopped;
}

// ---- buffer -----------------------------------------------------------------------------------

void ActionBuffer::read(Stream* in)
{
    // Counted from the start of the whole uncompressed file: a compressed movie's stream
    // counts from the end of its 8-byte header.
    mOffset = in->getPosition() + (in->isCompressedBody() ? 8 : 0);
    // Copies records up to and including the end action, or up to the end of the tag when there is
    // none.
    mBytes.clear();
    int end = in->getTagEndPosition();
    while (in->getPosition() < end && !in->hasEnded()) {
        std::uint8_t code = in->readU8();
        mBytes.push_back(code);
        if (code == 0)
            break;
        // Codes below 0x80 are a single byte; the others carry a two-byte length and that many
        // operand bytes.
        if ((code & 0x80) == 0)
            continue;
        std::uint16_t length = in->readU16();
        mBytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
        mBytes.push_back(static_cast<std::uint8_t>(length >> 8));
        // If the tag ends early the declared length stays in the copy, and fetch then refuses the
        // record because it runs past the range.
        for (int i = 0; i < length && in->getPosition() < end && !in->hasEnded(); ++i)
            mBytes.push_back(in->readU8());
    }
}

void ActionBuffer::setBytes(std::uint8_t const* bytes, int length)
{
    mBytes.clear();
    mBytes.reserve(length + 1);
    for (int i = 0; i < length; ++i)
        mBytes.push_back(bytes[i]);
    // An end action is added when the last byte is not one already, so the copy may be one byte
    // longer than the input.
    if (length == 0 || bytes[length - 1] != 0)
        mBytes.push_back(0);
    // Pool and literals describe the old bytes and go with them; -1 means no pool has been read.
    mPool.clear();
    mLiterals.clear();
    mLiteralTexts.clear();
    mPoolPosition = -1;
}

// position is the start of the pool's record. Running the same record again, as a loop does, costs
// nothing, and a pool at another position is refused so that indexes keep their meaning.
void ActionBuffer::processConstantPool(int position, int end, Player* player)
{
    if (position == mPoolPosition)
        return;
    if (mPoolPosition != -1) {
        logError("error: process_decl_dict(%d, %d): decl_dict was already processed at %d\n", position, end,
                 mPoolPosition);
        return;
    }
    mPoolPosition = position;
    // Skips the code byte and the two length bytes.
    Operands ops{mBytes.data(), position + 3, end};
    int count = ops.u16();
    // Each entry takes at least its terminator, so the count is bounded by the bytes.
    if (count > ops.remaining())
        count = ops.remaining();
    mPool.resize(0);
    String const* invalid = nullptr;
    for (int i = 0; i < count; ++i) {
        char const* text = ops.str();
        if (!ops.ok) {
            logError("error: action buffer dict length exceeded\n");
            // The entries that could not be read get a placeholder, so their indexes stay valid.
            // With five entries declared and the third cut off, indexes 2, 3 and 4 all name it.
            invalid = player ? player->getConstString("<invalid>") : getStaticString("<invalid>");
            for (; i < count; ++i)
                mPool.push_back(invalid);
            break;
        }
        mPool.push_back(player ? player->getConstString(text) : getStaticString(String(text)));
    }
}

// The pool and literals point at strings interned by one player. When another player runs the
// buffer, they are looked up again there, so no pointer to the former player's strings stays in
// use.
void ActionBuffer::bindStrings(Player* player)
{
    if (mStringsPlayer.get_ptr() == player || !player)
        return;
    mStringsPlayer = player;
    for (int i = 0; i < mPool.size(); ++i)
        mPool[i] = nullptr;
    if (mPoolPosition >= 0) {
        int position = mPoolPosition;
        // Reset so that processConstantPool does not take the record for one it has already read.
        mPoolPosition = -1;
        // The record's end follows from its own length: at position 10 with a length of 40 it is
        // 53.
        int end = position + 3 + (mBytes[position + 1] | mBytes[position + 2] << 8);
        processConstantPool(position, end, player);
    }
    // Taken from the saved texts, because push has overwritten the start of each literal in the
    // bytes.
    for (int i = 0; i < mLiterals.size(); ++i)
        mLiterals[i] = player->getConstString(mLiteralTexts[i]);
}

// The null goes in first and so lies beneath the names; a script that pops names one by one meets
// it last.
void ActionBuffer::enumerate(ASEnvironment* env, ASObject* object)
{
    env->push(ASValue::null());
    if (object)
        object->enumerate(env);
}

// Runs the whole buffer with no place for a result, no open with blocks and the global registers.
void ActionBuffer::execute(ASEnvironment* env)
{
    array<WithStackEntry> none;
    execute(env, 0, mBytes.size(), nullptr, none, false);
}

// ---- interpreter ------------------------------------------------------------------------------

class Interpreter {
public:
    Interpreter(ActionBuffer* buffer, ASEnvironment* env, ASValue* result, array<WithStackEntry> const& withStack,
                bool function2)
        : mBuffer(buffer), mEnv(env), mResult(result), mWith(withStack), mFunction2(function2)
    {
    }

    void run(int start, int length);

private:
    // S(0) is the newest value. The reference holds until the stack grows, so values needed across
    // a push or a script call have to be copied.
    ASValue& S(int i) { return mEnv->top(i); }
    int size() const { return mEnv->getStackSize(); }
    // Missing operands of a cut stack read as undefined.
    void need(int n)
    {
        if (mEnv->getStackSize() < n)
            grow(n);
    }
    void grow(int n)
    {
        // Undefined values are put beneath those present, so the existing operands keep their
        // distance from the top. With one value a, need(3) makes undefined, undefined, a, and S(0)
        // is still a.
        int have = mEnv->getStackSize();
        array<ASValue> saved;
        for (int i = 0; i < have; ++i)
            saved.push_back(mEnv->bottom(i));
        mEnv->setStackSize(0);
        mEnv->setStackSize(n - have);
        for (int i = 0; i < have; ++i)
            mEnv->push(saved[i]);
    }
    void pop(int n) { mEnv->drop(n); }
    // S1 := v; pop 1.
    void replace2(ASValue const& v)
    {
        // The result of a two-operand action lands on the lower operand, and the upper one is then
        // dropped.
        S(1) = v;
        pop(1);
    }
    void replace2(ASValue&& v)
    {
        S(1) = static_cast<ASValue&&>(v);
        pop(1);
    }
    // A count from the stack, clamped to the values that remain.
    int count(ASValue const& v, int available)
    {
        // Counts come from the script and may be negative or too large. A count of 10 with 3
        // values available becomes 3, so callers never pop more than there is.
        int n = toInt32Sat(v.toNumber());
        if (n < 0)
            n = 0;
        return n > available ? available : n;
    }
    Character* target() const { return mEnv->getTarget(); }
    Player* player() const { return mEnv->getPlayer(); }
    String text(ASValue const& v)
    {
        // toString either fills the buffer or refers to a text elsewhere. Returning a copy in both
        // cases lets the caller change the stack and keep the text.
        String buffer;
        String const& s = v.toString(buffer);
        return &s == &buffer ? buffer : s;
    }

    // The actions the loop does not dispatch to a handler of its own.
    void doAction(int code, int pc, int next, Operands& ops);
    // Moves to the record at mPc: false when the run ends there (end of range, budget, a cut
    // record); ended is set for the end action, which leaves the target as the actions set it.
    [[gnu::always_inline]] inline void checkStack();
    [[gnu::always_inline]] inline bool fetch(int start, int& code, int& next, Operands& ops, bool& ended);
    void equals();
    void less(int code);
    void setMember();
    void push(Operands& ops);
    [[gnu::always_inline]] inline void pushConstant(int index);
    void storeRegister(int n);
    void arithmetic(int code);
    // S1 := a followed by b; pop 1. A text past the limit stops the run.
    void concatenate(String const& a, String const& b);
    void defineFunction(int code, int pc, int next, Operands& ops);
    void callFunction();
    void callMethod();
    void newObject();
    void newMethod();
    void getMember();
    void deleteMember();
    void deleteVariable();
    void gotoFrame2(Operands& ops);
    void getUrl(char const* url, ASValue const& targetValue, char const* targetText);
    void startDrag();

    // A bare pointer, kept alive by ActionBuffer::execute for the length of the run.
    ActionBuffer* mBuffer;
    ASEnvironment* mEnv;
    // May be null. It is written by the return action alone, so a run that ends otherwise leaves
    // the caller's value as it was.
    ASValue* mResult;
    // A copy belonging to this run: blocks opened or closed here do not change the caller's list.
    array<WithStackEntry> mWith;
    // Chooses where register numbers lead: the newest register frame when true, the four global
    // registers when false.
    bool mFunction2;
    // The target at the start of the run. An empty target path returns to it, and run restores it
    // at most exits.
    Character* mEntryTarget = nullptr;
    int mPc = 0;
    // First position after the range; no record may reach beyond it.
    int mStop = 0;
    // Tells run that doAction has set mPc itself, as a function definition does to step over its
    // body.
    bool mJumped = false;
};

void ActionBuffer::execute(ASEnvironment* env, int start, int length, ASValue* result,
                           array<WithStackEntry> const& withStack, bool function2)
{
    // A refused call returns before the matching leave(), so the depth stays balanced.
    if (!env || !ActionLimits::enter())
        return;
    // A script may replace the function it is running in and drop the last other reference to
    // these bytes.
    smart_ptr<ActionBuffer> keep(this);
    Interpreter interpreter(this, env, result, withStack, function2);
    interpreter.run(start, length);
    ActionLimits::leave();
}

// Checked after the actions that may grow the stack (pushes, duplicates and the general
// handler): the run stops before its next action.
inline void Interpreter::checkStack()
{
    if (mEnv->getStackSize() > ActionLimits::kMaxStackSize) {
        logError("error: a script left more than %d values on its stack -- stopped\n", ActionLimits::kMaxStackSize);
        stopRuns();
    }
}

inline bool Interpreter::fetch(int start, int& code, int& next, Operands& ops, bool& ended)
{
    // Also catches jumps to before the start or past the end of the range; such a run ends without
    // an error from here.
    if (mPc >= mStop || mPc < start)
        return false;
    // A with block ends when execution reaches its end position. Inner blocks are last in the
    // list, so several that end at one place are closed together.
    while (!mWith.empty() && mWith[mWith.size() - 1].end <= mPc)
        mWith.resize(mWith.size() - 1);
    // One test per action: a stop spends the budget.
    if (--t_budget < 0) {
        // Stops from other causes have logged their own message and set the flag, so only a budget
        // that really ran out is reported here.
        if (!t_stopped)
            logError("error: script ran past its budget of %lld actions -- stopped\n", t_budgetSetting);
        stopRuns();
        return false;
    }
    std::uint8_t const* bytes = mBuffer->mBytes.data();
    code = bytes[mPc];
    if (code == 0) {
        ended = true;
        return false;
    }
    next = mPc + 1;
    if (code >= 0x80) {
        if (mPc + 3 > mStop) {
            logError("error: action 0x%02X at %d is cut off\n", code, mPc);
            return false;
        }
        int len = bytes[mPc + 1] | bytes[mPc + 2] << 8;
        // A record at 10 with a length of 5 has its operands at 13 to 17 and the next record at
        // 18.
        next = mPc + 3 + len;
        if (next > mStop) {
            logError("error: action 0x%02X at %d runs past its range\n", code, mPc);
            return false;
        }
        // The cursor ends where the record ends, so a handler cannot read into the following
        // action.
        ops = Operands{bytes, mPc + 3, next};
    } else {
        ops = Operands{bytes, next, next};
    }
    return true;
}

// Each handler ends with its own jump to the next one (threaded dispatch): one shared
// indirect jump predicts badly, and a call per action costs more than most actions.
void Interpreter::run(int start, int length)
{
    // Counted because the script may remove the very clip it runs in, and the target is needed
    // again when the run ends.
    smart_ptr<Character> entryTarget(mEnv->getTarget());
    mEntryTarget = entryTarget.get_ptr();
    // Done before the first action, since push reads the interned pointers without checking whose
    // they are.
    mBuffer->bindStrings(player());
    int total = mBuffer->mBytes.size();
    // Added in 64 bits so that a large length cannot overflow before it is cut to the buffer's
    // size.
    long long stop = static_cast<long long>(start) + length;
    mStop = static_cast<int>(stop > total ? total : stop);
    mPc = start;
    // In the order of the Handler numbers.
    static void* const kHandlers[] = {
        &&op_generic, &&op_push, &&op_getVariable, &&op_setVariable, &&op_getMember, &&op_setMember,
        &&op_arithmetic, &&op_equals, &&op_less, &&op_not, &&op_pop, &&op_duplicate,
        &&op_storeRegister, &&op_callFunction, &&op_callMethod, &&op_return, &&op_jump, &&op_if,
    };
    int code = 0;
    int next = 0;
    Operands ops{nullptr, 0, 0};
    bool ended = false;
// Continues at mPc as it stands. Handlers that move mPc themselves use this form, and the others
// use VN_NEXT to go on with the following record.
#define VN_DISPATCH()                                                                                                  \
    do {                                                                                                               \
        if (!fetch(start, code, next, ops, ended))                                                                     \
            goto finished;                                                                                             \
        goto* kHandlers[kHandlerOf[code]];                                                                                         \
    } while (0)
#define VN_NEXT()                                                                                                      \
    do {                                                                                                               \
        mPc = next;                                                                                                    \
        VN_DISPATCH();                                                                                                 \
    } while (0)

    VN_DISPATCH();
op_generic:
    // Cleared before each action, so a jump by an earlier one does not keep this one from
    // advancing.
    mJumped = false;
    doAction(code, mPc, next, ops);
    if (!mJumped)
        mPc = next;
    checkStack();
    VN_DISPATCH();
op_push:
    push(ops);
    checkStack();
    VN_NEXT();
op_getVariable:
    need(1);
    S(0) = mEnv->getVariable(S(0).toString(), mWith);
    VN_NEXT();
op_setVariable: {
    need(2);
    // Copies: a setter or watch may grow the stack under the references.
    ASValue name = S(1);
    ASValue value = S(0);
    mEnv->setVariable(name.toString(), value, mWith);
    pop(2);
}
    VN_NEXT();
op_getMember:
    getMember();
    VN_NEXT();
op_setMember:
    setMember();
    VN_NEXT();
op_arithmetic:
    arithmetic(code);
    VN_NEXT();
op_equals:
    equals();
    VN_NEXT();
op_less:
    less(code);
    VN_NEXT();
op_not:
    need(1);
    S(0) = ASValue(!S(0).toBool());
    VN_NEXT();
// Unlike the other stack actions, this one does not fill in missing operands; on an empty stack it
// does nothing.
op_pop:
    if (size() > 0)
        pop(1);
    VN_NEXT();
op_duplicate: {
    need(1);
    // Copied first, because the push may move the storage that S(0) refers to.
    ASValue v = S(0);
    mEnv->push(v);
}
    checkStack();
    VN_NEXT();
op_storeRegister: {
    int n = ops.u8();
    if (ops.ok)
        storeRegister(n);
}
    VN_NEXT();
op_callFunction:
    callFunction();
    VN_NEXT();
op_callMethod:
    callMethod();
    VN_NEXT();
op_return:
    need(1);
    if (mResult)
        *mResult = S(0);
    pop(1);
    // Moves to the end of the range, so the dispatch below fails its first test and the run
    // finishes there.
    mPc = mStop;
    VN_DISPATCH();
op_jump: {
    // The offset is signed and counts from the record after this one: with next at 20, an offset
    // of -8 continues at 12.
    int offset = static_cast<std::int16_t>(ops.u16());
    mPc = next + offset;
}
    VN_DISPATCH();
op_if: {
    int offset = static_cast<std::int16_t>(ops.u16());
    need(1);
    bool taken = S(0).toBool();
    // Popped before the jump, so both ways out leave the stack at the same height.
    pop(1);
    if (taken) {
        mPc = next + offset;
        // Logged here for the message alone; the next fetch then ends the run.
        if (mPc > mStop)
            logError("branch to offset %d -- this section only runs to %d\n", mPc, mStop);
        VN_DISPATCH();
    }
}
    VN_NEXT();
finished:
#undef VN_NEXT
#undef VN_DISPATCH
    if (!ended)
        mEnv->setTarget(mEntryTarget);
}

void Interpreter::equals()
{
    need(2);
    replace2(ASValue(S(1) == S(0)));
}

// The lower operand alone decides how to compare. "10" against 9 is compared as text and counts as
// less, whereas 10 against "9" is compared as numbers and does not.
void Interpreter::less(int code)
{
    need(2);
    if (S(1).isString()) {
        int c = compareText(S(1).toString(), S(0).toString());
        replace2(ASValue(code == as2::kLtT ? c < 0 : c > 0));
    } else {
        double b = S(0).toNumber();
        double a = S(1).toNumber();
        replace2(ASValue(code == as2::kLtT ? a < b : a > b));
    }
}

// The stack holds object, name and value, with the value on top. A target that is no object
// ignores the write, but the three operands are popped all the same.
void Interpreter::setMember()
{
    need(3);
    if (ASObject* o = S(2).toObject()) {
        smart_ptr<ASObject> keep(o);
        // Copies: a setter running in this environment may grow the stack.
        ASValue name = S(1);
        ASValue value = S(0);
        // A number as name goes straight to the indexed access and needs no text built for it.
        if (name.isNumber())
            o->setMemberAt(toInt32Sat(name.getNumber()), value);
        else
            o->setMember(name.toString(), value);
    }
    pop(3);
}

// Handles the actions without a label in run. Operands are read with S() and popped by the case
// itself; pc is the record's own position and next the one after it. Codes without a case change
// nothing, and run steps over them by their length.
void Interpreter::doAction(int code, int pc, int next, Operands& ops)
{
    Character* t = nullptr;
    switch (code) {
    case as2::kNextFrame:
        if ((t = target()))
            t->gotoFrame(t->getCurrentFrame() + 1);
        break;
    case as2::kPrevFrame:
        if ((t = target()))
            t->gotoFrame(t->getCurrentFrame() - 1);
        break;
    case as2::kPlay:
        if ((t = target()))
            t->setPlayState(Character::kPlaying);
        break;
    case as2::kStop:
        if ((t = target()))
            t->setPlayState(Character::kStopped);
        break;
    case as2::kToggleQlty:
    case as2::kThrow:
    case as2::kImplements:
    case as2::kMbLength:
    case as2::kSubstrMb:
    case as2::kChrMb:
    case as2::kGetTarget:
        logError("todo opcode: %02X\n", code);
        break;
    case as2::kStopSounds:
        if (SoundHandler* sound = getSoundHandler())
            sound->stopAllSounds();
        break;
    // Compares as numbers whatever the operands are, unlike the typed form in less().
    case as2::kLt:
        need(2);
        {
            double b = S(0).toNumber();
            double a = S(1).toNumber();
            replace2(ASValue(a < b));
        }
        break;
    // Both operands were already evaluated onto the stack, and the result is a boolean, not one of
    // the operands.
    case as2::kAnd:
        need(2);
        replace2(ASValue(S(1).toBool() && S(0).toBool()));
        break;
    case as2::kOr:
        need(2);
        replace2(ASValue(S(1).toBool() || S(0).toBool()));
        break;
    case as2::kStrEq:
        need(2);
        replace2(ASValue(S(1).toString() == S(0).toString()));
        break;
    case as2::kStrLt:
        need(2);
        replace2(ASValue(compareText(S(1).toString(), S(0).toString()) < 0));
        break;
    case as2::kGtStr:
        need(2);
        replace2(ASValue(compareText(S(1).toString(), S(0).toString()) > 0));
        break;
    case as2::kStrCat: {
        need(2);
        concatenate(S(1).toString(), S(0).toString());
        break;
    }
    case as2::kStrLen: {
        need(1);
        String const& s = S(0).toString();
        // Counts characters of UTF-8 text, not bytes; a value that is not a string gives 0.
        S(0) = ASValue(S(0).isString() ? String::charCountUTF8(s.c_str(), s.length()) : 0);
        break;
    }
    // The stack holds text, start and count, with the start counted from 1: "hello", 2, 3 gives
    // "ell". Positions are bytes here. The start is clamped into the text before the count is cut
    // to what remains, and a negative count gives an empty text.
    case as2::kSubstr: {
        need(3);
        int n = toInt32Sat(S(0).toNumber());
        // Widened before subtracting, so the smallest 32-bit start does not overflow.
        long long start = static_cast<long long>(toInt32Sat(S(1).toNumber())) - 1;
        String const& s = S(2).toString();
        int len = s.length();
        if (start > len)
            start = len;
        if (start < 0)
            start = 0;
        if (n > len - start)
            n = static_cast<int>(len - start);
        if (n < 0)
            n = 0;
        // Built before the pops, because s may refer to a value still on the stack.
        String out(s.c_str() + start, n);
        ASValue v;
        v.setString(out.c_str());
        pop(2);
        S(0) = v;
        break;
    }
    case as2::kFloor:
        need(1);
        // Rounds down, so -1.5 gives -2, and results beyond 32 bits are held at the limit.
        S(0) = ASValue(static_cast<double>(toInt32Sat(std::floor(S(0).toNumber()))));
        break;
    case as2::kSetTargetExp: {
        need(1);
        ASValue where = S(0);
        mEnv->setTarget(where, mEntryTarget);
        pop(1);
        break;
    }
    case as2::kGetProp: {
        need(2);
        Character* c = castTo<Character>(mEnv->findTarget(S(1)));
        ASValue v;
        if (c)
            v = getClipProperty(c, toInt32Sat(S(0).toNumber()));
        replace2(v);
        break;
    }
    case as2::kSetProp: {
        need(3);
        if (Character* c = castTo<Character>(mEnv->findTarget(S(2))))
            setClipProperty(c, toInt32Sat(S(1).toNumber()), S(0));
        pop(3);
        break;
    }
    // The stack holds source, new name and depth. The source may be the clip itself or the name of
    // a variable holding it; found keeps the looked-up value alive during the cloning.
    case as2::kDupSprite: {
        need(3);
        Character* source = castTo<Character>(S(2).toObject());
        ASValue found;
        if (!source) {
            found = mEnv->getVariable(text(S(2)), mWith);
            source = castTo<Character>(found.toObject());
        }
        if (auto* clip = castTo<SpriteInstance>(source))
            clip->cloneDisplayObject(text(S(1)), toInt32Sat(S(0).toNumber()));
        pop(3);
        break;
    }
    case as2::kRemSprite: {
        need(1);
        Character* c = castTo<Character>(mEnv->findTarget(S(0)));
        // Removal may release the parent's reference, so the clip is held until this case is done.
        smart_ptr<Character> keep(c);
        if (c) {
            if (auto* parent = castTo<SpriteInstance>(c->getParent()))
                parent->removeDisplayObject(c);
        }
        pop(1);
        break;
    }
    case as2::kTrace: {
        need(1);
        String line = text(S(0));
        logMsg("%s\n", line.c_str());
        pop(1);
        break;
    }
    case as2::kStartDrag:
        startDrag();
        break;
    case as2::kStopDrag:
        if ((t = target())) {
            if (Character* root = t->getRootMovie())
                root->stopDrag();
        }
        break;
    // Leaves the object itself when it is an instance of the given constructor and null otherwise,
    // also when the constructor operand is no function.
    case as2::kCastObject: {
        need(2);
        ASObject* obj = S(0).toObject();
        ASFunction* fn = S(1).toFunction();
        if (obj && (!fn || !obj->isInstanceOf(fn)))
            obj = nullptr;
        ASValue v = obj ? ASValue(obj) : ASValue::null();
        replace2(v);
        break;
    }
    case as2::kRandom: {
        need(1);
        // The result runs from 0 to m - 1. Limits below 1 count as 1, which avoids a division by
        // zero and gives 0.
        int m = toInt32Sat(S(0).toNumber());
        if (m < 1)
            m = 1;
        S(0) = ASValue(static_cast<double>(random::nextRandom() % static_cast<std::uint32_t>(m)));
        break;
    }
    case as2::kOrd: {
        need(1);
        String s = text(S(0));
        // Gives the first byte as a signed number: "A" is 65 and a byte of 0xC3 is -61. An empty
        // text gives its terminator, 0.
        S(0) = ASValue(static_cast<int>(static_cast<std::int8_t>(s.c_str()[0])));
        break;
    }
    case as2::kChr: {
        need(1);
        // Keeps the low eight bits, so 321 becomes 65, the letter "A".
        char c[2] = {static_cast<char>(toInt32Sat(S(0).toNumber()) & 0xFF), 0};
        ASValue v;
        v.setString(c);
        S(0) = v;
        break;
    }
    case as2::kGetTimer: {
        Player* p = player();
        long long start = p ? p->getStartTime() : 0;
        // Milliseconds since the player's start time, or the timer's own reading when there is no
        // player.
        std::uint64_t elapsed = timer::getMilliseconds() - static_cast<std::uint64_t>(start);
        mEnv->push(ASValue(static_cast<double>(elapsed)));
        break;
    }
    case as2::kDelete:
        deleteMember();
        break;
    case as2::kDeleteAll:
        deleteVariable();
        break;
    case as2::kSetLocal: {
        need(2);
        String name = S(1).toString();
        mEnv->setLocal(name, S(0));
        pop(2);
        break;
    }
    case as2::kDeclLocal: {
        need(1);
        String name = S(0).toString();
        mEnv->declareLocal(name);
        pop(1);
        break;
    }
    case as2::kSwfnew:
        newObject();
        break;
    case as2::kDeclArray: {
        need(1);
        // The count is limited to the values beneath it.
        int n = count(S(0), size() - 1);
        pop(1);
        ASArray* a = create<ASArray>(player());
        ASValue v(a);
        // The value nearest the top becomes element 0, so a script pushes its elements last to
        // first.
        for (int i = 0; i < n; ++i) {
            a->push(S(0));
            pop(1);
        }
        mEnv->push(v);
        break;
    }
    case as2::kDeclObj: {
        need(1);
        // Each member takes two values, a name with its value above it, so seven values with the
        // count allow at most three members.
        int n = count(S(0), (size() - 1) / 2);
        pop(1);
        ASObject* o = create<ASObject>(player());
        ASValue v(o);
        for (int i = 0; i < n; ++i) {
            String name = S(1).toString();
            o->setMember(name, S(0));
            pop(2);
        }
        mEnv->push(v);
        break;
    }
    case as2::kTypeOf: {
        need(1);
        char const* type = S(0).typeOf();
        S(0) = ASValue(type ? type : "");
        break;
    }
    case as2::kEnumerate: {
        need(1);
        String name = S(0).toString();
        pop(1);
        ASValue v = mEnv->getVariable(name, mWith);
        // A value that is no object still gets the closing null, so the script's loop ends at
        // once.
        ActionBuffer::enumerate(mEnv, v.toObject());
        break;
    }
    case as2::kEnumObject: {
        need(1);
        ASValue v = S(0);
        pop(1);
        ActionBuffer::enumerate(mEnv, v.toObject());
        break;
    }
    case as2::kNumber:
        need(1);
        S(0) = ASValue(S(0).toNumber());
        break;
    case as2::kString: {
        need(1);
        ASValue v;
        v.setString(text(S(0)).c_str());
        S(0) = v;
        break;
    }
    case as2::kSwap: {
        need(2);
        ASValue a = S(0);
        S(0) = S(1);
        S(1) = a;
        break;
    }
    case as2::kNewMethod:
        newMethod();
        break;
    case as2::kIsInstOf: {
        need(2);
        // A right operand that is no function gives false.
        bool r = S(0).toFunction() && S(1).isInstanceOf(S(0).toFunction());
        replace2(ASValue(r));
        break;
    }
    case as2::kBitAnd:
    case as2::kBitOr:
    case as2::kBitXor:
    case as2::kShl:
    case as2::kAsr:
    case as2::kLsr: {
        need(2);
        std::int32_t b = toInt32Sat(S(0).toNumber());
        std::int32_t r = 0;
        if (code == as2::kLsr) {
            std::uint32_t a = toUInt32Sat(S(1).toNumber());
            // The shift count is the low eight bits and may exceed the width of the value, where
            // C++ leaves a shift undefined. From 32 on, left and logical shifts give 0 and the
            // arithmetic one fills with the sign: -8 shifted right by 40 gives -1.
            int c = b & 255;
            r = static_cast<std::int32_t>(c < 32 ? a >> c : 0u);
        } else {
            std::int32_t a = toInt32Sat(S(1).toNumber());
            int c = b & 255;
            switch (code) {
            case as2::kBitAnd: r = a & b; break;
            case as2::kBitOr: r = a | b; break;
            case as2::kBitXor: r = a ^ b; break;
            // Shifted as unsigned, since bits moving through the sign of a signed value could be
            // undefined.
            case as2::kShl: r = c < 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << c) : 0; break;
            default: r = a >> (c < 32 ? c : 31); break;
            }
        }
        replace2(ASValue(static_cast<double>(r)));
        break;
    }
    case as2::kExtends: {
        need(2);
        ASObject* super = S(0).toObject();
        ASObject* sub = S(1).toObject();
        // Extending from or into something that is no object changes nothing.
        if (super && sub) {
            ASValue proto;
            super->getMember("prototype", &proto);
            // The subclass gets a fresh prototype linked to the superclass's, so members added to
            // the subclass do not appear on the superclass.
            ASObject* p = create<ASObject>(player());
            ASValue pv(p);
            p->setProto(proto.toObject());
            // Records the superclass as constructor; callFunction looks for such a constructor
            // when a name leads to an object that is no function.
            p->setCtor(S(0));
            sub->setMember("prototype", pv);
        }
        pop(2);
        break;
    }
    case as2::kGotoFrame: {
        int frame = ops.u16();
        if (ops.ok && (t = target()))
            t->gotoFrame(frame);
        break;
    }
    case as2::kGetUrl: {
        char const* url = ops.str();
        char const* targetText = ops.str();
        // The same text serves as the place to load into and, for an FSCommand url, as the
        // command's argument.
        getUrl(url, ASValue(targetText), targetText);
        break;
    }
    case as2::kDeclDict:
        // Needs pc and not just the operands, because the pool is remembered by its record's
        // position.
        mBuffer->processConstantPool(pc, next, player());
        break;
    case as2::kSetTarget: {
        char const* path = ops.str();
        mEnv->setTarget(ASValue(path), mEntryTarget);
        break;
    }
    case as2::kGotoFrameLbl: {
        char const* label = ops.str();
        if ((t = target()))
            t->gotoLabeledFrame(StringI(label));
        break;
    }
    // Waits for nothing: the frame operand is dropped and the next action follows.
    case as2::kWaitForFrExp:
        need(1);
        pop(1);
        break;
    case as2::kFunction2:
    case as2::kFunc:
        defineFunction(code, pc, next, ops);
        break;
    case as2::kWith: {
        need(1);
        int blockSize = ops.u16();
        // At most eight blocks are open at once. The body of a deeper one still runs, but its
        // object is not searched for names.
        if (mWith.size() < 8) {
            WithStackEntry e;
            e.object = S(0).toObject();
            // The body follows this record and runs in the same loop: with next at 40 and a size
            // of 12, fetch closes the block at 52.
            e.end = next + blockSize;
            mWith.push_back(e);
        }
        pop(1);
        break;
    }
    case as2::kGetUrl2: {
        need(2);
        // Copied off the stack, since loading a movie can run script of its own before the
        // operands are popped.
        String url = text(S(1));
        ASValue targetValue = S(0);
        String targetText = text(S(0));
        getUrl(url.c_str(), targetValue, targetText.c_str());
        pop(2);
        break;
    }
    case as2::kCallFrame: {
        need(1);
        if (auto* clip = castTo<SpriteInstance>(target())) {
            // A text names the frame by its label, anything else by its number.
            if (S(0).isString())
                clip->callFrameActions(S(0).toString());
            else
                clip->callFrameActions(S(0).toNumber());
        }
        pop(1);
        break;
    }
    case as2::kGotoFrameExp:
        gotoFrame2(ops);
        break;
    default:
        break;
    }
}

inline void Interpreter::pushConstant(int index)
{
    if (index >= mBuffer->mPool.size()) {
        logError("error: dict_lookup(%d) is out of bounds!\n", index);
        // A value is pushed even for a bad index, so later actions find the stack at the height
        // they expect.
        mEnv->push(ASValue(0));
    } else {
        mEnv->pushSlot().setString(*mBuffer->mPool[index]);
    }
}

// Pushes the typed items of one record in order. A non-empty inline text is rewritten in the
// buffer the first time it is met: its start becomes an index into mLiterals, and later runs skip
// both the scan for its end and the lookup in the string table.
void Interpreter::push(Operands& ops)
{
    std::uint8_t* bytes = mBuffer->mBytes.data();
    while (ops.pos < ops.end) {
        int itemStart = ops.pos;
        int type = ops.u8();
        // Most items name a pool entry: tested before the jump table, which predicts worse.
        if (type == as2::kPushConstant8 && ops.pos < ops.end) {
            pushConstant(bytes[ops.pos++]);
            continue;
        }
        switch (type) {
        case as2::kPushString: {
            Player* p = player();
            char const* s = ops.str();
            if (!ops.ok)
                return;
            // Stays as text, because the rewritten form takes three bytes, a type and a two-byte
            // index, and an empty text occupies just two. A single character with its terminator
            // is the shortest text that fits.
            if (!*s) {
                mEnv->push(ASValue(*(p ? p->getConstString("") : getStaticString(String()))));
                break;
            }
            String const* interned = p ? p->getConstString(s) : getStaticString(String(s));
            int k = mBuffer->mLiterals.size();
            // The index must fit in two bytes; texts beyond that number stay inline.
            if (k <= 0xFFFF) {
                mBuffer->mLiterals.push_back(interned);
                // Kept for bindStrings, which can no longer read the text from the rewritten
                // bytes.
                mBuffer->mLiteralTexts.push_back(*interned);
                bytes[itemStart] = as2::kPushLiteral;
                bytes[itemStart + 1] = static_cast<std::uint8_t>(k & 0xFF);
                bytes[itemStart + 2] = static_cast<std::uint8_t>(k >> 8);
            }
            mEnv->push(ASValue(*interned));
            break;
        }
        case as2::kPushFloat: {
            std::uint32_t bits = ops.u32();
            float f;
            // Copies the bit pattern; a numeric cast would convert the integer's value instead.
            std::memcpy(&f, &bits, 4);
            mEnv->push(ASValue(static_cast<double>(f)));
            break;
        }
        case as2::kPushNull:
            mEnv->push(ASValue::null());
            break;
        case as2::kPushUndefined:
            mEnv->push(ASValue());
            break;
        case as2::kPushRegister: {
            // A register that does not exist is logged and pushes undefined, which keeps the stack
            // height right.
            int n = ops.u8();
            ASValue v;
            if (mFunction2) {
                if (ASValue* r = mEnv->localRegister(n))
                    v = *r;
                else
                    logError("push register[%d] -- register out of bounds!\n", n);
            } else if (n < 4) {
                v = mEnv->globalRegister(n);
            } else {
                logError("push register[%d] -- register out of bounds!\n", n);
            }
            mEnv->push(v);
            break;
        }
        case as2::kPushBoolean:
            mEnv->push(ASValue(ops.u8() != 0));
            break;
        case as2::kPushDouble: {
            // The word with the sign and exponent comes first.
            std::uint32_t hi = ops.u32();
            std::uint32_t lo = ops.u32();
            // For example 0x3FF00000 followed by 0 makes 1.0.
            std::uint64_t bits = static_cast<std::uint64_t>(hi) << 32 | lo;
            double d;
            std::memcpy(&d, &bits, 8);
            mEnv->pushSlot().setDouble(d);
            break;
        }
        case as2::kPushInteger:
            // Read as signed and stored as a double, so 0xFFFFFFFF becomes -1.
            mEnv->pushSlot().setDouble(static_cast<double>(static_cast<std::int32_t>(ops.u32())));
            break;
        case as2::kPushConstant8:
        case as2::kPushConstant16: {
            int index = type == as2::kPushConstant8 ? ops.u8() : ops.u16();
            if (!ops.ok)
                return;
            pushConstant(index);
            break;
        }
        case as2::kPushLiteral: {
            int index = ops.u16();
            // A literal index that was never recorded in this buffer ends the record instead of
            // reading past the array.
            if (!ops.ok || index >= mBuffer->mLiterals.size())
                return;
            // Its length locates the next item: "abc" rewritten at 20 still covers the type, three
            // characters and the terminator, so reading goes on at 25.
            String const* s = mBuffer->mLiterals[index];
            // The item keeps the size of the text it was rewritten from.
            ops.pos = itemStart + 1 + s->length() + 1;
            if (ops.pos > ops.end)
                return;
            mEnv->pushSlot().setString(*s);
            break;
        }
        default:
            break;
        }
        // A cut item ends the record; values pushed before it stay on the stack.
        if (!ops.ok)
            return;
    }
}

// The value stays on the stack after it is stored, so the script can go on using it.
void Interpreter::storeRegister(int n)
{
    need(1);
    if (mFunction2) {
        if (ASValue* r = mEnv->localRegister(n))
            *r = S(0);
        else
            logError("store_register[%d] -- register out of bounds!", n);
        return;
    }
    if (n < 4)
        mEnv->globalRegister(n) = S(0);
    else
        logError("store_register[%d] -- register out of bounds!", n);
}

void Interpreter::concatenate(String const& a, String const& b)
{
    // Summed in 64 bits, so two long texts cannot wrap round to a length below the limit.
    long long length = static_cast<long long>(a.length()) + b.length();
    if (length > ActionLimits::kMaxStringLength) {
        logError("error: a script text grew past %d bytes -- stopped\n", ActionLimits::kMaxStringLength);
        stopRuns();
        // The operands are still replaced by one value, which leaves the stack at the height of a
        // finished action.
        replace2(ASValue());
        return;
    }
    // Built texts are shared by the values that copy them, never copied again.
    smart_ptr<ASString> joined(create<ASString>());
    String& t = joined->text;
    // Both operands are copied out before replace2 writes S(1), since a and b may refer to texts
    // held by the stack.
    t = a;
    int n = t.length();
    t.resize(static_cast<int>(length));
    std::memcpy(t.data() + n, b.c_str(), static_cast<std::size_t>(b.length()));
    t.resetHash();
    ASValue v;
    v.setString(joined.get_ptr());
    replace2(v);
}

// Increment and decrement change the top value in place; the others take two operands with the
// left one below the top. The typed add joins texts when either side is one, so "1" and 2 give
// "12", while the plain add makes 3 of them.
void Interpreter::arithmetic(int code)
{
    if (code == as2::kInc || code == as2::kDec) {
        need(1);
        S(0) = ASValue(S(0).toNumber() + (code == as2::kInc ? 1.0 : -1.0));
        return;
    }
    need(2);
    if (code == as2::kAddT && (S(0).isString() || S(1).isString())) {
        concatenate(text(S(1)), text(S(0)));
        return;
    }
    double b = S(0).toNumber();
    double a = S(1).toNumber();
    ASValue r;
    switch (code) {
    case as2::kAdd:
    case as2::kAddT:
        r = ASValue(a + b);
        break;
    case as2::kSub:
        r = ASValue(a - b);
        break;
    case as2::kMul:
        r = ASValue(a * b);
        break;
    case as2::kDiv:
        // Division by zero follows floating point: 1 / 0 is infinity and 0 / 0 is NaN.
        r = ASValue(a / b);
        break;
    case as2::kMod:
        // A zero divisor leaves undefined. Otherwise the sign follows the left operand, so -7 mod
        // 3 is -1.
        if (b != 0.0)
            r = ASValue(std::fmod(a, b));
        break;
    default:
        break;
    }
    replace2(r);
}

// The record holds the header and the body lies right behind it. With next at 50 and a body of 30
// bytes, the function covers 50 to 79 and the run goes on at 80. A named function becomes a member
// of the target, and one without a name is pushed for the script to store.
void Interpreter::defineFunction(int code, int pc, int next, Operands& ops)
{
    char const* name = ops.str();
    int nargs = ops.u16();
    int registerCount = 0;
    int flags = 0;
    if (code == as2::kFunction2) {
        registerCount = ops.u8();
        flags = ops.u16();
    }
    array<ASScriptFunction::ArgSpec> args;
    for (int i = 0; i < nargs && ops.ok; ++i) {
        ASScriptFunction::ArgSpec a;
        a.registerIndex = code == as2::kFunction2 ? ops.u8() : 0;
        a.name = ops.str();
        args.push_back(a);
    }
    int bodySize = ops.u16();
    // Set before the checks below, so the body is skipped on each way out and not run in line.
    mPc = next + bodySize;
    mJumped = true;
    if (!ops.ok) {
        logError("error: function header at %d is cut off\n", pc);
        // Without a readable header the end of the body is unknown, so the run stops here.
        mPc = mStop;
        return;
    }
    if (*name) {
        ASValue existing;
        if (mEnv->getMember(name, &existing)) {
            auto* f = castTo<ASScriptFunction>(existing.toObject());
            // A frame that runs again meets the same definition. The existing function object is
            // kept then, together with any members the script has given it.
            if (f && f->getBuffer() == mBuffer && f->getStartPc() == next)
                return;
        }
    }
    ASScriptFunction* f = create<ASScriptFunction>(player(), mBuffer, next, mWith);
    ASValue fv(f);
    // The function remembers the target that was current at its definition.
    f->setTarget(mEnv->getTarget());
    if (code == as2::kFunction2)
        f->setFunction2(registerCount, flags);
    f->getArgs() = args;
    f->setLength(bodySize);
    if (*name)
        mEnv->setMember(name, fv);
    else
        mEnv->push(fv);
}

// The stack holds the arguments, their count and the function or its name on top, with the first
// argument nearest the count. Two arguments on an otherwise empty stack make a size of 4, the
// first argument lies at index 1, and a single slot is left for the result.
void Interpreter::callFunction()
{
    need(2);
    ASValue f;
    ASValue thisValue = ASValue::null();
    String name;
    smart_ptr<Character> savedTarget;
    bool restore = false;
    if (S(0).isString()) {
        name = text(S(0));
        // Preset to -1, so any other value means that a with object supplied the function.
        int withIndex = -1;
        f = mEnv->getVariable(name, mWith, &withIndex);
        if (withIndex != -1) {
            savedTarget = mEnv->getTarget();
            restore = true;
            // A function found through a with block on a clip runs with that clip as target; the
            // former target is held and put back after the call.
            if (auto* c = castTo<Character>(mWith[withIndex].object.get_ptr()))
                mEnv->setTarget(c);
        }
        ASObject* o = f.toObject();
        ASValue ctor;
        // An object that is no function but has a constructor is called through that constructor.
        // Under the name "super" the object also becomes "this" and gets a prototype made from it.
        if (o && !o->is(ASFunction::kClassId) && o->getCtor(&ctor)) {
            f = ctor;
            if (name == "super") {
                thisValue = ASValue(o);
                o->createProto(f);
            }
        }
        if (!f.isFunction())
            logError("error in call_function: '%s' is not a function\n", name.c_str());
    } else {
        f = S(0);
        name = "?";
    }
    int n = count(S(1), size() - 2);
    ASValue r = call_method(f, mEnv, thisValue, n, size() - 3, name.c_str());
    int keep = size() - (n + 1);
    // At least one slot remains, because the result is written into it next.
    mEnv->setStackSize(keep < 1 ? 1 : keep);
    S(0) = r;
    if (restore)
        mEnv->setTarget(savedTarget.get_ptr());
}

// The stack holds the arguments, their count, the object and the method name on top. An undefined
// or empty name calls the object itself: as a function if it is one, or through its constructor if
// it carries a "this" reference, which newObject puts on a prototype.
void Interpreter::callMethod()
{
    need(3);
    int n = count(S(2), size() - 3);
    String name = S(0).isString() ? S(0).toString() : String();
    // A copy, so the object lives through the call even if the script changes the stack slot.
    ASValue object = S(1);
    ASValue m;
    ASValue r;
    int first = size() - 4;
    bool found = !name.isEmpty() && object.getMember(name, &m);
    // The member is a getter and setter pair, so the getter is run first to obtain the function to
    // call.
    if (found && m.isProperty()) {
        ASValue current;
        m.getProperty(object, &current);
        m = current;
    }
    if (found) {
        r = call_method(m, mEnv, object, n, first, name.c_str());
    } else if (!S(0).isUndefined() && !name.isEmpty()) {
        logError("error: can't find method %s\n", name.c_str());
    } else {
        ASObject* obj = object.toObject();
        ASValue c;
        if (obj && obj->is(ASFunction::kClassId)) {
            r = call_method(object, mEnv, object, n, first, name.c_str());
        } else if (obj && obj->getThisReference()) {
            if (obj->getCtor(&c)) {
                obj->createProto(c);
                r = call_method(c, mEnv, object, n, first, name.c_str());
            }
        } else {
            logError("error: call_method can't call constructor %p.%s\n", static_cast<void*>(obj), name.c_str());
        }
    }
    // Count and object go with the arguments, and the slot of the name is reused for the result: a
    // size of 5 with two arguments leaves 1.
    int keep = size() - (n + 2);
    mEnv->setStackSize(keep < 1 ? 1 : keep);
    S(0) = r;
}

// The stack holds the arguments, their count and the class name on top. Both upper values are
// popped first, so the first argument is then the top value at size() - 1.
void Interpreter::newObject()
{
    need(2);
    ASValue c = S(0);
    int n = count(S(1), size() - 2);
    pop(2);
    String name = text(c);
    ASValue ctor = mEnv->getVariable(name, mWith);
    ASValue r;
    if (auto* native = castTo<ASCppFunction>(ctor.toObject())) {
        ASValue nullThis = ASValue::null();
        // A native constructor gets null as "this" and hands back the object it made through r.
        FunctionCall call{&r, nullptr, nullThis, mEnv, n, size() - 1, "new"};
        (*native)(call);
    } else if (castTo<ASScriptFunction>(ctor.toObject())) {
        ASObject* obj = create<ASObject>(player());
        ASValue ov(obj);
        ASObject* proto = obj->createProto(ctor);
        // Lets a constructor call on the prototype find the object being built, as callMethod does
        // when it has no method name.
        proto->setThisReference(obj);
        call_method(ctor, mEnv, ov, n, size() - 1, name.c_str());
        // Set after the constructor has run, so the object does not name its class while it is
        // being built.
        obj->setCtor(ctor);
        r = ov;
    } else {
        logError("can't create object with unknown class '%s'\n", c.toCStr());
    }
    if (ASObject* o = r.toObject()) {
        // Gives the object the current mark, so a clearRefs for that mark does not take it for one
        // left over from earlier.
        if (Player* p = player())
            o->setMark(p->getCurrentMark());
    }
    pop(n);
    mEnv->push(r);
}

// Like newObject, but the class is a function value on top or the name of a member of the object
// below it. If neither leads to a function the result is null.
void Interpreter::newMethod()
{
    need(3);
    ASValue m = S(0);
    ASValue o = S(1);
    int n = count(S(2), size() - 3);
    pop(3);
    ASObject* obj = o.toObject();
    ASValue fn = m;
    if (!fn.isFunction()) {
        fn = ASValue();
        ASValue found;
        if (obj && obj->getMember(m.toString(), &found))
            fn = found;
    }
    // Counts the object until it is pushed, since a script constructor can run much code before
    // then.
    smart_ptr<ASObject> made;
    if (castTo<ASCppFunction>(fn.toObject())) {
        ASValue r = call_method(fn, mEnv, ASValue::null(), n, size() - 1, "???");
        made = r.toObject();
    } else if (castTo<ASScriptFunction>(fn.toObject())) {
        made = create<ASObject>(player());
        ASObject* proto = made->createProto(fn);
        proto->setThisReference(made.get_ptr());
        call_method(fn, mEnv, ASValue(made.get_ptr()), n, size() - 1, "???");
    }
    if (made) {
        if (Player* p = player())
            made->setMark(p->getCurrentMark());
    }
    pop(n);
    mEnv->push(made ? ASValue(made.get_ptr()) : ASValue::null());
}

// The stack holds the object with the member name on top. A missing member of an object is offered
// to its "__resolve" function, which gets the name as its one argument.
void Interpreter::getMember()
{
    need(2);
    ASValue object = S(1); // holds the object while a getter runs
    ASValue nameValue = S(0);
    ASValue v;
    if (ASObject* obj = object.toObject()) {
        if (nameValue.isNumber()) {
            obj->getMemberAt(toInt32Sat(nameValue.getNumber()), &v);
        } else if (!(nameValue.isString() ? obj->getMember(nameValue.toString(), &v)
                                          : obj->getMember(text(nameValue), &v))) {
            ASValue resolve;
            if (obj->getMember("__resolve", &resolve) && resolve.isFunction()) {
                // The argument is pushed for the call and taken off again afterwards, so replace2
                // finds the two original operands.
                mEnv->push(nameValue);
                v = call_method(resolve, mEnv, object, 1, size() - 1, "__resolve");
                pop(1);
            }
        }
    } else {
        // Values that are no objects, such as texts, may have members too; a property is read
        // through its getter with the value as "this".
        ASValue found;
        object.getMember(nameValue.toString(), &found);
        if (found.isProperty())
            found.getProperty(object, &v);
        else
            v = found;
    }
    replace2(static_cast<ASValue&&>(v));
}

// The member is set to undefined, not taken out of the object. The result tells whether it was
// there before.
void Interpreter::deleteMember()
{
    need(2);
    String name = S(0).toString();
    ASObject* obj = S(1).toObject();
    smart_ptr<ASObject> keep(obj);
    pop(1);
    bool found = false;
    if (obj) {
        ASValue v;
        found = obj->getMember(name, &v);
        if (found)
            obj->setMember(name, ASValue());
    }
    S(0) = ASValue(found);
}

// Clears a local or, failing that, a member of the target. A variable found just in a with object
// or in the global object is left alone and gives false, as does one that is already undefined.
void Interpreter::deleteVariable()
{
    need(1);
    String name = S(0).toString();
    ASValue v = mEnv->getVariableRaw(name, mWith);
    bool done = false;
    if (!v.isUndefined()) {
        int i = mEnv->findLocal(name, true);
        if (i >= 0) {
            mEnv->localValue(i) = ASValue();
            done = true;
        } else {
            ASValue member;
            if (mEnv->getMember(name, &member)) {
                mEnv->setMember(name, ASValue());
                done = true;
            }
        }
    }
    S(0) = ASValue(done);
}

void Interpreter::gotoFrame2(Operands& ops)
{
    int flags = ops.u8();
    // This bit announces one more two-byte operand, which is read past and not used.
    if (flags & 2)
        ops.u16();
    need(1);
    Character* t = target();
    // Any flag bit starts playing; no flags at all means stop.
    Character::PlayState play = flags == 0 ? Character::kStopped : Character::kPlaying;
    ASValue frame = S(0);
    if (t && frame.isString()) {
        // A text is tried as a label first and then as a number, so a label "5" wins over frame 5.
        // The play state stays as it was when neither fits.
        if (t->gotoLabeledFrame(StringI(frame.toString()))) {
            t->setPlayState(play);
        } else {
            double d = 0;
            if (parseNumber(frame.toCStr(), &d)) {
                t->gotoFrame(toInt32Sat(d));
                t->setPlayState(play);
            }
        }
    } else if (t && frame.isNumber()) {
        t->gotoFrame(toInt32Sat(frame.getNumber()));
        t->setPlayState(play);
    }
    pop(1);
}

// An FSCommand goes to the player, with the text after the prefix as command and the target as its
// argument. Other urls load into the target or, when empty, unload it.
void Interpreter::getUrl(char const* url, ASValue const& targetValue, char const* targetText)
{
    if (startsWithFSCommand(url)) {
        if (Player* p = player())
            p->notifyFSCommand(url + 10, targetText);
        return;
    }
    mEnv->loadFile(url, targetValue);
}

// From the top the stack holds the target, the lock flag and the bounds flag, followed by bottom,
// right, top and left when the flag is set. An invalid target still has its operands popped, so
// the stack stays in step, but no drag begins.
void Interpreter::startDrag()
{
    need(3);
    Character::DragState state;
    Character* c = castTo<Character>(mEnv->findTarget(S(0)));
    if (!c)
        logError("error: startDrag of invalid target '%s'.\n", S(0).toCStr());
    state.target = c;
    state.lockCentre = S(1).toBool();
    state.bounded = S(2).toBool();
    if (state.bounded) {
        // Missing bounds are filled in beneath the operands, so the three already read keep their
        // places.
        need(7);
        state.xMin = static_cast<float>(S(6).toNumber());
        state.yMin = static_cast<float>(S(5).toNumber());
        state.xMax = static_cast<float>(S(4).toNumber());
        state.yMax = static_cast<float>(S(3).toNumber());
        pop(4);
    }
    pop(3);
    // The drag is kept by the root movie of the current target, where the stop action also ends
    // it.
    Character* t = target();
    Character* root = t ? t->getRootMovie() : nullptr;
    if (root && c)
        root->setDragState(state);
}

} // namespace vecta
