#pragma once
// The script Array: a dense list of values (no holes: writing past the end fills the gap with
// undefined) made by the array literal, a call's arguments, "split", the global "Array" and the
// list methods. The methods and "length" are map 7 of the built-in methods. Indexes and the
// constructor's count are capped so a script cannot ask for unbounded memory. Sorting works on
// a copy with a merge sort, so a compare function that answers inconsistently, or changes the
// array, can only permute the elements.
#include "vecta/script/object/ASFunction.h"

namespace vecta {

class ASArray : public ASObject {
public:
    static constexpr int kClassId = 16;
    static constexpr int kMaxLength = 1 << 16;
    // The joined text is cut here.
    static constexpr int kMaxTextLength = 1 << 20;
    // Arrays inside arrays contribute their text this deep.
    static constexpr int kMaxJoinDepth = 64;

    explicit ASArray(Player* player);
    ~ASArray() override;
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    char const* toString() override;
    bool getOwnMember(String const& name, ASValue* out) override;
    bool setMember(String const& name, ASValue const& value) override;
    bool getMemberAt(int index, ASValue* out) override;
    bool setMemberAt(int index, ASValue const& value) override;
    void clearRefs(int mark) override;
    void markReferences() override;
    // The plain members' names, then the indexes 0 to size - 1.
    void enumerate(ASEnvironment* env) override;

    int size() const { return mElements.size(); }
    void push(ASValue const& v);
    // Removes the last element into out (undefined when empty).
    void pop(ASValue* out);
    ASValue const& at(int i) const { return mElements[i]; }

    // Sort options, members of the constructor object.
    enum SortOption { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };
    // Sorts by the options, or by the compare function (negative: its first argument first),
    // called on the environment's stack.
    void sort(int options, ASValue const* compare, ASEnvironment* env);

    // The global "Array": one number gives that many undefined elements, else the arguments.
    static void ctor(FunctionCall const& call);
    // The constructor object with the sort options.
    static ASObject* arrayInit(Player* player);

    static void toStringMethod(FunctionCall const& call);
    static void pushMethod(FunctionCall const& call);
    static void popMethod(FunctionCall const& call);
    static void concat(FunctionCall const& call);
    static void join(FunctionCall const& call);
    static void reverse(FunctionCall const& call);
    static void sortMethod(FunctionCall const& call);
    static void shift(FunctionCall const& call);
    static void unshift(FunctionCall const& call);
    static void slice(FunctionCall const& call);
    static void splice(FunctionCall const& call);
    static void length(FunctionCall const& call);

private:
    // The elements' texts joined by the separator, cut at kMaxTextLength.
    void joinTo(char const* separator, String& out) const;

    array<ASValue> mElements;
    String mText;
    mutable bool mJoining = false;
};

} // namespace vecta
