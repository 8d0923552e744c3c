#pragma once
// The animated 3-D scene behind the front-end menus: the scene database "menu_act1_lsdb", lit
// by the irradiance "menu_act1_sh" when the data has it, seen through the scene's own camera.
// The front end loads it into the game's scene manager once the movie asks for it, animates it
// while the menus run, draws it before them, and drops it (and the scene manager's contents)
// when the menus go.
#include <memory>

class CustomSceneManager;
class SceneObject;

class MenuBackground {
public:
    static constexpr char const* kSceneName = "menu_act1_lsdb";
    static constexpr char const* kIrradianceName = "menu_act1_sh";
    static constexpr float kNear = 20.0f;
    static constexpr float kFar = 80000.0f;
    static constexpr float kOverlayFovScale = 1.05f;

    MenuBackground();
    ~MenuBackground();
    MenuBackground(MenuBackground const&) = delete;
    MenuBackground& operator=(MenuBackground const&) = delete;

    // False (nothing loaded) without a scene manager or when the data lacks the scene; a
    // failed load is not tried again until the next Unload. The post-effect stack keeps only
    // the menu-background effect, and that only when postEffect is set.
    bool Load(bool postEffect);
    bool IsLoaded() const { return m_object != nullptr; }
    bool HasFailed() const { return m_failed; }
    void Update(int ms);
    // Draws the scene through its camera, its overlay layers after the post effects; false
    // when nothing is loaded.
    bool Draw();
    void Unload();

private:
    CustomSceneManager* m_sceneManager = nullptr;
    std::unique_ptr<SceneObject> m_object;
    bool m_failed = false;
};
