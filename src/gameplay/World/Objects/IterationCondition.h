#pragma once
// Filters over level objects, usually built on the stack by whoever searches a GameObjectList.
// A filter can have its matches computed once and cached inside a list (CreateCache): it then
// remembers its cache index, and its cursor hands the cached matches out in turn.
#include <cstdint>

class GameObject;

class IterationCondition {
public:
    virtual bool IsRespected(GameObject const& object) const = 0;

    int m_cacheIndex = -1;
    int m_cursor = 0;

protected:
    IterationCondition() = default;
    ~IterationCondition() = default;
    IterationCondition(IterationCondition const&) = default;
    IterationCondition& operator=(IterationCondition const&) = default;
};

class IterationConditionType final : public IterationCondition {
public:
    explicit IterationConditionType(int type) : m_type(type) {}
    bool IsRespected(GameObject const& object) const override;
    int m_type;
};

// Exact, case-sensitive name.
class IterationConditionName final : public IterationCondition {
public:
    explicit IterationConditionName(char const* name) : m_name(name) {}
    bool IsRespected(GameObject const& object) const override;
    char const* m_name;
};

// The first prefixLength characters of the name, ignoring case.
class IterationConditionPrefix final : public IterationCondition {
public:
    explicit IterationConditionPrefix(char const* prefix);
    IterationConditionPrefix(char const* prefix, int prefixLength) : m_prefix(prefix), m_prefixLength(prefixLength) {}
    bool IsRespected(GameObject const& object) const override;
    char const* m_prefix;
    int m_prefixLength;
};

class IterationConditionMetatype final : public IterationCondition {
public:
    explicit IterationConditionMetatype(int metatype) : m_metatype(metatype) {}
    bool IsRespected(GameObject const& object) const override;
    int m_metatype;
};

// The metatype is one of a list (count ids, not copied: the list outlives the condition).
class IterationConditionMetatypes final : public IterationCondition {
public:
    IterationConditionMetatypes(int const* metatypes, int count) : m_metatypes(metatypes), m_count(count) {}
    bool IsRespected(GameObject const& object) const override;
    int const* m_metatypes;
    int m_count;
};

// m_flags share a bit with the mask.
class IterationConditionFlag final : public IterationCondition {
public:
    explicit IterationConditionFlag(std::uint32_t mask) : m_mask(mask) {}
    bool IsRespected(GameObject const& object) const override;
    std::uint32_t m_mask;
};

// m_flags share no bit with the mask.
class IterationConditionNotFlag final : public IterationCondition {
public:
    explicit IterationConditionNotFlag(std::uint32_t mask) : m_mask(mask) {}
    bool IsRespected(GameObject const& object) const override;
    std::uint32_t m_mask;
};

// A character whose character flags share a bit with the mask.
class IterationConditionCharacterFlag final : public IterationCondition {
public:
    explicit IterationConditionCharacterFlag(std::uint32_t mask) : m_mask(mask) {}
    bool IsRespected(GameObject const& object) const override;
    std::uint32_t m_mask;
};

class IterationConditionIsCharacter final : public IterationCondition {
public:
    bool IsRespected(GameObject const& object) const override;
};

class IterationConditionFaction final : public IterationCondition {
public:
    explicit IterationConditionFaction(int faction) : m_faction(faction) {}
    bool IsRespected(GameObject const& object) const override;
    int m_faction;
};

// Not a character, or a character not of the neutral faction (3).
class IterationConditionIsNotNeutral final : public IterationCondition {
public:
    bool IsRespected(GameObject const& object) const override;
};

// Not a character, or a character that is not human.
class IterationConditionNotIsHuman final : public IterationCondition {
public:
    bool IsRespected(GameObject const& object) const override;
};

// Instigated or owned by the object.
class IterationConditionOwner final : public IterationCondition {
public:
    explicit IterationConditionOwner(GameObject const* owner) : m_owner(owner) {}
    bool IsRespected(GameObject const& object) const override;
    GameObject const* m_owner;
};

// Up to eight sub-filters, tested in order; And stops at the first false (true when empty), Or
// at the first true (false when empty).
class IterationConditionComposite : public IterationCondition {
public:
    static constexpr int kMaxConditions = 8;
    // False (and nothing added) when eight are held already.
    bool Add(IterationCondition const* condition);

    IterationCondition const* m_conditions[kMaxConditions] = {};
    int m_count = 0;

protected:
    IterationConditionComposite() = default;
    ~IterationConditionComposite() = default;
};

class IterationConditionAnd final : public IterationConditionComposite {
public:
    bool IsRespected(GameObject const& object) const override;
};

class IterationConditionOr final : public IterationConditionComposite {
public:
    bool IsRespected(GameObject const& object) const override;
};
