# Sources a unity build compiles on their own: each defines a file-local name (an unnamed
# namespace's or a static one) that another source of its target defines too, so the two
# cannot share a translation unit. Paths are relative to the top of the tree. When a unity
# build reports a redefinition, rename the file-local helper or add the later source here;
# scripts/unity-collisions.py lists them for whole targets, whatever the batches. It cannot see
# a shared test header whose unqualified names turn ambiguous after another source's file-scope
# using-directive (in its check the header is read once, early): qualify such names fully.
# Clang also reports a class's unused private fields once all its members share a unit: those
# sources (AudexFilter.cpp) stay alone too. So does the framework's Main.cpp: it calls the
# program's NewApp, and only programs that use it may pull its object out of the library.
set(VN_UNITY_ALONE
  src/gameplay/Characters/CharacterConditions.cpp
  src/gameplay/Characters/CharacterCover.cpp
  src/gameplay/Characters/CharacterDamage.cpp
  src/gameplay/Characters/CharacterFacing.cpp
  src/gameplay/Characters/CharacterGrenades.cpp
  src/gameplay/Characters/CharacterMelee.cpp
  src/gameplay/Characters/CharacterSpawn.cpp
  src/gameplay/Characters/CharacterSync.cpp
  src/gameplay/Characters/CharacterTargeting.cpp
  src/gameplay/Characters/CharacterTurret.cpp
  src/gameplay/Characters/CharacterUpdate.cpp
  src/gameplay/Core/AngleFunctions.cpp
  src/gameplay/Data/MultiplayerMatchSettings.cpp
  src/gameplay/Data/StringMgr.cpp
  src/gameplay/Hud/Aim/HudCamera.cpp
  src/gameplay/Hud/HudFrame.cpp
  src/gameplay/Hud/HudInteraction.cpp
  src/gameplay/Hud/HudKillStreaks.cpp
  src/gameplay/Hud/HudMatchNews.cpp
  src/gameplay/Hud/HudMessages.cpp
  src/gameplay/Hud/HudPause.cpp
  src/gameplay/Hud/HudRewardMessages.cpp
  src/gameplay/Hud/HudScore.cpp
  src/gameplay/Hud/Overlays/MenuDialog.cpp
  src/gameplay/Hud/Overlays/MenuHUD.cpp
  src/gameplay/Hud/Overlays/MenuTrophy.cpp
  src/gameplay/Hud/Widgets/HudRadar.cpp
  src/gameplay/Level/CurtainManager.cpp
  src/gameplay/Level/RoomLook.cpp
  src/gameplay/Level/ScreenEffects.cpp
  src/gameplay/Level/WorldCheckPoint.cpp
  src/gameplay/Menus/FrontEndMenus.cpp
  src/gameplay/Multiplayer/Match/MatchGameplayEvents.cpp
  src/gameplay/Multiplayer/Match/WorldMatchWorld.cpp
  src/gameplay/Multiplayer/Match/WorldSynchronizerCombat.cpp
  src/gameplay/Multiplayer/Match/WorldSynchronizerScore.cpp
  src/gameplay/Multiplayer/Net/CWlanIPhone.cpp
  src/gameplay/Multiplayer/Online/QuorixManager.cpp
  src/gameplay/Natives/ArmoryNatives.cpp
  src/gameplay/Natives/ArmorySave.cpp
  src/gameplay/Natives/GameNativeServices.cpp
  src/gameplay/Natives/GameNativeServicesLevel.cpp
  src/gameplay/Natives/GameNativeServicesOnline.cpp
  src/gameplay/Natives/NativeMatchRows.cpp
  src/gameplay/Natives/NativeText.cpp
  src/gameplay/Natives/OptionNatives.cpp
  src/gameplay/Natives/PlayerInfoNatives.cpp
  src/gameplay/Natives/PresetNatives.cpp
  src/gameplay/Natives/RoomNatives.cpp
  src/gameplay/Natives/ScoreboardNatives.cpp
  src/gameplay/Natives/StoreNativesMP.cpp
  src/gameplay/Natives/StoreNativesSP.cpp
  src/gameplay/Profiles/MultiplayerProfileManager.cpp
  src/gameplay/Profiles/MultiplayerStatsManager.cpp
  src/gameplay/Profiles/UnlockConditionsMP.cpp
  src/gameplay/Scene/Engine/CustomColladaFactory.cpp
  src/gameplay/Scene/Engine/CustomFileSystem.cpp
  src/gameplay/Scene/Engine/CustomLumoraFactory.cpp
  src/gameplay/Scene/Manager/CustomSceneManager.cpp
  src/gameplay/Scene/Manager/CustomSceneManagerBatch.cpp
  src/gameplay/Scene/Manager/CustomSceneManagerDraw.cpp
  src/gameplay/Scene/Manager/CustomSceneManagerRooms.cpp
  src/gameplay/Scene/Manager/ManualBatchSceneNode.cpp
  src/gameplay/Scene/Objects/AnimatorTreeNode.cpp
  src/gameplay/Scene/Objects/AnimatorTreeSelector.cpp
  src/gameplay/Scene/Objects/SceneAnimationSet.cpp
  src/gameplay/Scene/Objects/SceneObject.cpp
  src/gameplay/Scene/Objects/SceneObjectAnimation.cpp
  src/gameplay/Scene/Objects/SceneObjectLOD.cpp
  src/gameplay/Scene/Objects/SceneObjectNodes.cpp
  src/gameplay/Scene/Objects/SceneObjectOverlay.cpp
  src/gameplay/Scene/Rooms/CustomOctTreeTriangleSelector.cpp
  src/gameplay/Scene/Rooms/RoomDescriptor.cpp
  src/gameplay/Scene/Rooms/SceneRoom.cpp
  src/gameplay/Scene/Rooms/SceneRoomDynamic.cpp
  src/gameplay/Sound/SoundManagerAudex.cpp
  src/gameplay/Vehicles/Turret.cpp
  src/gameplay/Vehicles/Vehicle.cpp
  src/gameplay/Vehicles/VehicleSoundOutput.cpp
  src/gameplay/Weapons/CharacterShot.cpp
  src/gameplay/Weapons/Grenade.cpp
  src/gameplay/Weapons/GrenadeRack.cpp
  src/gameplay/Weapons/PelletRoll.cpp
  src/gameplay/Weapons/Rocket.cpp
  src/gameplay/Weapons/Weapon.cpp
  src/gameplay/Weapons/WeaponRack.cpp
  src/gameplay/Weapons/WeaponShot.cpp
  src/gameplay/World/GameWorldScene.cpp
  src/gameplay/World/Gameplay.cpp
  src/gameplay/World/GameplayMatchStatistics.cpp
  src/gameplay/World/Level/LevelObjectRecords.cpp
  src/gameplay/World/Level/LevelResource.cpp
  src/gameplay/World/Level/WorldDescriptor.cpp
  src/gameplay/World/Objects/GameObject.cpp
  src/gameplay/World/Objects/GameObjectBombs.cpp
  src/gameplay/World/Objects/GameObjectManager.cpp
  src/gameplay/World/Objects/ObjectConditionSet.cpp
  src/gameplay/World/Objects/SyncStateGameObject.cpp
  src/gameplay/World/States/AnimScript.cpp
  src/gameplay/World/States/ScriptInstructionSet.cpp
  src/gameplay/World/World.cpp
  src/gameplay/World/WorldScene.cpp
  src/gameplay/World/Zones/AwarenessManager.cpp
  src/gameplay/World/Zones/CoverZone.cpp
  src/gameplay/World/Zones/PathFindingGrid.cpp
  src/gameplay/World/Zones/TriggerZone.cpp
  src/gameplay/World/Zones/WorldRays.cpp
  src/libs/audex/src/decoder/NativePlaylistsManager.cpp
  src/libs/audex/src/files/AudexSoundPackXML.cpp
  src/libs/audex/src/mixer/AudexFilter.cpp
  src/libs/lumora/src/collada/animation/SceneNodeTracks.cpp
  src/libs/lumora/src/collada/effect/EffectConstruction.cpp
  src/libs/lumora/src/collada/file/CColladaDatabaseScene.cpp
  src/libs/lumora/src/collada/mesh/CModularSkinnedMesh.cpp
  src/libs/lumora/src/collada/mesh/CMorphingMesh.cpp
  src/libs/lumora/src/collada/node/CCoronasSceneNode.cpp
  src/libs/lumora/src/gui/controls/CGUIListBox.cpp
  src/libs/lumora/src/gui/skin/GUIBuiltInFont.cpp
  src/libs/lumora/src/gui/windows/CGUIFileOpenDialog.cpp
  src/libs/lumora/src/gui/windows/CGUIMessageBox.cpp
  src/libs/lumora/src/io/CNumbersAttribute.cpp
  src/libs/lumora/src/io/CZipReader.cpp
  src/libs/lumora/src/scene/batch/SBatchMeshCompiler.cpp
  src/libs/lumora/src/scene/collision/CSceneCollisionManager.cpp
  src/libs/lumora/src/scene/special/CBillboardSceneNode.cpp
  src/libs/lumora/src/video/gles2/CGLSLShaderCode.cpp
  src/libs/lumora/src/video/gles2/COpenGLES2DriverPassState.cpp
  src/libs/lumora/src/video/image/CImageLoaderDDS.cpp
  src/libs/lumora/src/video/image/CImageLoaderPVR.cpp
  src/libs/lumora/src/video/image/CImageLoaderTGA.cpp
  src/libs/lumora/src/video/image/CImageWriterDDS.cpp
  src/libs/lumora/src/video/image/CImageWriterJPG.cpp
  src/libs/lumora/src/video/image/IImageLoader.cpp
  src/libs/lumora/src/video/material/CMaterialRendererManager.cpp
  src/libs/lumora/src/video/shader/IShaderManager.cpp
  src/libs/lumora/src/video/shader/ShaderParameterNames.cpp
  src/libs/lumora/src/video/texture/CTextureManager.cpp
  src/libs/lumora/src/video/texture/ITexture.cpp
  src/libs/online/src/service/VNQuorixUser.cpp
  src/libs/vecta/src/script/ASListener.cpp
  src/libs/vecta/src/script/ASStringMethods.cpp
  src/libs/vecta/src/script/ASValue.cpp
  src/libs/vnf/src/app/Main.cpp
  src/libs/vnf/src/thread/ThreadMgr.cpp
  src/platform/src/Events.cpp
  tests/audex/core/DataSourcesTest.cpp
  tests/audex/core/EndToEndTest.cpp
  tests/audex/core/EngineParamsTest.cpp
  tests/audex/core/FacadeTest.cpp
  tests/audex/core/FileStreamTest.cpp
  tests/audex/core/HandlesTest.cpp
  tests/audex/core/StreamsTest.cpp
  tests/audex/decoder/DecoderRawTest.cpp
  tests/audex/decoder/WavDecoderTest.cpp
  tests/audex/emitter/EmitterStateTest.cpp
  tests/audex/emitter/FeedTest.cpp
  tests/audex/emitter/NotificationTest.cpp
  tests/audex/emitter/PriorityBankTest.cpp
  tests/audex/files/FileSystemTest.cpp
  tests/audex/files/LoadingUtilsTest.cpp
  tests/audex/files/SoundPackTest.cpp
  tests/audex/files/ZipReaderTest.cpp
  tests/audex/mixer/MixTest.cpp
  tests/audex/mixer/VoiceTest.cpp
  tests/gameplay/app/ApplicationTest.cpp
  tests/gameplay/app/OnlineStartUpMesaTest.cpp
  tests/gameplay/arms/ArmsHooksTest.cpp
  tests/gameplay/arms/FPArmsTest.cpp
  tests/gameplay/characters/CharacterCoverTest.cpp
  tests/gameplay/characters/CharacterRemoteModelTest.cpp
  tests/gameplay/characters/CharacterSkillsTest.cpp
  tests/gameplay/characters/CharacterSyncTest.cpp
  tests/gameplay/effects/PostEffectsMesaTest.cpp
  tests/gameplay/effects/WaterManagerTest.cpp
  tests/gameplay/hud/HudActionButtonsTest.cpp
  tests/gameplay/hud/HudActionsMesaTest.cpp
  tests/gameplay/hud/HudActionsTest.cpp
  tests/gameplay/hud/HudBombBarsTest.cpp
  tests/gameplay/hud/HudChangeLayoutTest.cpp
  tests/gameplay/hud/HudCharacterJudgeTest.cpp
  tests/gameplay/hud/HudCharacterNewsTest.cpp
  tests/gameplay/hud/HudCustomModeMesaTest.cpp
  tests/gameplay/hud/HudDamageMesaTest.cpp
  tests/gameplay/hud/HudDamageTest.cpp
  tests/gameplay/hud/HudDeathScreenTest.cpp
  tests/gameplay/hud/HudDrawMesaTest.cpp
  tests/gameplay/hud/HudFireTest.cpp
  tests/gameplay/hud/HudFrameTest.cpp
  tests/gameplay/hud/HudGlyphsMesaTest.cpp
  tests/gameplay/hud/HudInteractionTest.cpp
  tests/gameplay/hud/HudKillStreakRestoreTest.cpp
  tests/gameplay/hud/HudLockOnTest.cpp
  tests/gameplay/hud/HudMatchIntroTest.cpp
  tests/gameplay/hud/HudMatchMarkersTest.cpp
  tests/gameplay/hud/HudMatchNewsTest.cpp
  tests/gameplay/hud/HudMatchScoreTest.cpp
  tests/gameplay/hud/HudMesaTest.cpp
  tests/gameplay/hud/HudMessageOverlayTest.cpp
  tests/gameplay/hud/HudMovementTest.cpp
  tests/gameplay/hud/HudNameTagsTest.cpp
  tests/gameplay/hud/HudObjectivesTest.cpp
  tests/gameplay/hud/HudOverlayScreensTest.cpp
  tests/gameplay/hud/HudPauseTest.cpp
  tests/gameplay/hud/HudPerkIconTest.cpp
  tests/gameplay/hud/HudPlayerFingersTest.cpp
  tests/gameplay/hud/HudQuickTimeEventsTest.cpp
  tests/gameplay/hud/HudRadarTest.cpp
  tests/gameplay/hud/HudRewardMessagesTest.cpp
  tests/gameplay/hud/HudScoreTest.cpp
  tests/gameplay/hud/HudScriptSwitchesMesaTest.cpp
  tests/gameplay/hud/HudScriptTest.cpp
  tests/gameplay/hud/HudShotTest.cpp
  tests/gameplay/hud/HudTargetingTest.cpp
  tests/gameplay/hud/HudTurretCameraTest.cpp
  tests/gameplay/hud/HudVectaTest.cpp
  tests/gameplay/hud/HudWeaponRackTest.cpp
  tests/gameplay/hud/TouchScreenTest.cpp
  tests/gameplay/multiplayer/match/GameplayMatchTest.cpp
  tests/gameplay/multiplayer/match/MatchCombatTest.cpp
  tests/gameplay/multiplayer/match/MatchModesLoopbackTest.cpp
  tests/gameplay/multiplayer/match/MatchTwoProcessTest.cpp
  tests/gameplay/multiplayer/match/WorldMatchWorldTest.cpp
  tests/gameplay/profiles/PlayerProfileLocalTest.cpp
  tests/gameplay/profiles/PlayerProfileOnlineTest.cpp
  tests/gameplay/profiles/PlayerStatsTest.cpp
  tests/gameplay/sample/SampleEndToEndMesaTest.cpp
  tests/gameplay/sample/SampleHudMesaTest.cpp
  tests/gameplay/sample/SampleLightsMesaTest.cpp
  tests/gameplay/sample/SampleMenusMesaTest.cpp
  tests/gameplay/sample/SampleMissionMesaTest.cpp
  tests/gameplay/sample/SampleMultiplayerMenusMesaTest.cpp
  tests/gameplay/sample/SampleSoldierWalkTest.cpp
  tests/gameplay/sample/SampleSoundTest.cpp
  tests/gameplay/scene/DynamicNodesTest.cpp
  tests/gameplay/scenegl/SceneObjectLODMesaTest.cpp
  tests/gameplay/scenegl/SceneObjectMesaTest.cpp
  tests/gameplay/vehicles/LevelObjectModelsTest.cpp
  tests/gameplay/vehicles/TurretTest.cpp
  tests/gameplay/vehicles/VehicleTest.cpp
  tests/gameplay/weapons/CharacterShotTest.cpp
  tests/gameplay/weapons/GiftDropTest.cpp
  tests/gameplay/weapons/ObjectRoomActivationTest.cpp
  tests/gameplay/world/GameObjectTest.cpp
  tests/gameplay/world/GameplayStoreTest.cpp
  tests/gameplay/world/MissionEndHudTest.cpp
  tests/gameplay/world/ObjectAttachmentTest.cpp
  tests/gameplay/world/ObjectModelSetupTest.cpp
  tests/gameplay/world/ObjectSoundsTest.cpp
  tests/gameplay/world/ScriptInstructionSetTest.cpp
  tests/gameplay/world/effects/AreaEffectTest.cpp
  tests/gameplay/world/effects/DropBombTest.cpp
  tests/gameplay/world/motion/RootMotionTest.cpp
  tests/gameplay/world/zones/SpawnPointMPTest.cpp
  tests/gameplay/world/zones/SpawnPointTest.cpp
  tests/lumora/collada/animation/EventsManagerTest.cpp
  tests/lumora/collada/animation/MaterialTracksTest.cpp
  tests/lumora/collada/animation/ParametricControllerTest.cpp
  tests/lumora/collada/animation/ParametricSetTest.cpp
  tests/lumora/collada/animation/TimelineControllerTest.cpp
  tests/lumora/collada/animation/TrackBlenderTest.cpp
  tests/lumora/collada/animation/TrackHandlersTest.cpp
  tests/lumora/collada/animation/TreeCookieTest.cpp
  tests/lumora/collada/effect/EffectConstructionTest.cpp
  tests/lumora/collada/file/DatabaseQueryTest.cpp
  tests/lumora/collada/file/ResFileCacheTest.cpp
  tests/lumora/collada/mesh/MeshBufferConstructionTest.cpp
  tests/lumora/collada/skin/SkinTechniqueTest.cpp
  tests/lumora/collada/skin/SkinningMesaTest.cpp
  tests/lumora/collada/skin/SkinningTest.cpp
  tests/lumora/core/SSharedStringTest.cpp
  tests/lumora/device/DeviceTest.cpp
  tests/lumora/gui/CheckBoxTest.cpp
  tests/lumora/io/LimitReadFileTest.cpp
  tests/lumora/io/MemoryReadFileTest.cpp
  tests/lumora/io/XMLWriterTests.cpp
  tests/lumora/io/ZipReaderTest.cpp
  tests/lumora/scene/collision/SceneCollisionManagerTest.cpp
  tests/lumora/scene/lod/LODSceneNodeTest.cpp
  tests/lumora/scene/lod/LODSelectorTest.cpp
  tests/lumora/scene/manager/CullingTest.cpp
  tests/lumora/scene/manager/SceneManagerFrameTest.cpp
  tests/lumora/scene/manager/ShadowReceiverTest.cpp
  tests/lumora/scene/node/MeshNodeTest.cpp
  tests/lumora/scene/node/SceneNodeTest.cpp
  tests/lumora/scene/node/TraversalTest.cpp
  tests/lumora/scene/special/BillboardNodeTest.cpp
  tests/lumora/scene/special/LightNodeTest.cpp
  tests/lumora/scene/special/ShadowVolumeNodeTest.cpp
  tests/lumora/scene/terrain/TerrainNodeTest.cpp
  tests/lumora/video/driver/LightTest.cpp
  tests/lumora/video/driver/NullDriverTest.cpp
  tests/lumora/video/driver/VertexStreamsTest.cpp
  tests/lumora/video/image/ImageLoaderTest.cpp
  tests/lumora/video/image/PixelFormatTableTest.cpp
  tests/lumora/video/image/PngTest.cpp
  tests/lumora/video/image/PvrTest.cpp
  tests/lumora/video/image/TgaTest.cpp
  tests/lumora/video/material/GenericBakerTest.cpp
  tests/lumora/video/material/MaterialOrderingTest.cpp
  tests/lumora/video/material/MaterialParametersTest.cpp
  tests/lumora/video/material/MaterialRendererConstructionTest.cpp
  tests/lumora/video/material/MaterialRendererTest.cpp
  tests/lumora/video/material/MaterialTest.cpp
  tests/lumora/video/material/MaterialVertexAttributeMapTest.cpp
  tests/lumora/video/material/RenderPassTest.cpp
  tests/lumora/video/material/TechniqueMapsTest.cpp
  tests/lumora/video/mesh/GeometryCreatorTest.cpp
  tests/lumora/video/mesh/MeshTest.cpp
  tests/lumora/video/shader/CodeShaderManagerTest.cpp
  tests/lumora/video/shader/NullShaderTest.cpp
  tests/lumora/video/shader/ShaderManagerTest.cpp
  tests/lumora/video/shader/ShaderParameterTypesTest.cpp
  tests/lumora/video/texture/LookupTableManagerTest.cpp
  tests/lumora/video/texture/TextureLoadingTest.cpp
  tests/lumora/video/texture/TextureManagerTest.cpp
  tools/gamedata/lib/src/HudLayoutFile.cpp
  tools/gamedata/lib/src/StateMachineFile.cpp
  tools/sampledata/lib/src/SampleMenus.cpp
  tools/sampledata/lib/src/SampleSoldier.cpp
  tools/sampledata/lib/src/SampleSounds.cpp
  tools/sounds/lib/src/SoundArchive.cpp
  tools/sounds/lib/src/WavFile.cpp
)

# Targets still compiled source by source, until the sources of theirs that collide are listed
# above (scripts/unity-collisions.py BUILD_DIR TARGET prints them).
set(VN_UNITY_OFF
  lumora_particles_tests
  lumora_particlesgl_tests
  lumora_scenegl_tests
  lumora_videogl_tests
  online_lobby_tests
  online_service_tests
  vecta_display_tests
  vecta_rendergl_tests
  vecta_script_tests
  vecta_swf_tests
  vecta_text_tests
  vnf_input_tests
)

# Marks the listed sources in every folder that builds a target, once all folders are read.
function(vn_unity_alone)
  if(NOT VN_UNITY_BUILD)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  list(TRANSFORM VN_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  set_source_files_properties(${files} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # A target of one source gains nothing from a batch, and GCC takes the source, once included
  # from a unity file, for a header (-Wsubobject-linkage on a test fixture in an unnamed namespace).
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(srcs ${target} SOURCES)
      list(FILTER srcs INCLUDE REGEX "\\.(cpp|c)$")
      list(LENGTH srcs count)
      if(count LESS 2)
        list(APPEND VN_UNITY_OFF ${target})
      endif()
    endforeach()
  endforeach()
  foreach(target ${VN_UNITY_OFF})
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()
