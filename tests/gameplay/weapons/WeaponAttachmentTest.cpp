// Weapon parts from their level records, and mounting a pooled part by object type.
#include "WeaponFixture.h"

#include "vntools/WeaponAttachmentRecordFile.h"

using WeaponAttachmentTest = WeaponWorld;

TEST_F(WeaponAttachmentTest, PartsLoadTheirTenValues)
{
    // The manager builds a part through the maker registered for its type, so this comes before
    // the load. The registration is static and would outlast the test, hence the null maker set
    // afterwards.
    WeaponAttachment::RegisterObjectMaker();
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeWeaponAttachment;
    r.head.name = "silencer";
    // Slot 7 arrives as the damage percent, kept as the whole number 130, and slot 10 as the
    // silencer sound. The slots not set here keep the record's own defaults.
    r.ints[7] = 130;
    r.ints[10] = 0;
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(r)});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    ASSERT_TRUE(manager.LoadFrom(in, "parts"));
    GameObjectManager::RegisterObjectMaker(GameObject::kTypeWeaponAttachment, nullptr);
    auto* a = dynamic_cast<WeaponAttachment*>(manager.Head());
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->m_accuracyBonus, 0.01f);
    EXPECT_TRUE(a->m_flashHider);
    EXPECT_TRUE(a->m_infra);
    EXPECT_FLOAT_EQ(a->m_ironSightFov, 0.04f);
    EXPECT_FLOAT_EQ(a->m_ironSightRecoil, 0.05f);
    EXPECT_TRUE(a->m_sightAnimVariant);
    EXPECT_EQ(a->m_damagePercent, 130);
    EXPECT_FLOAT_EQ(a->m_magazineFactor, 0.08f);
    EXPECT_FLOAT_EQ(a->m_recoil, 0.09f);
    EXPECT_EQ(a->m_silencerSound, 0);
}

TEST_F(WeaponAttachmentTest, MountingByTypeTakesAPooledPartAndHonoursTheOverrides)
{
    Weapon* w = Rifle(Player());
    // Mounting by number looks for a pooled part of that type, so the helper sets both the type
    // and the mark.
    auto pooled = [&](int metatype) {
        WeaponAttachment* a = Part();
        a->m_metatype = metatype;
        a->m_status |= GameObject::POOLED;
        return a;
    };
    WeaponAttachment* scope = pooled(29);
    WeaponAttachment* other = pooled(77);
    // An override replaces the type asked for: a request for 29 takes the part of type 77 and
    // leaves the scope in the pool. With -1 there is no override, and the later request for 29
    // finds the scope.
    w->m_attachmentOverride29 = 77;
    w->m_attachmentOverride40 = -1;
    EXPECT_TRUE(w->AddAttachment(29));
    EXPECT_EQ(w->GetAttachment(0), other);
    EXPECT_FALSE(w->AddAttachment(40));  // none pooled
    w->m_attachmentOverride29 = -1;
    EXPECT_TRUE(w->AddAttachment(29));
    // The first part still holds slot 0, so the scope goes to slot 1.
    EXPECT_EQ(w->GetAttachment(1), scope);
}

namespace {

// The part a written record makes, loaded as the level's object loader loads it.
WeaponAttachment* LoadWritten(GameObjectManager& manager, gd::WeaponAttachmentValues const& values)
{
    WeaponAttachment::RegisterObjectMaker();
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(gd::WeaponAttachmentRecord("part", values))});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    bool const loaded = manager.LoadFrom(in, "parts");
    // Done before the result is looked at, so the maker is withdrawn after a failed load too.
    GameObjectManager::RegisterObjectMaker(GameObject::kTypeWeaponAttachment, nullptr);
    // Appended: the list's last part.
    WeaponAttachment* last = nullptr;
    // The manager may already hold characters, weapons and earlier parts, so the walk goes through
    // the whole list and keeps the latest part. After a failed load it starts at null and the
    // result is null.
    for (GameObject* o = loaded ? manager.Head() : nullptr; o; o = o->m_next)
        if (auto* a = dynamic_cast<WeaponAttachment*>(o))
            last = a;
    return last;
}

} // namespace

TEST_F(WeaponAttachmentTest, AWrittenPartsNamedValuesReachTheirMembers)
{
    // Percents become fractions on the way, 80 to 0.8 and 150 to 1.5, while the damage percent
    // stays the whole number 120.
    gd::WeaponAttachmentValues v;
    v.accuracyBonusPercent = 80;
    v.flashHider = true;
    v.infra = true;
    v.ironSightFovPercent = 60;
    v.ironSightRecoilPercent = 40;
    v.sightAnimVariant = true;
    v.damagePercent = 120;
    v.magazinePercent = 150;
    v.recoilPercent = 70;
    v.silencerSound = 3;
    WeaponAttachment* a = LoadWritten(manager, v);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_type, GameObject::kTypeWeaponAttachment);
    EXPECT_FLOAT_EQ(a->m_accuracyBonus, 0.8f);
    EXPECT_TRUE(a->m_flashHider);
    EXPECT_TRUE(a->m_infra);
    EXPECT_FLOAT_EQ(a->m_ironSightFov, 0.6f);
    EXPECT_FLOAT_EQ(a->m_ironSightRecoil, 0.4f);
    EXPECT_TRUE(a->m_sightAnimVariant);
    EXPECT_EQ(a->m_damagePercent, 120);
    EXPECT_FLOAT_EQ(a->m_magazineFactor, 1.5f);
    EXPECT_FLOAT_EQ(a->m_recoil, 0.7f);
    EXPECT_EQ(a->m_silencerSound, 3);
}

// A part written with its values left as they stand leaves the rifle's figures as they were;
// one with only a magazine percent changes the magazine alone.
TEST_F(WeaponAttachmentTest, AWrittenPartChangesOnlyTheFiguresItsValuesName)
{
    struct Case {
        char const* what;
        std::int32_t magazinePercent;
        int magazine;
    };
    for (Case const& c : {Case{"left as it stands", -1, 30}, Case{"a drum magazine", 150, 45}}) {
        Weapon* w = Rifle(Player());
        ASSERT_NE(w, nullptr);
        // Read before the part is mounted, so the later checks compare the same rifle with itself.
        float const accuracy = w->GetAccuracyBonus(), recoil = w->GetRecoilAtt();
        int const damage = w->GetMCDamage();
        bool const silenced = w->HasSilencer(false);
        gd::WeaponAttachmentValues v;
        v.magazinePercent = c.magazinePercent;
        WeaponAttachment* a = LoadWritten(manager, v);
        ASSERT_NE(a, nullptr) << c.what;
        ASSERT_TRUE(w->AddAttachment(a)) << c.what;
        EXPECT_EQ(w->GetMaxAmmo(), c.magazine) << c.what;
        EXPECT_FLOAT_EQ(w->GetAccuracyBonus(), accuracy) << c.what;
        EXPECT_FLOAT_EQ(w->GetRecoilAtt(), recoil) << c.what;
        EXPECT_EQ(w->GetMCDamage(), damage) << c.what;
        EXPECT_EQ(w->HasSilencer(false), silenced) << c.what;
        EXPECT_FALSE(w->HasFlashHider(false)) << c.what;
        EXPECT_FALSE(w->HasInfra()) << c.what;
        w->RemoveAttachment(a);
        // The factor applies only while the part is mounted: 30 rounds become 45 at 150 percent
        // and go back to 30 on removal, so the weapon's own magazine size must stay untouched.
        EXPECT_EQ(w->GetMaxAmmo(), 30) << c.what;
    }
}
