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
    }
    return out;
}

} // namespace vntools::gamedata
