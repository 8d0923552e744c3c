/*
 * Builds the binary table of animation events. AnimEventsFile writes each block's key, name and
 * event count, then its events, all through two helpers for little-endian ints and length-prefixed
 * text. The functions after it only fill in AnimEvent values, one shape per event type. An event's
 * strings and ints go out without counts, so a reader must know from the type how many follow.
 */
#include "vntools/AnimEventsFile.h"

namespace vntools::gamedata {

namespace {

void PutInt(std::string& out, std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutText(std::string& out, std::string const& text)
{
    PutInt(out, static_cast<std::int32_t>(text.size()));
    out += text;
}

} // namespace

std::string AnimEventsFile(std::vector<AnimEventBlock> const& blocks)
{
    std::string out;
    // Keys are block positions, counted from 0, so reordering the blocks renumbers them.
    std::int32_t key = 0;
    for (AnimEventBlock const& block : blocks) {
        PutInt(out, key++);
        PutText(out, block.anim);
        PutInt(out, static_cast<std::int32_t>(block.events.size()));
        for (AnimEvent const& e : block.events) {
            PutInt(out, e.time);
            PutInt(out, e.type);
            for (std::string const& s : e.strings)
                PutText(out, s);
            for (std::int32_t v : e.ints)
                PutInt(out, v);
        }
    }
    return out;
}

AnimEvent ScriptEvent(std::int32_t time, std::string target, std::int32_t opcode, std::int32_t arg)
{
    // Type 9 is one string, then opcode and argument.
    return {time, 9, {std::move(target)}, {opcode, arg}};
}

AnimEvent PlainEvent(std::int32_t time, std::int32_t type)
{
    return {time, type, {}, {}};
}

AnimEvent SoundEvent(std::int32_t time, std::int32_t sound, bool loop, bool play, bool onlyIfSilent)
{
    // Six ints; the fourth and fifth are fixed at 0 and must stay to keep the length.
    return {time, 0, {}, {sound, loop ? 1 : 0, play ? 1 : 0, 0, 0, onlyIfSilent ? 1 : 0}};
}

AnimEvent ShotEvent(std::int32_t time, std::int32_t sound, std::int32_t silencedSound, bool loop)
{
    return {time, 3, {}, {sound, silencedSound, loop ? 1 : 0}};
}

AnimEvent QteEvent(std::int32_t time, std::string name, std::int32_t x, std::int32_t y, std::int32_t param,
                   bool start)
{
    return {time, 10, {std::move(name)}, {x, y, param, start ? 1 : 0}};
}

} // namespace vntools::gamedata
