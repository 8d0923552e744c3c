#pragma once
// A frame record: what a timeline replays on a clip when it reaches, rebuilds or leaves a frame.
// The base does nothing; place, remove, background, action and sound records override it.
namespace vecta {

class Character;

class ExecuteTag {
public:
    ExecuteTag() = default;
    ExecuteTag(ExecuteTag const&) = delete;
    ExecuteTag& operator=(ExecuteTag const&) = delete;
    virtual ~ExecuteTag() = default;

    virtual void execute(Character*) {}
    virtual void executeState(Character*) {}
    virtual void executeStateReverse(Character* character, int) { executeState(character); }
    virtual bool isRemoveTag() const { return false; }
    virtual bool isActionTag() const { return false; }
    virtual int getDepthIdOfReplaceOrAddTag() const { return -1; }
    virtual int getDepth() const { return -1; }
    virtual int getActionOffset() const { return -1; }
    virtual bool isPlaceTag() const { return false; }
};

} // namespace vecta
