/*
 * Loads hierarchical state machines from resources and runs them, calling an owner through its
 * Interface. Load parses the first id into Data, cached by that id, takes a StateSet shared by
 * machines with the same data and name, then loads the sub-machines the states refer to. Both
 * caches are global and reference-counted, while one table per tree, owned by the root, holds the
 * sub-machines. After a successful Load, Enter requests state 0 and Update carries out
 * transitions, updates the current state or its sub-machine, and tests the prefix-coded conditions
 * that choose the next state.
 */
#include "StateMachine/StateAutomat.h"

#include "Data/DataStream.h"
#include "Data/FileStream.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

// Shared by all machines and advanced by a root's Update with a nonzero dt. States are stamped
// with it on entry, so Update can tell that a state comes round again within one frame.
std::int32_t StateAutomat::s_frameId = -1;

namespace {

// Holds the text of the latest refusal. A later success does not clear it, so it means something
// only after a call has failed.
std::string g_lastError;

void Refuse(std::string message)
{
    // Printed before the move below, which leaves the message in an unspecified state.
    std::fprintf(stderr, "state machine: %s\n", message.c_str());
    g_lastError = std::move(message);
}

// Values of int32 that can still follow in the stream: a count or length above it cannot be
// honest.
std::int32_t IntsLeft(DataStream& stream)
{
    std::int64_t const left = stream.Remaining();
    // A negative remainder gives no usable bound, so counts are capped at 1,048,576 instead.
    if (left < 0)
        return 1 << 20;
    // Ten bytes left give 2 values. The clamp comes before the cast so that a very long stream
    // cannot wrap to a negative limit.
    return static_cast<std::int32_t>(std::min<std::int64_t>(left / 4, std::numeric_limits<std::int32_t>::max()));
}

// Relies on the operators being the contiguous range 0 to 9; the leaves -1 and 10 lie just outside
// it.
bool IsOperator(int token) { return token >= StateAutomat::NOT && token <= StateAutomat::NOT_EQUAL; }

// Whether tokens[0, count) begin with one whole prefix expression no deeper than the limit.
// Walked without recursion so that a hostile file cannot exhaust the stack here either.
bool IsWellFormed(std::int32_t const* tokens, int count)
{
    // pending[d] counts the operands still owed to the open operator at depth d. For AND, LESS,
    // MS_IN_STATE, 892, NEVER it goes {2}, {2,2}, {2,1}, {1}, {} and the expression is whole.
    int pending[StateAutomat::kMaxExpressionDepth];
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        int const t = tokens[i];
        if (IsOperator(t)) {
            // The same limit bounds the recursion of CheckConditions, which later walks these
            // tokens without checks of its own.
            if (depth == StateAutomat::kMaxExpressionDepth)
                return false;
            pending[depth++] = t == StateAutomat::NOT ? 1 : 2;
            continue;
        }
        // A finished operand may complete its operator, which is in turn an operand of the one
        // above, so completion climbs until an operator still lacks something.
        for (;;) {
            if (depth == 0)
                return true;
            if (--pending[depth - 1] > 0)
                break;
            --depth;
        }
    }
    // The tokens ran out while an operator still lacked operands, or there were none to begin
    // with.
    return false;
}

} // namespace

// Pointers are nulled so that a second call does nothing: the last machine frees a record's arrays
// through its state, and Data::Free then visits the same record. transitionCount keeps its value,
// so the null test on transitions is what guards the loop.
void StateAutomat::FreeStateRecord(Structs::SA_State& record)
{
    delete[] record.name;
    record.name = nullptr;
    if (record.transitions)
        for (int i = 0; i < record.transitionCount; ++i)
            delete[] record.transitions[i];
    delete[] record.transitions;
    record.transitions = nullptr;
    delete[] record.transitionLengths;
    record.transitionLengths = nullptr;
}

std::string const& StateAutomat::LastError() { return g_lastError; }

// Function-local, so the map is built on first use. It holds plain pointers; ~StateAutomat removes
// and deletes an entry when its last user goes.
std::map<int, StateAutomat::Data*>& StateAutomat::Datas()
{
    static std::map<int, Data*> datas;
    return datas;
}

// The name is part of the key, so machines with the same data but different names get separate
// states.
std::map<StateAutomat::SetKey, StateAutomat::StateSet*>& StateAutomat::StateSets()
{
    static std::map<SetKey, StateSet*> sets;
    return sets;
}

void StateAutomat::State::FreeData()
{
    // The records are const to the states that read them; the last machine releases their arrays.
    FreeStateRecord(const_cast<Structs::SA_State&>(*m_record));
}

// Reads type, sub-machine reference, name and transition count, then for each transition a length
// and that many values, the last being the target state. On false the record may be half filled,
// and the caller must release it with FreeStateRecord.
bool StateAutomat::ReadStateRecord(DataStream& stream, Structs::SA_State& record)
{
    record.type = stream.ReadInt();
    record.subAutomat = stream.ReadInt();
    record.name = stream.ReadAndAllocateString();
    std::int32_t const count = stream.ReadInt();
    if (stream.Failed() || count < 0 || count > IntsLeft(stream) || record.subAutomat < CHAINED_RESTARTING)
        return false;
    record.transitionCount = count;
    // Zero-filled, so releasing the record after a short read meets null pointers for transitions
    // not reached.
    record.transitionLengths = new std::int32_t[static_cast<std::size_t>(count)]();
    record.transitions = new std::int32_t*[static_cast<std::size_t>(count)]();
    for (int i = 0; i < count; ++i) {
        std::int32_t const length = stream.ReadInt();
        // One leaf and the target at least.
        if (stream.Failed() || length < 2 || length > IntsLeft(stream))
            return false;
        record.transitionLengths[i] = length;
        record.transitions[i] = new std::int32_t[static_cast<std::size_t>(length)];
        for (int k = 0; k < length; ++k)
            record.transitions[i][k] = stream.ReadInt();
        // The target is left out of the check. In {GREATER, MS_IN_STATE, 892, 2}, length 4, the
        // first three values form the condition "more than 500 ms in the state" and 2 is the
        // target.
        if (stream.Failed() || !IsWellFormed(record.transitions[i], length - 1))
            return false;
    }
    return true;
}

Structs::SA_State* StateAutomat::Interface::SA_CreateStateData(int, DataStream& stream)
{
    auto* record = new Structs::SA_State;
    if (!ReadStateRecord(stream, *record)) {
        FreeStateRecord(*record);
        delete record;
        return nullptr;
    }
    return record;
}

StateAutomat::State* StateAutomat::Interface::SA_CreateState(StateAutomat&, Structs::SA_State const& record)
{
    return new State(record);
}

StateAutomat::Data::Data(int id, Interface& owner)
{
    ResStream res(id);
    if (!res.IsValid()) {
        Refuse("resource " + std::to_string(id) + " is missing");
        return;
    }
    DataStream stream(res, DataStream::kLittleEndian);
    Read(stream, owner, id);
}

StateAutomat::Data::Data(DataStream& stream, Interface& owner, int id) { Read(stream, owner, id); }

void StateAutomat::Data::Read(DataStream& stream, Interface& owner, int id)
{
    // Zero states are refused too, because Enter starts at state 0. With 40 bytes left the bound
    // is 10 / 4, so at most 2 states.
    std::int32_t const count = stream.ReadInt();
    // A record takes four int32 at least.
    if (stream.Failed() || count <= 0 || count > IntsLeft(stream) / 4) {
        Refuse("resource " + std::to_string(id) + " is damaged: impossible state count");
        return;
    }
    // Count and zeroed array are set before any record is read, so Free can walk a partly filled
    // array.
    m_stateCount = count;
    m_records = new Structs::SA_State*[static_cast<std::size_t>(count)]();
    bool valid = true;
    for (int i = 0; i < count && valid; ++i) {
        // Peeked rather than read: the owner learns which record to create, and ReadStateRecord
        // still reads the type as its first field.
        int const type = stream.Peek4();
        Structs::SA_State* record = owner.SA_CreateStateData(type, stream);
        m_records[i] = record;
        valid = record && !stream.Failed();
        if (!valid)
            break;
        delete[] record->name;
        record->name = nullptr;
        for (int t = 0; t < record->transitionCount; ++t) {
            // Targets are checked once here so that running machines can use them as indices. With
            // 3 states, -1 to 2 pass; -1 leaves the machine without a current state.
            std::int32_t const target = record->transitions[t][record->transitionLengths[t] - 1];
            if (target < -1 || target >= count)
                valid = false;
        }
    }
    if (!valid) {
        Refuse("resource " + std::to_string(id) + " is damaged: a state record is short or impossible");
        Free();
    }
}

// Resets the members as well, since the destructor calls it again after a failed Read.
void StateAutomat::Data::Free()
{
    if (m_records) {
        for (int i = 0; i < m_stateCount; ++i) {
            if (m_records[i])
                FreeStateRecord(*m_records[i]);
            // The virtual destructor lets owners' derived records be deleted through the base
            // pointer.
            delete m_records[i];
        }
    }
    delete[] m_records;
    m_records = nullptr;
    m_stateCount = 0;
}

StateAutomat::Data::~Data() { Free(); }

StateAutomat::StateSet::StateSet(StateAutomat& machine, Data const& data, Interface& owner)
    : m_stateCount(data.m_stateCount), m_states(new State*[static_cast<std::size_t>(data.m_stateCount)])
{
    // States keep the order of the records, so a transition target indexes both. A null from the
    // owner is stored as it is, and Load refuses it afterwards.
    for (int i = 0; i < m_stateCount; ++i)
        m_states[i] = owner.SA_CreateState(machine, *data.m_records[i]);
}

StateAutomat::StateSet::~StateSet()
{
    for (int i = 0; i < m_stateCount; ++i)
        delete m_states[i];
    delete[] m_states;
}

// Runs when a machine joins an existing set: the owner is handed the states already there instead
// of creating new ones. Nulls can remain from a machine whose load was refused.
void StateAutomat::StateSet::AddInterface(StateAutomat& machine, Interface& owner)
{
    for (int i = 0; i < m_stateCount; ++i)
        if (m_states[i])
            owner.SA_RecycleState(machine, *m_states[i]);
}

// Deleting a sub-machine leaves this table alone, because a machine with a parent does not delete
// it.
StateAutomat::SubAutomatTable::~SubAutomatTable()
{
    for (auto& entry : m_machines)
        delete entry.second;
}

StateAutomat* StateAutomat::SubAutomatTable::FindSubAutomat(int id, bool singleId) const
{
    auto const it = m_machines.find({id, singleId});
    return it == m_machines.end() ? nullptr : it->second;
}

// Takes ownership and deletes a different machine stored under the same key; adding the same one
// again must not destroy it.
void StateAutomat::SubAutomatTable::AddSubAutomat(int id, bool singleId, StateAutomat* machine)
{
    StateAutomat*& slot = m_machines[{id, singleId}];
    if (slot != machine)
        delete slot;
    slot = machine;
}

void StateAutomat::SubAutomatTable::ExitAllSubAutomats()
{
    for (auto& entry : m_machines)
        entry.second->Exit();
}

// The root creates the table and its descendants share it, so a sub-machine loaded at one level is
// found at the others.
StateAutomat::StateAutomat(Interface& owner, StateAutomat* parent)
    : m_interface(owner), m_parent(parent),
      m_subAutomatTable(parent ? parent->m_subAutomatTable : new SubAutomatTable)
{
}

StateAutomat::~StateAutomat()
{
    if (m_stateSet) {
        // The last user of the data frees the record arrays through its states, so this must come
        // before the states and the data are deleted.
        if (m_data->m_refCount == 1)
            for (int i = 0; i < m_stateSet->m_stateCount; ++i)
                if (m_stateSet->m_states[i])
                    m_stateSet->m_states[i]->FreeData();
        if (--m_stateSet->m_refCount == 0) {
            // Erased while m_data is still held, as the pointer is part of the key.
            StateSets().erase(SetKey{m_data, m_name});
            delete m_stateSet;
        }
    }
    if (m_data && --m_data->m_refCount == 0) {
        Datas().erase(m_dataIds[0]);
        delete m_data;
    }
    if (!m_parent)
        delete m_subAutomatTable;
}

bool StateAutomat::Load(int id) { return Load(&id, 1, nullptr); }

// The first id is this machine's own data, the rest pass down to chained sub-machines: with {10,
// 20, 30} this machine reads 10, its chained sub-machine gets {20, 30}, and the next one {30}.
bool StateAutomat::Load(int const* ids, int count, char const* name)
{
    // m_data stays set when a later step fails, so such a machine cannot be loaded again. A
    // missing or damaged first resource leaves it null.
    if (m_data || count < 1 || count > kMaxDataIds) {
        Refuse(m_data ? "a machine is loaded once" : "an id list holds 1 to 8 ids");
        return false;
    }
    for (int i = 0; i < count; ++i)
        m_dataIds[i] = ids[i];
    m_dataIdCount = count;

    auto& datas = Datas();
    auto it = datas.find(m_dataIds[0]);
    if (it == datas.end()) {
        auto* data = new Data(m_dataIds[0], m_interface);
        if (!data->Valid()) {
            delete data;
            return false;
        }
        it = datas.emplace(m_dataIds[0], data).first;
    }
    m_data = it->second;
    // Counted before the steps that can still fail, so the destructor's decrement matches on those
    // paths too.
    ++m_data->m_refCount;
    m_name = name ? name : "";

    auto& sets = StateSets();
    SetKey key{m_data, m_name};
    auto set = sets.find(key);
    if (set == sets.end())
        set = sets.emplace(std::move(key), new StateSet(*this, *m_data, m_interface)).first;
    else
        set->second->AddInterface(*this, m_interface);
    m_stateSet = set->second;
    ++m_stateSet->m_refCount;
    for (int i = 0; i < m_stateSet->m_stateCount; ++i) {
        if (!m_stateSet->m_states[i]) {
            Refuse("resource " + std::to_string(m_dataIds[0]) + " has a state of type " +
                   std::to_string(m_data->m_records[i]->type) + " its owner does not know");
            return false;
        }
    }

    // Marks this machine as in progress for IsLoadingInTree while its descendants load.
    m_loading = true;
    bool loaded = true;
    for (int i = 0; i < m_stateSet->m_stateCount && loaded; ++i) {
        int const reference = m_stateSet->m_states[i]->m_record->subAutomat;
        int const* list = nullptr;
        int listCount = 0;
        // A chained reference with no further ids loads nothing. FindSubAutomat then gives null as
        // well, and the state is updated through the owner.
        if (reference == NO_SUB_AUTOMAT || !SubAutomatKey(reference, list, listCount))
            continue;
        StateAutomat* sub = LoadSubAutomat(reference);
        // The table may hand back a sub-machine whose own load failed, so m_loaded is tested
        // besides the pointer.
        loaded = sub && sub->m_loaded;
    }
    m_loading = false;
    m_loaded = loaded;
    return loaded;
}

// The reference is passed by reference because ids may point at it; the caller's variable must
// outlive the use of ids. Chained references yield the ids after the first, non-negative ones
// yield themselves as a list of one.
bool StateAutomat::SubAutomatKey(int const& reference, int const*& ids, int& count) const
{
    if (reference >= CHAINED_RESTARTING && reference <= CHAINED) {
        if (m_dataIdCount <= 1)
            return false;
        ids = m_dataIds + 1;
        count = m_dataIdCount - 1;
        return true;
    }
    if (reference < 0)
        return false;
    ids = &reference;
    count = 1;
    return true;
}

// Climbs from this machine to the root. If 10 contains 20 and 20 refers to 10, the climb from 20
// meets 10 still loading and reports the cycle.
bool StateAutomat::IsLoadingInTree(int id, bool singleId) const
{
    for (StateAutomat const* m = this; m; m = m->m_parent)
        if (m->m_loading && m->m_dataIds[0] == id && (m->m_dataIdCount == 1) == singleId)
            return true;
    return false;
}

StateAutomat* StateAutomat::LoadSubAutomat(int reference)
{
    int const* ids = nullptr;
    int count = 0;
    if (!SubAutomatKey(reference, ids, count))
        return nullptr;
    bool const singleId = count == 1;
    // States naming the same sub-machine share one instance, along with its current state and
    // clock.
    if (StateAutomat* found = m_subAutomatTable->FindSubAutomat(ids[0], singleId))
        return found;
    if (IsLoadingInTree(ids[0], singleId)) {
        Refuse("resource " + std::to_string(ids[0]) + " contains itself through its sub-machines");
        return nullptr;
    }
    auto* sub = new StateAutomat(m_interface, this);
    // Only a machine whose load finished goes into the table, so a cycle is met again above.
    sub->Load(ids, count, m_name.c_str());
    // Stored even when its load failed, which gives the table ownership of it; the caller checks
    // m_loaded.
    m_subAutomatTable->AddSubAutomat(ids[0], singleId, sub);
    return sub;
}

StateAutomat* StateAutomat::FindSubAutomat(int reference) const
{
    int const* ids = nullptr;
    int count = 0;
    if (!SubAutomatKey(reference, ids, count))
        return nullptr;
    return m_subAutomatTable->FindSubAutomat(ids[0], count == 1);
}

// Starts over at state 0 with the clock at zero. The Update(0) gives that state focus and tests
// its transitions within this call, so the machine may already be several states further on
// return.
void StateAutomat::Enter()
{
    if (!m_loaded)
        return;
    m_currentState = nullptr;
    m_nextState = m_stateSet->m_states[0];
    m_transitionRequested = true;
    m_time = 0;
    Update(0);
}

void StateAutomat::Update(int dt)
{
    if (!m_parent && dt != 0)
        ++s_frameId;
    // A condition met in a settled state only requests the change, which the next Update carries
    // out. After a change, or when a sub-machine has just ended, the loop goes round at once, so a
    // chain of states whose conditions already hold is passed in one call.
    for (;;) {
        bool changed = false;
        bool reEntered = false;
        if (m_transitionRequested) {
            if (m_currentState)
                OnFocusLost(*m_currentState);
            m_currentState = m_nextState;
            m_transitionRequested = false;
            changed = true;
            if (m_currentState) {
                // Read before OnFocusGain overwrites the stamp. If A leads to B and B back to A,
                // A's stamp equals the current frame on its return and the loop stops; the pending
                // request waits for the next Update.
                reEntered = m_currentState->m_frameId == s_frameId;
                OnFocusGain(*m_currentState);
            }
        }
        if (m_currentState) {
            State& state = *m_currentState;
            if (OnUpdate(state, dt) != 0)
                changed = true;
            Structs::SA_State const& record = *state.m_record;
            // The first transition that holds wins, so their order in the resource is their
            // priority.
            for (int i = 0; i < record.transitionCount; ++i) {
                int* cursor = record.transitions[i];
                int const target = cursor[record.transitionLengths[i] - 1];
                if (CheckConditions(state, cursor, true) != 0) {
                    RequestTransitionTo(target);
                    break;
                }
            }
        }
        if (!changed || reEntered || !m_transitionRequested)
            break;
    }
    // Added last, so conditions see the time before this step: after Enter, Update(16) still tests
    // MS_IN_STATE as 0.
    m_time += dt;
}

// The owner gains focus on this state before the sub-machine enters or resumes its own.
void StateAutomat::OnFocusGain(State& state)
{
    m_stateStartTime = m_time;
    int const reference = state.m_record->subAutomat;
    m_subAutomat = reference == NO_SUB_AUTOMAT ? nullptr : FindSubAutomat(reference);
    m_interface.SA_OnFocusGain(state);
    // Drawn once per entry, so random conditions keep their value while the state lasts. A draw of
    // 457 reads as 457 for RANDOM_1000 and 45 for RANDOM_100.
    m_random = std::rand() % 1000;
    state.m_frameId = s_frameId;
    if (m_subAutomat) {
        if (reference == CHAINED_RESUMED)
            m_subAutomat->Resume();
        else
            m_subAutomat->Enter();
    }
}

// A state with a sub-machine gets no SA_OnUpdate itself; the sub-machine is updated instead.
// Returns 1 in the call where the sub-machine ends, which lets Update follow the outer transition
// without waiting a frame.
int StateAutomat::OnUpdate(State& state, int dt)
{
    if (!m_subAutomat) {
        m_interface.SA_OnUpdate(state, dt);
        return 0;
    }
    if (!m_subAutomat->IsEntered())
        return 0;
    m_subAutomat->Update(dt);
    return m_subAutomat->IsEntered() ? 0 : 1;
}

// The sub-machine is not exited here, so a CHAINED_RESUMED state can later pick it up where it
// stood.
void StateAutomat::OnFocusLost(State& state) { m_interface.SA_OnFocusLost(state); }

// Evaluates one prefix expression and leaves the cursor just past it, which is how the second
// operand is found after the first.
int StateAutomat::CheckConditions(State& state, int*& cursor, bool evaluate)
{
    int const t = *cursor++;
    if (t == NOT)
        return CheckConditions(state, cursor, evaluate) == 0 ? 1 : 0;
    if (IsOperator(t)) {
        int const a = CheckConditions(state, cursor, evaluate);
        // The second operand must still be walked to move the cursor, but its leaves are not asked
        // once the first has settled the result.
        bool const skip = (t == AND && a == 0) || (t == OR && a != 0);
        int const b = CheckConditions(state, cursor, skip ? false : evaluate);
        switch (t) {
        case AND: return a != 0 && b != 0;
        case OR: return a != 0 || b != 0;
        case XOR: return (a != 0) != (b != 0);
        case LESS: return a < b;
        case LESS_EQUAL: return a <= b;
        case GREATER: return a > b;
        case GREATER_EQUAL: return a >= b;
        case EQUAL: return a == b;
        default: return a != b;  // NOT_EQUAL
        }
    }
    // A filler value: the operator that skipped this operand gives the same result whatever comes
    // back.
    if (!evaluate)
        return 1;
    return CheckCondition(state, t);
}

int StateAutomat::CheckCondition(State& state, int token)
{
    // Tested first, so token 892 is the number 500, and no owner condition can use tokens from 392
    // up.
    if (token >= LITERAL)
        return token - LITERAL;
    switch (token) {
    case STATE_DONE:
        // Without a sub-machine the question goes on to the owner, below.
        if (m_subAutomat)
            return CheckCondition(state, SUB_AUTOMAT_DONE);
        break;
    case SUB_AUTOMAT_DONE: return !m_subAutomat || !m_subAutomat->IsEntered() ? 1 : 0;
    case MS_IN_STATE: return m_time - m_stateStartTime;
    case SECONDS_IN_STATE: return (m_time - m_stateStartTime) / 1000;
    case RANDOM_100: return m_random / 10;
    case RANDOM_1000: return m_random;
    case NEVER: return 0;
    default: break;
    }
    return m_interface.SA_CheckCondition(state, token);
}

bool StateAutomat::HasEndOfAnimCondition(State&, int token)
{
    return token == STATE_DONE || token == ANIM_FINISHED || token == WEAPON_ANIMATION_ENDED;
}

// Tells whether such a leaf occurs, not whether it holds. A hit in the first operand skips the
// second, so after true the cursor may stand inside the expression.
bool StateAutomat::HasEndOfAnimConditions(State& state, int*& cursor)
{
    int const t = *cursor++;
    if (t == NOT)
        return HasEndOfAnimConditions(state, cursor);
    if (IsOperator(t))
        return HasEndOfAnimConditions(state, cursor) || HasEndOfAnimConditions(state, cursor);
    return HasEndOfAnimCondition(state, t);
}

// Continues down the chain of sub-machines. The innermost state gets SA_OnFocusGain again but
// keeps its start time and random draw.
void StateAutomat::Resume()
{
    if (!IsEntered()) {
        Enter();
        return;
    }
    if (m_subAutomat) {
        if (m_currentState->m_record->subAutomat == CHAINED_RESTARTING) {
            // Exited first so that its current state loses focus properly; Enter would drop that
            // state without telling the owner.
            m_subAutomat->Exit();
            Enter();
        } else {
            m_subAutomat->Resume();
        }
        return;
    }
    m_interface.SA_OnFocusGain(*m_currentState);
}

void StateAutomat::Exit()
{
    if (IsEntered()) {
        m_nextState = nullptr;
        OnFocusLost(*m_currentState);
        m_currentState = m_nextState;
    }
    // Limited to the root: the table calls Exit on the sub-machines, which would otherwise walk
    // the same table again without end.
    if (!m_parent)
        m_subAutomatTable->ExitAllSubAutomats();
}

// Records the request for Update to carry out; a later valid request replaces it, and a refused
// index leaves it as it was.
void StateAutomat::RequestTransitionTo(int index)
{
    if (index != -1 && (!m_stateSet || index < 0 || index >= m_stateSet->m_stateCount)) {
        Refuse("no state " + std::to_string(index) + " to move to");
        return;
    }
    m_nextState = index == -1 ? nullptr : m_stateSet->m_states[index];
    m_transitionRequested = true;
}

StateAutomat::State* StateAutomat::GetState(int index) const
{
    if (!m_stateSet || index < 0 || index >= m_stateSet->m_stateCount)
        return nullptr;
    return m_stateSet->m_states[index];
}

// Follows the sub-machines down, so the answer is the innermost machine's state rather than the
// one containing it.
StateAutomat::State* StateAutomat::GetCurrentState() const
{
    if (m_subAutomat)
        return m_subAutomat->GetCurrentState();
    return m_currentState;
}

// A change pending further down takes precedence over this machine's own.
StateAutomat::State* StateAutomat::GetNextState() const
{
    if (m_subAutomat)
        if (State* next = m_subAutomat->GetNextState())
            return next;
    return m_nextState;
}

int StateAutomat::GetCurrentStateType() const
{
    State const* state = GetCurrentState();
    return state ? state->m_record->type : -1;
}

// Measured on the innermost machine's own clock, which restarts with its Enter.
int StateAutomat::GetCurrentStateTime() const
{
    if (!IsEntered())
        return 0;
    if (m_subAutomat)
        return m_subAutomat->GetCurrentStateTime();
    return m_time - m_stateStartTime;
}
