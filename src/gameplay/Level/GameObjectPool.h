#pragma once
// A request for pooled level objects: up to 256 (count, metatype) entries in the order the
// metatypes were first asked for, each holding the largest count asked. The level load fills
// the pools in rounds: the objects made in a round report what they need in turn (weapons their
// grenades), and a later round never makes again what an earlier one already made for the same
// metatype.
#include <functional>
#include <vector>

class GameObjectPool {
public:
    static constexpr int kMaxEntries = 256;
    // More rounds than any chain of needs; a level whose objects keep asking stops here.
    static constexpr int kMaxRounds = 64;

    struct Entry {
        int count = 0;
        int metatype = -1;
        bool operator==(Entry const&) const = default;
    };

    // The entry of the metatype takes at least count; false (logged) when the request is full.
    bool Request(int metatype, int count);
    Entry* Find(int metatype);
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    std::vector<Entry> const& Entries() const { return m_entries; }

    // collect adds to a request what the objects made since the last call need; spawn makes
    // count pooled objects of a metatype.
    using Collect = std::function<void(GameObjectPool&)>;
    using Spawn = std::function<bool(int metatype, int count)>;
    // The rounds, starting from request (which collect extends first); false when a spawn failed.
    static bool Fill(GameObjectPool request, Collect const& collect, Spawn const& spawn);

private:
    void DropTrailingEmpty();

    std::vector<Entry> m_entries;
};
