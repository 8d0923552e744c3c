// Weapon parts from their level records, and mounting a pooled part by object type.
#include "WeaponFixture.h"

using WeaponAttachmentTest = WeaponWorld;

TEST_F(WeaponAttachmentTest, PartsLoadTheirTenValues)
{
    WeaponAttachment::RegisterObjectMaker();
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeWeaponAttachment;
    r.head.name = "silencer";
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
    auto pooled = [&](int metatype) {
        WeaponAttachment* a = Part();
        a->m_metatype = metatype;
        a->m_status |= GameObject::POOLED;
        return a;
    };
    WeaponAttachment* scope = pooled(29);
    WeaponAttachment* other = pooled(77);
    w->m_attachmentOverride29 = 77;
    w->m_attachmentOverride40 = -1;
    EXPECT_TRUE(w->AddAttachment(29));
    EXPECT_EQ(w->GetAttachment(0), other);
    EXPECT_FALSE(w->AddAttachment(40));  // none pooled
    w->m_attachmentOverride29 = -1;
    EXPECT_TRUE(w->AddAttachment(29));
    EXPECT_EQ(w->GetAttachment(1), scope);
}
