# Written by scripts/unity-collisions.py.
# Each line is a set of sources that define one file-local name (the comment names
# the target and the name): no two of them share a unity batch.
set(VN_UNITY_APART
  "src/libs/audex/src/decoder/AudexNativeSubDecoder.cpp src/libs/audex/src/decoder/NativePlaylistsManager.cpp"  # audex: int32_t audex::{anonymous}::CountDown(int32_t)
  "src/gameplay/Hud/Overlays/MenuDialog.cpp src/gameplay/Hud/Overlays/MenuHUD.cpp"  # gameplay: const char* {anonymous}::Text(int)
  "src/gameplay/World/Objects/ObjectConditionSet.cpp src/gameplay/World/States/ScriptInstructionSet.cpp"  # gameplay: const {anonymous}::Row {anonymous}::kRows []
  "src/gameplay/World/Objects/ObjectConditionSet.cpp src/gameplay/World/States/ScriptInstructionSet.cpp"  # gameplay: constexpr const int {anonymous}::kClaimedObjectMetatype
  "src/gameplay/Vehicles/Vehicle.cpp src/gameplay/Weapons/Weapon.cpp"  # gameplay: float {anonymous}::Percent(int32_t)
  "src/gameplay/World/Zones/CoverZone.cpp src/gameplay/AI/PathFindingGrid.cpp"  # gameplay: int {anonymous}::Trunc(float)
  "src/gameplay/Scene/Objects/SceneObjectLOD.cpp src/gameplay/Scene/Objects/SceneObjectNodes.cpp src/gameplay/Scene/Objects/SceneObjectOverlay.cpp"  # gameplay: lumora::scene::IMesh* {anonymous}::MeshOf(lumora::scene::ISceneNode*)
  "src/gameplay/Hud/HudMessages.cpp src/gameplay/Hud/HudRewardMessages.cpp src/gameplay/Hud/HudScore.cpp src/gameplay/Natives/PlayerInfoNatives.cpp src/gameplay/Natives/PresetNatives.cpp src/gameplay/Natives/StoreNativesMP.cpp"  # gameplay: std::string {anonymous}::Text(int)
  "src/gameplay/World/Objects/ObjectConditionSet.cpp src/gameplay/World/States/ScriptInstructionSet.cpp"  # gameplay: using Row = struct ScriptInstructionSet::Row
  "src/gameplay/World/Objects/ObjectConditionSet.cpp src/gameplay/World/States/ScriptInstructionSet.cpp"  # gameplay: {anonymous}::G* {anonymous}::Player(G&)
  "tests/gameplay/app/ApplicationMesaTest.cpp tests/gameplay/app/OnlineStartUpMesaTest.cpp"  # gameplay_app_tests: void {anonymous}::NoSleep(unsigned int)
  "tests/gameplay/effects/LightingTest.cpp tests/gameplay/effects/PostEffectsMesaTest.cpp tests/gameplay/effects/WaterManagerTest.cpp"  # gameplay_effects_tests: boost::intrusive_ptr<lumora::video::IVideoDriver> {anonymous}::MakeGL(lumora::IDevice*)
  "tests/gameplay/hud/HudGlyphsMesaTest.cpp tests/gameplay/hud/HudMatchMarkersTest.cpp tests/gameplay/hud/HudNameTagsTest.cpp"  # gameplay_hud_tests: constexpr const int {anonymous}::kHudMovie
  "tests/gameplay/hud/HudOverlayScreensTest.cpp tests/gameplay/hud/HudPauseTest.cpp"  # gameplay_hud_tests: constexpr const int {anonymous}::kInGameMovie
  "tests/gameplay/hud/HudDeathScreenTest.cpp tests/gameplay/hud/HudMatchIntroTest.cpp tests/gameplay/hud/HudMatchMarkersTest.cpp tests/gameplay/hud/HudMatchNewsTest.cpp tests/gameplay/hud/HudMessageOverlayTest.cpp tests/gameplay/hud/HudRewardMessagesTest.cpp tests/gameplay/hud/HudScoreTest.cpp tests/gameplay/hud/HudBombBarsTest.cpp"  # gameplay_hud_tests: constexpr const int {anonymous}::kMatchMovie
  "tests/gameplay/hud/HudActionsMesaTest.cpp tests/gameplay/hud/HudCustomModeMesaTest.cpp tests/gameplay/hud/HudDamageMesaTest.cpp tests/gameplay/hud/HudDrawMesaTest.cpp tests/gameplay/hud/HudInteractionTest.cpp tests/gameplay/hud/HudLockOnTest.cpp tests/gameplay/hud/HudScriptSwitchesMesaTest.cpp tests/gameplay/hud/HudWeaponRackTest.cpp tests/gameplay/hud/HudMesaTest.cpp tests/gameplay/hud/HudPerkIconTest.cpp tests/gameplay/hud/HudQuickTimeEventsTest.cpp"  # gameplay_hud_tests: constexpr const vectatest::Rgb {anonymous}::kBlack
  "tests/gameplay/hud/HudActionsMesaTest.cpp tests/gameplay/hud/HudCustomModeMesaTest.cpp tests/gameplay/hud/HudDamageMesaTest.cpp tests/gameplay/hud/HudDrawMesaTest.cpp tests/gameplay/hud/HudInteractionTest.cpp tests/gameplay/hud/HudScriptSwitchesMesaTest.cpp tests/gameplay/hud/HudWeaponRackTest.cpp tests/gameplay/hud/HudPerkIconTest.cpp tests/gameplay/hud/HudQuickTimeEventsTest.cpp"  # gameplay_hud_tests: constexpr const vectatest::Rgb {anonymous}::kGreen
  "tests/gameplay/hud/HudActionsMesaTest.cpp tests/gameplay/hud/HudCustomModeMesaTest.cpp tests/gameplay/hud/HudDamageMesaTest.cpp tests/gameplay/hud/HudDrawMesaTest.cpp tests/gameplay/hud/HudInteractionTest.cpp tests/gameplay/hud/HudScriptSwitchesMesaTest.cpp tests/gameplay/hud/HudWeaponRackTest.cpp tests/gameplay/hud/HudMesaTest.cpp tests/gameplay/hud/HudPerkIconTest.cpp tests/gameplay/hud/HudQuickTimeEventsTest.cpp"  # gameplay_hud_tests: constexpr const vectatest::Rgb {anonymous}::kRed
  "tests/gameplay/hud/HudMessageOverlayTest.cpp tests/gameplay/hud/HudRewardMessagesTest.cpp"  # gameplay_hud_tests: void {anonymous}::Store(swfwriter::As2Assembler&, const std::vector<std::pair<std::__cxx11::basic_string<char>, std::__cxx11::basic_string<char> > >&)
  "tests/gameplay/hud/HudActionsMesaTest.cpp tests/gameplay/hud/HudCustomModeMesaTest.cpp tests/gameplay/hud/HudDamageMesaTest.cpp"  # gameplay_hud_tests: {anonymous}::Characters
  "tests/gameplay/hud/HudDrawMesaTest.cpp tests/gameplay/hud/HudLockOnTest.cpp tests/gameplay/hud/HudPerkIconTest.cpp tests/gameplay/hud/HudQuickTimeEventsTest.cpp"  # gameplay_hud_tests: {anonymous}::Level
  "tests/gameplay/hud/HudDeathScreenTest.cpp tests/gameplay/hud/HudMatchMarkersTest.cpp"  # gameplay_hud_tests: {anonymous}::MatchHud
  "tests/gameplay/hud/HudAutoAimTest.cpp tests/gameplay/hud/HudRadarTest.cpp tests/gameplay/hud/HudShotTest.cpp"  # gameplay_hud_tests: GameObject* {anonymous}::Obj(int)
  "tests/gameplay/multiplayer/match/GameplayMatchTest.cpp tests/gameplay/multiplayer/match/MatchGameplayEventsTest.cpp tests/gameplay/multiplayer/match/MatchMessagesTest.cpp tests/gameplay/multiplayer/match/MatchBlastKillsTest.cpp tests/gameplay/multiplayer/match/MatchFlagCarryTest.cpp tests/gameplay/multiplayer/match/MatchSabotageTest.cpp"  # gameplay_multiplayer_tests: vntools::gamedata::LevelOptions {anonymous}::MatchLevel()
  "tests/gameplay/profiles/PlayerProfileBaseTest.cpp tests/gameplay/profiles/PlayerStatsTest.cpp"  # gameplay_profiles_tests: int {anonymous}::g_now
  "tests/gameplay/profiles/PlayerProfileLocalTest.cpp tests/gameplay/profiles/PlayerProfileOnlineTest.cpp"  # gameplay_profiles_tests: uint32_t {anonymous}::FixedClock()
  "tests/gameplay/sample/SampleCoverMesaTest.cpp tests/gameplay/sample/SamplePostSentryMesaTest.cpp tests/gameplay/sample/SampleSpawnMesaTest.cpp"  # gameplay_sample_tests: constexpr const int {anonymous}::kFightMs
  "tests/gameplay/sample/SampleAimMesaTest.cpp tests/gameplay/sample/SampleMissionMesaTest.cpp"  # gameplay_sample_tests: bool {anonymous}::Near(sampletest::Pixel, vntools::sample::Colour)
  "tests/gameplay/sample/SampleAimMesaTest.cpp tests/gameplay/sample/SampleHudMesaTest.cpp"  # gameplay_sample_tests: bool {anonymous}::Near(sampletest::Pixel, vntools::sample::HudColour)
  "tests/gameplay/sample/SampleHudMesaTest.cpp tests/gameplay/sample/SampleMissionMesaTest.cpp"  # gameplay_sample_tests: constexpr const int {anonymous}::kHeight
  "tests/gameplay/sample/SampleHudMesaTest.cpp tests/gameplay/sample/SampleMissionMesaTest.cpp"  # gameplay_sample_tests: constexpr const int {anonymous}::kWidth
  "tests/gameplay/sample/SampleEndToEndMesaTest.cpp tests/gameplay/sample/SampleSoundTest.cpp"  # gameplay_sample_tests: constexpr const std::size_t {anonymous}::kWindow
  "tests/gameplay/sample/SampleEndToEndMesaTest.cpp tests/gameplay/sample/SampleSoundTest.cpp"  # gameplay_sample_tests: constexpr const unsigned int {anonymous}::kGenerousMs
  "tests/gameplay/sample/SampleEndToEndMesaTest.cpp tests/gameplay/sample/SampleMenusMesaTest.cpp"  # gameplay_sample_tests: int {anonymous}::LabelPixels(int, int, int, int)
  "tests/gameplay/sample/SampleMatchTwoProcessTest.cpp tests/gameplay/sample/SampleMultiplayerMenusMesaTest.cpp"  # gameplay_sample_tests: std::string {anonymous}::SelfPath()
  "tests/gameplay/sample/SampleHudMesaTest.cpp tests/gameplay/sample/SampleMissionMesaTest.cpp"  # gameplay_sample_tests: std::string {anonymous}::Text(sampletest::Pixel)
  "tests/gameplay/sample/SampleMenusMesaTest.cpp tests/gameplay/sample/SampleMultiplayerMenusMesaTest.cpp"  # gameplay_sample_tests: std::string {anonymous}::TopScreen()
  "tests/gameplay/sample/SampleEndToEndMesaTest.cpp tests/gameplay/sample/SampleMenusMesaTest.cpp tests/gameplay/sample/SampleMultiplayerMenusMesaTest.cpp"  # gameplay_sample_tests: {anonymous}::Seen
  "tests/gameplay/scenegl/ColladaFactoryMesaTest.cpp tests/gameplay/scenegl/SceneObjectMesaTest.cpp"  # gameplay_scenegl_tests: boost::intrusive_ptr<lumora::video::IVideoDriver> {anonymous}::MakeGL(lumora::IDevice*)
  "tests/gameplay/world/GameObjectListTest.cpp tests/gameplay/world/GameObjectTest.cpp"  # gameplay_world_tests: {anonymous}::Objects
  "tests/gameplay/world/ScriptInstructionSetTest.cpp tests/gameplay/world/effects/AreaEffectTest.cpp"  # gameplay_world_tests: {anonymous}::Victim
  "src/libs/lumora/src/gui/controls/CGUIEditBox.cpp src/libs/lumora/src/gui/controls/CGUIListBox.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::KEY_DOWN
  "src/libs/lumora/src/gui/controls/CGUIEditBox.cpp src/libs/lumora/src/gui/controls/CGUIListBox.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::KEY_END
  "src/libs/lumora/src/gui/controls/CGUIEditBox.cpp src/libs/lumora/src/gui/controls/CGUIListBox.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::KEY_ENTER
  "src/libs/lumora/src/gui/controls/CGUIEditBox.cpp src/libs/lumora/src/gui/controls/CGUIListBox.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::KEY_HOME
  "src/libs/lumora/src/gui/controls/CGUIEditBox.cpp src/libs/lumora/src/gui/controls/CGUIListBox.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::KEY_UP
  "src/libs/lumora/src/gui/windows/CGUIColorSelectDialog.cpp src/libs/lumora/src/gui/windows/CGUIFileOpenDialog.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::kHeight
  "src/libs/lumora/src/gui/windows/CGUIColorSelectDialog.cpp src/libs/lumora/src/gui/windows/CGUIFileOpenDialog.cpp"  # lumora: constexpr const int lumora::gui::{anonymous}::kWidth
  "src/libs/lumora/src/video/image/CImageLoaderBMP.cpp src/libs/lumora/src/video/image/CImageLoaderTGA.cpp"  # lumora: constexpr const long int lumora::video::{anonymous}::HeaderSize
  "src/libs/lumora/src/scene/batch/CBatchMesh.cpp src/libs/lumora/src/scene/batch/SBatchMeshCompiler.cpp"  # lumora: constexpr const uint32_t lumora::scene::{anonymous}::MaxBatchVertices
  "src/libs/lumora/src/video/image/CImageLoaderBMP.cpp src/libs/lumora/src/video/image/CImageLoaderPVR.cpp"  # lumora: constexpr const uint32_t lumora::video::{anonymous}::HeaderSize
  "src/libs/lumora/src/video/image/CImageLoaderDDS.cpp src/libs/lumora/src/video/image/CImageLoaderPVR.cpp src/libs/lumora/src/video/image/CImageLoaderTGA.cpp"  # lumora: lumora::video::{anonymous}::CDataInfo
  "src/libs/lumora/src/video/image/CImageLoaderJPG.cpp src/libs/lumora/src/video/image/CImageWriterJPG.cpp"  # lumora: lumora::video::{anonymous}::SErrorManager
  "tests/lumora/collada/animation/TrackChoiceTest.cpp tests/lumora/collada/animation/TreeCookieTest.cpp"  # lumora_collada_tests: animtest::{anonymous}::BindCase
  "tests/lumora/collada/animation/PlayerTest.cpp tests/lumora/collada/animation/TrackHandlersTest.cpp"  # lumora_collada_tests: const animtest::KeyTrack animtest::{anonymous}::kLift
  "tests/lumora/collada/animation/PlayerTest.cpp tests/lumora/collada/animation/TrackHandlersTest.cpp"  # lumora_collada_tests: const animtest::KeyTrack animtest::{anonymous}::kMove
  "tests/lumora/collada/animation/BlenderSamplerTest.cpp tests/lumora/collada/animation/ParametricControllerTest.cpp tests/lumora/collada/animation/ParametricSetTest.cpp"  # lumora_collada_tests: constexpr const float {anonymous}::Eps
  "tests/lumora/collada/animation/BlenderTest.cpp tests/lumora/collada/animation/TrackBlenderTest.cpp"  # lumora_collada_tests: constexpr const int animtest::{anonymous}::kTracks
  "tests/lumora/collada/animation/AnimatorBaseTest.cpp tests/lumora/collada/animation/TimelineControllerTest.cpp"  # lumora_collada_tests: {anonymous}::StepCase
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: constexpr const int {anonymous}::kCancel
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: constexpr const int {anonymous}::kConfirm
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: constexpr const int {anonymous}::kSpace
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: {anonymous}::Action
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: {anonymous}::Case
  "tests/lumora/gui/ButtonTest.cpp tests/lumora/gui/CheckBoxTest.cpp"  # lumora_gui_tests: {anonymous}::Step
  "tests/lumora/io/PakReaderTest.cpp tests/lumora/io/ZipReaderTest.cpp"  # lumora_io_tests: std::string {anonymous}::Archive(const std::vector<vntools::ArchiveMember>&)
  "tests/lumora/io/DiskFileTest.cpp tests/lumora/io/LimitReadFileTest.cpp tests/lumora/io/MemoryReadFileTest.cpp"  # lumora_io_tests: void {anonymous}::Record(int, int, lumora::io::IReadFile*, void*)
  "tests/lumora/io/DiskFileTest.cpp tests/lumora/io/LimitReadFileTest.cpp tests/lumora/io/MemoryReadFileTest.cpp"  # lumora_io_tests: {anonymous}::AsyncResult
  "tests/lumora/io/LimitReadFileTest.cpp tests/lumora/io/XMLWriterTests.cpp"  # lumora_io_tests: {anonymous}::Fixture
  "tests/lumora/particlesgl/DatabaseParticlesMesaTest.cpp tests/lumora/particlesgl/ParticlesMesaTest.cpp"  # lumora_particlesgl_tests: const char* const {anonymous}::kFragment
  "tests/lumora/particlesgl/DatabaseParticlesMesaTest.cpp tests/lumora/particlesgl/ParticlesMesaTest.cpp"  # lumora_particlesgl_tests: const char* const {anonymous}::kVertex
  "tests/lumora/scene/camera/CameraTest.cpp tests/lumora/scene/collision/SceneCollisionManagerTest.cpp"  # lumora_scene_tests: const {anonymous}::ProjectionCase {anonymous}::ProjectionCases []
  "tests/lumora/scene/animator/IKAnimatorTest.cpp tests/lumora/scene/special/LightNodeTest.cpp"  # lumora_scene_tests: const {anonymous}::ReachCase {anonymous}::ReachCases []
  "tests/lumora/scene/special/BillboardNodeTest.cpp tests/lumora/scene/special/ShadowVolumeNodeTest.cpp"  # lumora_scene_tests: using S = class lumora::scene::IShadowVolumeSceneNode
  "tests/lumora/scene/camera/CameraTest.cpp tests/lumora/scene/collision/SceneCollisionManagerTest.cpp tests/lumora/scene/node/SceneNodeTest.cpp"  # lumora_scene_tests: void {anonymous}::expectNear(const lumora::core::vector3df&, const lumora::core::vector3df&, float)
  "tests/lumora/scene/collision/SceneCollisionManagerTest.cpp tests/lumora/scene/lod/LODSceneNodeTest.cpp"  # lumora_scene_tests: {anonymous}::CountingSelector
  "tests/lumora/scene/camera/CameraTest.cpp tests/lumora/scene/collision/SceneCollisionManagerTest.cpp tests/lumora/scene/lod/LODSelectorTest.cpp"  # lumora_scene_tests: {anonymous}::ProjectionCase
  "tests/lumora/scene/animator/IKAnimatorTest.cpp tests/lumora/scene/special/LightNodeTest.cpp"  # lumora_scene_tests: {anonymous}::ReachCase
  "tests/lumora/scene/camera/CameraTest.cpp tests/lumora/scene/collision/SceneCollisionManagerTest.cpp"  # lumora_scene_tests: {anonymous}::SizedTarget
  "tests/lumora/scenegl/AnimatedSceneMesaTest.cpp tests/lumora/scenegl/BatchMesaTest.cpp tests/lumora/scenegl/CoronasMesaTest.cpp tests/lumora/scenegl/SceneMesaTest.cpp"  # lumora_scenegl_tests: const char* const {anonymous}::kFragment
  "tests/lumora/scenegl/AnimatedSceneMesaTest.cpp tests/lumora/scenegl/BatchMesaTest.cpp tests/lumora/scenegl/CoronasMesaTest.cpp tests/lumora/scenegl/SceneMesaTest.cpp"  # lumora_scenegl_tests: const char* const {anonymous}::kVertex
  "tests/lumora/scenegl/BatchMesaTest.cpp tests/lumora/scenegl/DrawnNodesMesaTest.cpp"  # lumora_scenegl_tests: constexpr const int {anonymous}::H
  "tests/lumora/scenegl/BatchMesaTest.cpp tests/lumora/scenegl/DrawnNodesMesaTest.cpp"  # lumora_scenegl_tests: constexpr const int {anonymous}::W
  "tests/lumora/scenegl/AnimatedSceneMesaTest.cpp tests/lumora/scenegl/CoronasMesaTest.cpp"  # lumora_scenegl_tests: std::array<int, 3> {anonymous}::ReadPixel(int, int)
  "tests/lumora/scenegl/DatabaseSceneMesaTest.cpp tests/lumora/scenegl/DrawnNodesMesaTest.cpp tests/lumora/scenegl/LodMorphMesaTest.cpp tests/lumora/scenegl/SceneMesaTest.cpp"  # lumora_scenegl_tests: testing::AssertionResult {anonymous}::PixelIs(int, int, Pixel, int)
  "tests/lumora/scenegl/DatabaseSceneMesaTest.cpp tests/lumora/scenegl/LodMorphMesaTest.cpp"  # lumora_scenegl_tests: uint32_t {anonymous}::F(float)
  "tests/lumora/scenegl/AnimatedSceneMesaTest.cpp tests/lumora/scenegl/DrawnNodesMesaTest.cpp tests/lumora/scenegl/CoronasMesaTest.cpp"  # lumora_scenegl_tests: {anonymous}::Pixel {anonymous}::ReadPixel(int, int)
  "tests/lumora/video/image/PngTest.cpp tests/lumora/video/image/TgaTest.cpp tests/lumora/video/image/JpegTest.cpp"  # lumora_video_tests: boost::intrusive_ptr<lumora::video::CImage> {anonymous}::load(const std::vector<unsigned char>&, const char*)
  "tests/lumora/video/image/PvrTest.cpp tests/lumora/video/image/TgaTest.cpp tests/lumora/video/image/DdsTest.cpp"  # lumora_video_tests: boost::intrusive_ptr<videotest::TestDriver> {anonymous}::driver()
  "tests/lumora/video/gles2/GLPixelFormatTableTest.cpp tests/lumora/video/image/PixelFormatTableTest.cpp"  # lumora_video_tests: const {anonymous}::Row {anonymous}::Rows []
  "tests/lumora/video/texture/TextureLoadingTest.cpp tests/lumora/video/texture/TextureManagerTest.cpp tests/lumora/video/material/GlobalMaterialParametersTest.cpp"  # lumora_video_tests: constexpr const short unsigned int {anonymous}::None
  "tests/lumora/video/driver/VertexAttributeMapTest.cpp tests/lumora/video/driver/VertexStreamsTest.cpp"  # lumora_video_tests: constexpr uint32_t {anonymous}::bit(lumora::video::E_VERTEX_ATTRIBUTE)
  "tests/lumora/video/driver/DrawBatchingTest.cpp tests/lumora/video/driver/LightTest.cpp"  # lumora_video_tests: lumora::core::matrix4 {anonymous}::translation(float, float, float)
  "tests/lumora/video/image/DdsTest.cpp tests/lumora/video/image/PvrTest.cpp"  # lumora_video_tests: std::vector<unsigned char> {anonymous}::counting(std::size_t)
  "tests/lumora/video/image/BmpTest.cpp tests/lumora/video/image/PngTest.cpp"  # lumora_video_tests: std::vector<unsigned char> {anonymous}::pixels(const lumora::video::CImage&)
  "tests/lumora/video/image/DdsTest.cpp tests/lumora/video/image/PvrTest.cpp"  # lumora_video_tests: uint32_t {anonymous}::u32At(const std::vector<unsigned char>&, std::size_t)
  "tests/lumora/video/image/DdsTest.cpp tests/lumora/video/image/PvrTest.cpp"  # lumora_video_tests: {anonymous}::Header
  "tests/lumora/video/gles2/GLPixelFormatTableTest.cpp tests/lumora/video/image/PixelFormatTableTest.cpp"  # lumora_video_tests: {anonymous}::Row
  "tests/lumora/videogl/GLMaterialDrawTest.cpp tests/lumora/videogl/GeometryCreatorDrawTest.cpp"  # lumora_videogl_tests: const char* const {anonymous}::kLitFragment
  "tests/lumora/videogl/GLMaterialDrawTest.cpp tests/lumora/videogl/GeometryCreatorDrawTest.cpp"  # lumora_videogl_tests: const char* const {anonymous}::kLitVertex
  "tests/lumora/videogl/GLDrawingTest.cpp tests/lumora/videogl/GLShaderParameterTest.cpp"  # lumora_videogl_tests: const lumora::video::SGLDispatch* {anonymous}::gBase
  "tests/lumora/videogl/BuiltInMaterialsMesaTest.cpp tests/lumora/videogl/GLMaterialDrawTest.cpp"  # lumora_videogl_tests: testing::AssertionResult {anonymous}::PixelIs(int, int, Pixel, int)
  "src/libs/online/src/service/VNQuorixLogin.cpp src/libs/online/src/service/VNQuorixUser.cpp"  # online: bool {anonymous}::Given(const char*)
  "tests/online/lobby/ConnectionLobbyTest.cpp tests/online/lobby/LobbyClientTest.cpp"  # online_lobby_tests: int32_t {anonymous}::FakeNow()
  "tests/online/lobby/ConnectionLobbyTest.cpp tests/online/lobby/LobbyClientTest.cpp"  # online_lobby_tests: int32_t {anonymous}::gNow
  "tests/online/service/FriendsTest.cpp tests/online/service/LeaderboardTest.cpp tests/online/service/ServiceComponentTest.cpp"  # online_service_tests: std::string {anonymous}::Reply200(const std::string&)
  "tests/online/service/GameLeaderboardTest.cpp tests/online/service/ProfileStorageTest.cpp"  # online_service_tests: using Host = struct servicetest::LeaderboardHost
  "src/libs/vecta/src/script/builtins/ASKey.cpp src/libs/vecta/src/script/object/ASListener.cpp"  # vecta: void vecta::{anonymous}::addListener(const vecta::FunctionCall&)
  "src/libs/vecta/src/script/builtins/ASKey.cpp src/libs/vecta/src/script/object/ASListener.cpp"  # vecta: void vecta::{anonymous}::removeListener(const vecta::FunctionCall&)
  "tests/vecta/rendergl/DrawingMesaTest.cpp tests/vecta/rendergl/EffectMesaTest.cpp tests/vecta/rendergl/SceneNodeMesaTest.cpp tests/vecta/rendergl/ShapeMesaTest.cpp"  # vecta_rendergl_tests: const vectatest::Rgb {anonymous}::kBlack
  "tests/vecta/script/interpreter/InterpreterTest.cpp tests/vecta/script/object/ValueTest.cpp"  # vecta_script_tests: const double {anonymous}::kNaN
  "tests/vecta/script/object/MethodMapTest.cpp tests/vecta/script/MovieScriptTest.cpp"  # vecta_script_tests: int {anonymous}::s_nativeCalls
  "tools/gamedata/lib/src/AnimEventsFile.cpp tools/gamedata/lib/src/StateMachineFile.cpp"  # vn_gamedatatools: void vntools::gamedata::{anonymous}::PutInt(std::string&, int32_t)
  "tools/sampledata/lib/src/SampleArms.cpp tools/sampledata/lib/src/SampleSounds.cpp tools/sampledata/lib/src/SampleSoldier.cpp"  # vn_sampledata: constexpr const double vntools::sample::{anonymous}::kPi
  "tools/sampledata/lib/src/SampleArms.cpp tools/sampledata/lib/src/SampleSoldier.cpp"  # vn_sampledata: kDead
  "tools/sampledata/lib/src/SampleArms.cpp tools/sampledata/lib/src/SampleSoldier.cpp"  # vn_sampledata: kFire
  "tools/sampledata/lib/src/SampleArms.cpp tools/sampledata/lib/src/SampleSoldier.cpp"  # vn_sampledata: kIdle
  "tools/sounds/lib/src/NativeBankFile.cpp tools/sounds/lib/src/SoundArchive.cpp tools/sounds/lib/src/WavFile.cpp"  # vn_soundtools: void vntools::{anonymous}::Put16(std::string&, uint32_t)
  "tools/sounds/lib/src/NativeBankFile.cpp tools/sounds/lib/src/SoundArchive.cpp tools/sounds/lib/src/WavFile.cpp"  # vn_soundtools: void vntools::{anonymous}::Put32(std::string&, uint32_t)
  "src/libs/vnf/src/thread/ReadWriteMutexLock.cpp src/libs/vnf/src/thread/ThreadMgr.cpp"  # vnf: uint64_t vnf::{anonymous}::NowMs()
  "tests/vnf/input/PlatformPollTest.cpp tests/vnf/input/X11TouchTest.cpp"  # vnf_input_tests: int {anonymous}::RecordKey(int)
  "tests/vnf/input/PlatformPollTest.cpp tests/vnf/input/X11TouchTest.cpp"  # vnf_input_tests: std::vector<int> {anonymous}::gKeys
  "src/platform/src/Accelerometer.cpp src/platform/src/Events.cpp"  # vnplatform: std::mutex plat::{anonymous}::gMutex
)

# Sources whose errors in a batch name no second source: compiled on their own.
set(VN_UNITY_ALONE_FOUND
  src/gameplay/Hud/Overlays/MenuDialog.cpp
  src/gameplay/Hud/Overlays/MenuHUD.cpp
  src/gameplay/Level/WorldCheckPoint.cpp
  src/libs/lumora/src/collada/effect/EffectConstruction.cpp
  src/libs/lumora/src/video/image/CImageLoaderDDS.cpp
  src/libs/lumora/src/video/image/CImageWriterDDS.cpp
  src/libs/lumora/src/video/image/IImageLoader.cpp
  src/libs/lumora/src/video/texture/ITexture.cpp
  tests/audex/decoder/WavDecoderTest.cpp
  tests/gameplay/arms/ArmsHooksTest.cpp
  tests/gameplay/arms/FPArmsTest.cpp
  tests/gameplay/hud/HudPauseTest.cpp
  tests/gameplay/hud/TouchScreenTest.cpp
  tests/gameplay/multiplayer/match/MatchTwoProcessTest.cpp
  tests/gameplay/sample/SampleLightsMesaTest.cpp
  tests/gameplay/sample/SampleMenusMesaTest.cpp
  tests/gameplay/scene/DynamicNodesTest.cpp
  tests/gameplay/characters/CharacterShotTest.cpp
  tests/lumora/collada/animation/MaterialTracksTest.cpp
  tests/lumora/collada/animation/TreeCookieTest.cpp
  tests/lumora/collada/mesh/MeshBufferConstructionTest.cpp
  tests/lumora/collada/skin/SkinTechniqueTest.cpp
  tests/lumora/collada/skin/SkinningMesaTest.cpp
  tests/lumora/collada/skin/SkinningTest.cpp
  tests/lumora/device/DeviceTest.cpp
  tests/lumora/scene/manager/CullingTest.cpp
  tests/lumora/scene/manager/SceneManagerFrameTest.cpp
  tests/lumora/scene/manager/ShadowReceiverTest.cpp
  tests/lumora/scene/node/MeshNodeTest.cpp
  tests/lumora/scene/node/TraversalTest.cpp
  tests/lumora/scene/special/BillboardNodeTest.cpp
  tests/lumora/video/driver/NullDriverTest.cpp
  tests/lumora/video/image/ImageLoaderTest.cpp
  tests/lumora/video/material/MaterialRendererConstructionTest.cpp
  tests/lumora/videogl/GLResourcesTest.cpp
  tests/vecta/display/DisplayListTest.cpp
  tests/vecta/display/GenericCharacterTest.cpp
  tests/vecta/script/builtins/GeometryClassesTest.cpp
  tests/vecta/swf/ControlTagsTest.cpp
  tests/vecta/swf/MovieTest.cpp
  tests/vecta/text/GlyphExtrasTest.cpp
  tests/vecta/text/StaticTextTest.cpp
  tools/gamedata/lib/src/HudLayoutFile.cpp
  tools/sampledata/lib/src/SampleMenus.cpp
)
