/*
 * Feeds the level's enemy spawn budget with the active camera before each update, and at a
 * checkpoint restart ends the player's action before the budget starts over.
 */
#include "Characters/LevelCharacterManagers.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

LevelCharacterManagers::LevelCharacterManagers(World& world, bool multiplayer)
    : m_world(world), m_characters(&world, multiplayer)
{
}

void LevelCharacterManagers::Update(int dt)
{
    // The budget removes enemies the player cannot see: it needs this frame's camera.
    if (CustomSceneManager* scene = m_world.m_roomScene)
        if (lumora::scene::ICameraSceneNode* camera = scene->getActiveCamera().get())
            m_characters.SetCamera(camera->getAbsolutePosition(), camera->getTarget());
    // The budget still updates when there is no scene or active camera, only without a new view
    // for this frame.
    m_characters.Update(dt);
}

void LevelCharacterManagers::OnRestartCheckpoint()
{
    if (Character* player = Character::Cast(m_world.m_player))
        player->EndAction();
    m_characters.OnRestartCheckpoint();
}

// The caller owns the result, which keeps a reference to world and so must not outlive it.
std::unique_ptr<LevelManagers> LevelCharacterManagers::Make(World& world, bool multiplayer)
{
    return std::make_unique<LevelCharacterManagers>(world, multiplayer);
}
