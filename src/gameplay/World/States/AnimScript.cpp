#include "World/States/AnimScript.h"

#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "World/Objects/GameObject.h"
#include "World/WorldScene.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

constexpr int kNameBuffer = 256;
// Bytes an event takes at least (its time and its type).
constexpr int kMinEventBytes = 8;

std::map<int, AnimScript::AnimDopeSheetSet*>& Sets()
{
    static std::map<int, AnimScript::AnimDopeSheetSet*> sets;
    return sets;
}


// Int fields after the type, and strings before them, of each event type.
struct Layout {
    int strings;
    int ints;
};
constexpr Layout kLayouts[] = {{0, 6}, {0, 0}, {2, 0}, {0, 3}, {0, 0}, {0, 0},
                               {0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 4}};

} // namespace

bool AnimScript::ReadAnimDope(DataStream& stream, Structs::AnimDope& out)
{
    out = {};
    out.type = stream.ReadInt();
    if (stream.Failed() || out.type < 0 || out.type > Structs::AnimDope::kQte)
        return false;
    Layout const layout = kLayouts[out.type];
    for (int i = 0; i < layout.strings; ++i)
        if (!stream.ReadString(out.text[i]))
            return false;
    for (int i = 0; i < layout.ints; ++i)
        out.values[i] = stream.ReadInt();
    return !stream.Failed();
}

AnimScript::AnimDopeSheetSet::AnimDopeSheetSet(DataStream& stream, LevelSceneObject const* model, int resId)
{
    auto refuse = [resId](char const* why) {
        std::fprintf(stderr, "animation events %d: %s, the sheet is refused\n", resId, why);
        return false;
    };
    auto readAll = [&]() {
        while (stream.Remaining() > 0) {
            stream.ReadInt();  // row key, not used
            char name[kNameBuffer];
            stream.ReadString(name, kNameBuffer);
            int const count = stream.ReadInt();
            if (stream.Failed())
                return refuse("a block is short");
            if (count < 0 || std::int64_t{count} * kMinEventBytes > stream.Remaining())
                return refuse("an impossible event count");
            std::string key = name;
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            key += "_lsdb";
            int const animResId = FileManager::s_mgr ? FileManager::s_mgr->_GetId(key.c_str()) : -1;
            int row = -1;
            if (model && animResId >= 0)
                row = animResId == model->ResId() ? 0 : model->FindAnim(animResId);
            Row block;
            for (int i = 0; i < count; ++i) {
                std::int32_t const time = stream.ReadInt();
                Structs::AnimDope event;
                if (!ReadAnimDope(stream, event))
                    return refuse("an event is damaged or of an unknown type");
                if (!block.times.empty() && time < block.times.back())
                    return refuse("events out of time order");
                block.times.push_back(time);
                block.events.push_back(std::move(event));
            }
            // A block for an animation the model lacks has no row to go to.
            if (row < 0 || row >= LevelSceneObject::kMaxAnims)
                continue;
            if (static_cast<int>(m_rows.size()) <= row)
                m_rows.resize(static_cast<std::size_t>(row) + 1);
            m_rows[static_cast<std::size_t>(row)] = std::move(block);
        }
        return true;
    };
    m_valid = readAll();
    if (!m_valid)
        m_rows.clear();
}

AnimScript::Row const* AnimScript::AnimDopeSheetSet::GetRow(int row) const
{
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

AnimScript::AnimScript(int resId, GameObject& object) : m_object(object), m_resId(resId)
{
    auto& sets = Sets();
    auto found = sets.find(resId);
    if (found == sets.end()) {
        ResStream res(resId);
        AnimDopeSheetSet* set = nullptr;
        if (res.IsValid()) {
            DataStream stream(res, DataStream::kLittleEndian);
            set = new AnimDopeSheetSet(stream, object.Get3DObject(), resId);
        } else {
            std::fprintf(stderr, "animation events %d: the resource is missing\n", resId);
        }
        found = sets.emplace(resId, set).first;
    }
    m_set = found->second;
    if (m_set)
        ++m_set->m_refCount;
}

AnimScript::~AnimScript()
{
    auto& sets = Sets();
    auto const found = sets.find(m_resId);
    if (found == sets.end())
        return;
    if (!found->second) {
        sets.erase(found);
        return;
    }
    if (--found->second->m_refCount <= 0) {
        delete found->second;
        sets.erase(found);
    }
}

int AnimScript::SetCount()
{
    return static_cast<int>(Sets().size());
}

void AnimScript::ResetTo(int row, int lastTime, int cursor)
{
    m_row = row;
    m_lastTime = lastTime;
    m_cursor = cursor;
}

void AnimScript::AdvanceTo(int row, int time, bool looped)
{
    Row const* current = m_set ? m_set->GetRow(m_row) : nullptr;
    if (looped && row == m_row && current && !current->times.empty())
        AdvanceTo(row, current->times.back(), false);
    if (looped || row != m_row || time == -1) {
        m_lastTime = -1;
        m_cursor = 0;
    }
    m_row = row;
    if (row == -1)
        return;
    Row const* events = m_set ? m_set->GetRow(row) : nullptr;
    if (events) {
        int const count = static_cast<int>(events->times.size());
        while (m_cursor >= 0 && m_cursor < count) {
            int const t = events->times[static_cast<std::size_t>(m_cursor)];
            if (t > time || t <= m_lastTime)
                break;
            ++m_cursor;
            Execute(t, events->events[static_cast<std::size_t>(m_cursor - 1)]);
            // An event that switched the animation has moved the script on.
            if (m_row != row)
                return;
        }
    }
    m_lastTime = time;
}

void AnimScript::Execute(int, Structs::AnimDope const& event)
{
    // Sounds, steps, shots and the characters' actions are answered by the sound layer and the
    // fighting classes; script instructions run here.
    if (event.type != Structs::AnimDope::kScript)
        return;
    GameObject* const remembered = m_object.m_target;
    bool const named = !event.text[0].empty();
    if (named)
        m_object.SetTargetByName(event.text[0].c_str());
    m_object.ProcessScriptInstruction(event.values[0], event.values[1]);
    if (named)
        m_object.SetTarget(remembered);
}
