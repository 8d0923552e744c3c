#pragma once
// A box in the level with cover spots along its front line: AI characters reserve spots (the
// farthest occupant may be pushed out by force), and the player takes the zone just by standing
// inside it when the zone's side mask lets his team. Plain cover zones are widened to whole
// 100-unit tiles. A trigger-switched zone starts off: trigger 1 switches it on, trigger 0 off.
#include "World/Objects/GameObject.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

class CoverZone;
class InteractionZone;

// What cover and interaction zones need of characters; the character class implements it.
class CoverZoneUser {
public:
    virtual ~CoverZoneUser() = default;
    virtual CoverZone* GetCoverZone() const = 0;
    virtual void SetCoverZone(CoverZone* zone) = 0;
    // A zone the user must make for first (a spawn point's pick); it holds no spot yet.
    virtual void SetForcedCover(CoverZone* zone) { (void)zone; }
    virtual bool IsInCoverSpot() const = 0;
    virtual void SetIsInCoverSpot(bool on) = 0;
    // Set when the player has just taken a zone; the zone clears it the next frame.
    virtual bool HasJustEnteredCover() const = 0;
    virtual void SetJustEnteredCover(bool on) = 0;
    // The side a zone's mask is tested against: 1 or 2 (0: none).
    virtual int GetCoverSide() const = 0;
    virtual InteractionZone* GetUsedInteractionZone() const = 0;
    virtual void SetUsedInteractionZone(InteractionZone* zone) = 0;
    virtual bool IsInInteractionState() const = 0;
    virtual void SetWPReached() = 0;
};

class CoverZone : public GameObject {
public:
    static constexpr float kLowCoverHeight = 100.0f;
    static constexpr int kSpotLength = 125;

    CoverZone(int type, GameObject* owner, World* world);
    ~CoverZone() override;

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Update(int dt) override;
    void OnObjectDeleted(GameObject* object) override;

    bool TestInZone(GameObject* object) const;
    bool IsPointInside(vec3 const& p) const;
    bool HasRoom(GameObject* character) const;
    bool TakeCoverSpot(GameObject* character, bool force);
    void FreeCoverSpot(GameObject* character);
    vec3 GetBestCoverPosition() const;
    vec3 GetBestCoverPosition(GameObject* character) const;
    void ComputeFarthestChar();

    int GetSpotCount() const { return static_cast<int>(m_spots.size()); }
    int GetUsedSpots() const { return m_usedSpots; }
    GameObject* GetSpot(int i) const { return m_spots[static_cast<std::size_t>(i)]; }
    GameObject* GetFarthestOccupant() const { return m_farthest; }
    box3 const& GetZoneBox() const { return m_zoneBox; }
    bool IsLowCover() const { return m_lowCover; }
    bool IsEnabled() const { return !m_triggerControlled || m_enabledByTrigger; }
    // 0 a plain wall, 1 a pillar, 2 and 3 one spot at the zone's right or left side.
    int GetCoverKind() const { return m_coverKind; }
    // The sides that may use the zone (3: both).
    int GetSideMask() const { return m_sideMask; }

protected:
    static CoverZoneUser* User(GameObject* object) { return dynamic_cast<CoverZoneUser*>(object); }
    static int FloorIndex(GameObject const* object);
    float HorizontalDistanceSQ(GameObject const* object) const;

    int m_sideMask = 0;
    bool m_triggerControlled = false;
    bool m_enabledByTrigger = false;
    int m_coverKind = 0;
    bool m_playerOnly = false;
    bool m_playerExcluded = false;
    bool m_lowCover = false;
    // A zone of a few spots (nearly all of them) holds them itself; a longer wall's are on the
    // heap. m_spots views whichever holds them.
    static constexpr std::size_t kHeldSpots = 4;
    std::array<GameObject*, kHeldSpots> m_heldSpots{};
    std::unique_ptr<GameObject*[]> m_moreSpots;
    std::span<GameObject*> m_spots;
    int m_usedSpots = 0;
    GameObject* m_farthest = nullptr;
    box3 m_zoneBox;
    vec3 m_coverStart;
    vec3 m_coverEnd;
};
