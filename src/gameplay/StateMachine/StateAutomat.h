#pragma once
// The game's data-driven hierarchical state machine. A machine is read from a resource listing
// states, each with a type, an optional sub-machine and ordered transitions guarded by condition
// expressions in prefix order. Records are read once per resource and state objects built once
// per (resource, owner name); every machine that loads the same pair shares them.
//
// The resource is outside input: a damaged one (short, impossible counts or lengths, targets out
// of range, malformed or too deeply nested expressions) and sub-machines referring back to
// themselves are refused with a logged line, as are states the owner builds no object for; Load
// then answers false and the machine never enters.
// Main thread only.
#include "StateMachine/ConditionTokens.h"
#include "StateMachine/SA_State.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class DataStream;

class StateAutomat {
public:
    class State {
    public:
        explicit State(Structs::SA_State const& record) : m_record(&record) {}
        virtual ~State() = default;
        State(State const&) = delete;
        State& operator=(State const&) = delete;
        // Releases the record's owned arrays; owners extend it for their own fields.
        virtual void FreeData();

        Structs::SA_State const* m_record;
        std::int32_t m_frameId = -1;
    };

    class Interface {
    public:
        // Reads a record of the base kind; null when the stream is damaged.
        virtual Structs::SA_State* SA_CreateStateData(int type, DataStream& stream);
        virtual State* SA_CreateState(StateAutomat& machine, Structs::SA_State const& record);
        virtual void SA_RecycleState(StateAutomat&, State&) {}
        virtual int SA_CheckCondition(State const&, int) { return 0; }
        virtual void SA_OnFocusGain(State&) {}
        virtual void SA_OnUpdate(State&, int) {}
        virtual void SA_OnFocusLost(State&) {}

    protected:
        ~Interface() = default;
    };

    // The records of one resource. Valid() is false when the resource was missing or damaged.
    class Data {
    public:
        Data(int id, Interface& owner);
        // The records from a stream already open; id names the resource in logged lines.
        Data(DataStream& stream, Interface& owner, int id);
        ~Data();
        Data(Data const&) = delete;
        Data& operator=(Data const&) = delete;
        bool Valid() const { return m_records != nullptr; }

        std::int32_t m_stateCount = 0;
        Structs::SA_State** m_records = nullptr;
        std::int32_t m_refCount = 0;

    private:
        void Read(DataStream& stream, Interface& owner, int id);
        void Free();
    };

    class StateSet {
    public:
        StateSet(StateAutomat& machine, Data const& data, Interface& owner);
        ~StateSet();
        StateSet(StateSet const&) = delete;
        StateSet& operator=(StateSet const&) = delete;
        void AddInterface(StateAutomat& machine, Interface& owner);

        std::int32_t m_stateCount = 0;
        State** m_states = nullptr;
        std::int32_t m_refCount = 0;
    };

    class SubAutomatTable {
    public:
        SubAutomatTable() = default;
        virtual ~SubAutomatTable();
        SubAutomatTable(SubAutomatTable const&) = delete;
        SubAutomatTable& operator=(SubAutomatTable const&) = delete;
        StateAutomat* FindSubAutomat(int id, bool singleId) const;
        void AddSubAutomat(int id, bool singleId, StateAutomat* machine);
        void ExitAllSubAutomats();

    private:
        std::map<std::pair<int, bool>, StateAutomat*> m_machines;
    };

    static constexpr int kMaxDataIds = 8;
    // Deepest nesting of a condition expression accepted from a file.
    static constexpr int kMaxExpressionDepth = 64;

    // Tokens of a transition's expression (StateMachine/ConditionTokens.h).
    using Token = StateMachineToken::Token;
    using enum StateMachineToken::Token;

    // A state's sub-automat: none, a resource id (0 or more), or the chained one (this machine's
    // id list without its first id): entered afresh, resumed, or entered afresh with this
    // machine restarting when it is resumed in that state.
    enum SubAutomatReference : int {
        NO_SUB_AUTOMAT = -1,
        CHAINED = -2,
        CHAINED_RESUMED = -3,
        CHAINED_RESTARTING = -4,
    };

    StateAutomat(Interface& owner, StateAutomat* parent);
    virtual ~StateAutomat();
    StateAutomat(StateAutomat const&) = delete;
    StateAutomat& operator=(StateAutomat const&) = delete;

    bool Load(int id);
    bool Load(int const* ids, int count, char const* name);
    StateAutomat* LoadSubAutomat(int reference);
    StateAutomat* FindSubAutomat(int reference) const;

    void Enter();
    void Update(int dt);
    void Resume();
    void Exit();
    // -1 asks to leave the machine; an index out of range is refused with a logged line.
    void RequestTransitionTo(int index);

    bool IsEntered() const { return m_currentState != nullptr; }
    bool IsLoaded() const { return m_loaded; }
    State* GetState(int index) const;
    State* GetCurrentState() const;
    State* GetNextState() const;
    int GetCurrentStateType() const;
    int GetCurrentStateTime() const;

    static bool HasEndOfAnimCondition(State& state, int token);
    static bool HasEndOfAnimConditions(State& state, int*& cursor);

    // Reads the base record's fields into record; false when the stream is damaged or a count or
    // length is impossible. Owners' readers call it before reading their own fields.
    static bool ReadStateRecord(DataStream& stream, Structs::SA_State& record);
    // Releases the record's name and transition arrays (a half-read record's too).
    static void FreeStateRecord(Structs::SA_State& record);
    // Why the last refused load was refused.
    static std::string const& LastError();

    static std::int32_t s_frameId;

protected:
    virtual void OnFocusGain(State& state);
    virtual int OnUpdate(State& state, int dt);
    virtual void OnFocusLost(State& state);
    virtual int CheckConditions(State& state, int*& cursor, bool evaluate);
    virtual int CheckCondition(State& state, int token);

private:
    struct SetKey {
        Data const* data;
        std::string name;
        bool operator<(SetKey const& o) const
        {
            return data != o.data ? std::less<Data const*>()(data, o.data) : name < o.name;
        }
    };
    static std::map<int, Data*>& Datas();
    static std::map<SetKey, StateSet*>& StateSets();
    // The id list of a reference (pointing at reference itself for a single id); false when the
    // reference names no sub-automat.
    bool SubAutomatKey(int const& reference, int const*& ids, int& count) const;
    bool IsLoadingInTree(int id, bool singleId) const;

    std::int32_t m_dataIds[kMaxDataIds] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t m_dataIdCount = 0;
    Interface& m_interface;
    Data* m_data = nullptr;
    std::string m_name;
    StateSet* m_stateSet = nullptr;
    State* m_currentState = nullptr;
    std::int32_t m_stateStartTime = 0;
    StateAutomat* m_subAutomat = nullptr;
    bool m_transitionRequested = false;
    State* m_nextState = nullptr;
    StateAutomat* m_parent;
    SubAutomatTable* m_subAutomatTable;
    std::int32_t m_random = 0;
    std::int32_t m_time = 0;
    bool m_loaded = false;
    bool m_loading = false;
};
