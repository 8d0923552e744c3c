#pragma once
// The bytecode of one DoAction, DoInitAction, clip event or button action: action records up
// to and including the end action, kept as read. Reading stops at the end action or at the
// end of the open tag, whichever comes first, so a record never reaches into the next tag.
//
// Script functions defined in a buffer hold it, so its bytes live as long as they do. The
// buffer keeps the constant pool its first ConstantPool action loaded, and the string
// literals its pushes interned (each literal is rewritten in place the first time it runs so
// later runs push it by index). Literals have an index space of their own, so a push that runs
// before the pool can never leave a record naming a stale entry.
//
// Running is bounded: each run from the player has an instruction budget and nested calls a
// depth limit, so a movie's endless loop or runaway recursion ends with a logged error.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"

namespace vecta {

class ASEnvironment;
class ASObject;
class ASValue;
class Player;
class Stream;
struct WithStackEntry;

class ActionBuffer : public RefCounted {
public:
    void read(Stream* in);
    // The records given directly (tests, generated code); an end action is appended when missing.
    void setBytes(std::uint8_t const* bytes, int length);
    int getLength() const { return mBytes.size(); }
    std::uint8_t const* data() const { return mBytes.data(); }
    // Stream position of the first action.
    int getActionOffset() const { return mOffset; }
    void setActionOffset(int offset) { mOffset = offset; }

    // Runs the whole buffer.
    void execute(ASEnvironment* env);
    // Runs [start, start + length); Return writes into result when given. function2 selects the
    // local register file.
    void execute(ASEnvironment* env, int start, int length, ASValue* result,
                 array<WithStackEntry> const& withStack, bool function2);

    void processConstantPool(int position, int end, Player* player);
    int getPoolSize() const { return mPool.size(); }
    String const* getPoolEntry(int i) const { return mPool[i]; }
    int getLiteralCount() const { return mLiterals.size(); }

    static void enumerate(ASEnvironment* env, ASObject* object);
    // The dictionary points at one player's permanent strings: run by another player (or after
    // its player has gone) it is interned again for the new one.
    void bindStrings(Player* player);

private:
    friend class Interpreter;
    array<std::uint8_t> mBytes;
    array<String const*> mPool;
    array<String const*> mLiterals;
    array<String> mLiteralTexts; // the texts the rewritten records no longer hold whole
    weak_ptr<Player> mStringsPlayer;
    int mPoolPosition = -1;
    int mOffset = -1;
};

// Limits of one run started by the player: actions run, and nested calls.
struct ActionLimits {
    static constexpr int kMaxCallDepth = 200;
    static constexpr long long kDefaultBudget = 20000000;
    // Values a run may pile on its stack.
    static constexpr int kMaxStackSize = 100000;
    // Texts a script builds stay below this; a longer one stops the run.
    static constexpr int kMaxStringLength = 1 << 20;
    // The budget of each outermost run; tests and fuzzing set smaller ones.
    static void setBudget(long long actions);
    static long long getBudget();
    // A nested run or call; false (after a logged error) once the depth limit is reached.
    static bool enter();
    static void leave();
    // True while the outermost run has been stopped (budget spent); every nested run ends.
    static bool stopped();
};

} // namespace vecta
