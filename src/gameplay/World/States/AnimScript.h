#pragma once
// An object's animation event script: timed events (sounds, steps, shots, reloads, melee, kicks,
// grenades, script instructions, quick-time events) attached to the animations of its 3D model,
// fired as the playing animation passes their time, once per pass. The events of a sheet
// resource are parsed once and shared by every script of that resource.
//
// The sheet is outside input: a sequence of blocks (an unused int, an animation name, an event
// count, then per event its time in ms and the event record) up to the end of the resource. A
// short or impossible block, an unknown event type or events out of time order refuse the whole
// sheet with a logged line: the script then fires nothing. A block naming an animation the
// model lacks is skipped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AnimEventActions;
class DataStream;
class GameObject;
class LevelSceneObject;

namespace Structs {

struct AnimDope {
    enum Type {
        kSound = 0,
        kStepSound = 1,
        kNamedPair = 2,
        kShot = 3,
        kReload = 4,
        kMelee = 5,
        kKick = 6,
        kThrowGrenade = 7,
        kGrabGrenade = 8,
        kScript = 9,
        kQte = 10,
    };
    std::int32_t type = 0;
    // The type's int fields in stream order (sound: id, flag A, play, object volume, flag B,
    // only if silent; shot: id, silenced id, flag; script: opcode, arg; quick-time event: x, y,
    // param, start).
    std::int32_t values[6] = {};
    // Named pair: both; script: target name; quick-time event: name.
    std::string text[2];
};

} // namespace Structs

class AnimScript {
public:
    struct Row {
        std::vector<std::int32_t> times;
        std::vector<Structs::AnimDope> events;
    };
    // The parsed events of one sheet, by animation index of the model that first loaded it.
    class AnimDopeSheetSet {
    public:
        AnimDopeSheetSet(DataStream& stream, LevelSceneObject const* model, int resId);
        bool Valid() const { return m_valid; }
        Row const* GetRow(int row) const;
        int RowCount() const { return static_cast<int>(m_rows.size()); }
        int m_refCount = 0;

    private:
        std::vector<Row> m_rows;
        bool m_valid = false;
    };

    // Takes the shared set of resId, parsing it with the object's 3D model the first time.
    AnimScript(int resId, GameObject& object);
    virtual ~AnimScript();
    AnimScript(AnimScript const&) = delete;
    AnimScript& operator=(AnimScript const&) = delete;

    void AdvanceTo(int row, int time, bool looped);
    void Execute(int time, Structs::AnimDope const& event);

    // One event record at the stream's position; false when damaged or of an unknown type.
    static bool ReadAnimDope(DataStream& stream, Structs::AnimDope& out);
    // Sets alive now (each shared by its scripts).
    static int SetCount();
    // The game's answer to the events acting beyond the world (null: they do nothing).
    static void SetActions(AnimEventActions* actions) { s_actions = actions; }
    // The character an event acts on: a character or vehicle itself, the owner of first-person
    // arms; for a reload also a weapon's owner, or the owner of the arms holding it. Null: none.
    static GameObject* EventCharacter(GameObject& object, bool reload);

    AnimDopeSheetSet const* Set() const { return m_set; }

private:
    void ExecuteShot(Structs::AnimDope const& event, AnimEventActions& actions);
    void ExecuteQte(Structs::AnimDope const& event, AnimEventActions& actions);

    static AnimEventActions* s_actions;
    GameObject& m_object;
    int m_resId;
    int m_row = -1;
    int m_lastTime = -1;
    int m_cursor = -1;
    AnimDopeSheetSet* m_set = nullptr;
};
