#pragma once
// Numbered text entries that lobby requests carry: parameter values (a lobby's game, the match
// settings as parameter 0) or query conditions, plus an optional player-count condition. The
// number of parameters (at most 10) and their type codes come from "oconf.bar"; without them
// the set has no parameters and packs to nothing.
//
// Entry block (also its wire form): index, type or comparison code, u16 big-endian length, text.
#include <cstdint>
#include <memory>
#include <vector>

namespace online {

enum compareOptT : int {};

class CLobbyParameterAndQuery {
public:
    static constexpr int kMaxParameters = 10;
    static constexpr uint8_t kPlayerCountIndex = 11;

    CLobbyParameterAndQuery();
    // A set with the given parameter types, for callers that already know them.
    explicit CLobbyParameterAndQuery(std::vector<uint8_t> const& types);
    virtual ~CLobbyParameterAndQuery();
    CLobbyParameterAndQuery(CLobbyParameterAndQuery const&) = delete;
    CLobbyParameterAndQuery& operator=(CLobbyParameterAndQuery const&) = delete;

    virtual void SetParameterValue(int index, char* text);
    virtual void AddQueryCondition(int index, compareOptT code, char* text);
    virtual void AddQueryCondition(int index, compareOptT code, int value);
    virtual void AddQueryMaxPlayerCount(compareOptT code, int value);
    // A new array (delete[]) holding the packed block, or null with length 0 when nothing is set.
    virtual unsigned char* PackParameter(int& length);

    int Count() const { return m_count; }
    uint8_t Type(int index) const { return index >= 0 && index < kMaxParameters ? m_types[index] : 0; }

private:
    void SetEntry(int index, uint8_t code, char const* text);

    int32_t m_count = 0;
    uint8_t m_types[kMaxParameters] = {};
    std::unique_ptr<std::unique_ptr<uint8_t[]>[]> m_entries;
    int32_t m_lengths[kMaxParameters] = {};
    int32_t m_maxPlayerCode = 7;
    int32_t m_maxPlayerValue = 0;
};

} // namespace online
