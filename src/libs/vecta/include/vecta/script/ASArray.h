#pragma once
// The array the array literal and a call's arguments make: elements by index and "length".
// Indexes are capped so a script cannot ask for unbounded memory.
#include "vecta/script/ASObject.h"

namespace vecta {

class ASArray : public ASObject {
public:
    static constexpr int kClassId = 16;
    static constexpr int kMaxLength = 1 << 16;
    // The joined text is cut here.
    static constexpr int kMaxTextLength = 1 << 20;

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

    int size() const { return mElements.size(); }
    void push(ASValue const& v);
    ASValue const& at(int i) const { return mElements[i]; }

private:
    array<ASValue> mElements;
    String mText;
};

} // namespace vecta
