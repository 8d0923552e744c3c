#include "vntools/StateMachineFile.h"

namespace vntools::gamedata {

namespace {

void PutInt(std::string& out, std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

} // namespace

std::string StateMachineFile(std::vector<MachineState> const& states)
{
    std::string out;
    PutInt(out, static_cast<std::int32_t>(states.size()));
    for (MachineState const& state : states) {
        PutInt(out, state.type);
        PutInt(out, state.subAutomat);
        PutInt(out, static_cast<std::int32_t>(state.name.size()));
        out += state.name;
        PutInt(out, static_cast<std::int32_t>(state.transitions.size()));
        for (auto const& tokens : state.transitions) {
            PutInt(out, static_cast<std::int32_t>(tokens.size()));
            for (std::int32_t token : tokens)
                PutInt(out, token);
        }
        for (std::int32_t value : state.extra)
            PutInt(out, value);
        out += state.extraBytes;
    }
    return out;
}

std::string ApplicationStateMachine(std::int32_t mainMenuMovie, std::int32_t multiplayerMovie)
{
    enum { kPreloading, kMenu, kLoading, kBriefing, kPlay, kDebriefing, kWaitConnection };
    // Conditions of the application: 346 quit to the menus or campaign end, 347 another world or
    // the next section, 348 restart, 351 a world to load, 352 the chapter's briefing is due,
    // 353 a debriefing is due; -1 the state is finished (the menus: popped, or a match's settings
    // are known; waiting for the connection: the settings are known).
    return StateMachineFile({
        {5, -1, "preloading", {{-1, kMenu}}},
        {3, -1, "menu", {{351, kLoading}, {-1, kWaitConnection}}, {mainMenuMovie, multiplayerMovie}},
        {4, -1, "loading", {{sm::And, -1, 352, kBriefing}, {-1, kPlay}}},
        {7, -1, "briefing", {{-1, kPlay}}},
        {2, -1, "play", {{353, kDebriefing}, {347, kLoading}, {348, kLoading}, {346, kMenu}}},
        {8, -1, "debriefing", {{sm::And, -1, 346, kMenu}, {sm::And, -1, 347, kLoading}}},
        // A match goes on to its level; menus that popped without one end the machine, which
        // starts again.
        {6, -1, "waitconnection", {{-1, kLoading}, {sm::Not, -1, -1}}},
    });
}

std::string ObjectStateBytes(std::int32_t type, ObjectStateFields const& f)
{
    std::string out;
    auto text = [&out](std::string const& s) {
        PutInt(out, static_cast<std::int32_t>(s.size()));
        out += s;
    };
    text(f.anim);
    PutInt(out, f.speed);
    PutInt(out, f.blendTime);
    PutInt(out, f.instructionArg);
    PutInt(out, f.instruction);
    text(f.secondaryAnim);
    text(f.stateTarget);
    std::size_t const extra = (type == 13 || type == 15 || type == 16) ? 3 : type == 14 ? 5 : type == 20 ? 1 : 0;
    for (std::size_t i = 0; i < extra; ++i)
        text(i < f.extraAnims.size() ? f.extraAnims[i] : std::string());
    if (extra == 3)
        PutInt(out, f.blendMixes);
    return out;
}

MachineState ObjectState(std::int32_t type, std::vector<std::vector<std::int32_t>> transitions,
                         ObjectStateFields const& fields)
{
    MachineState state(type, -1, "", std::move(transitions));
    state.extraBytes = ObjectStateBytes(type, fields);
    return state;
}

} // namespace vntools::gamedata
