#pragma once
// The animated normal maps of water materials: a loop of pre-generated frames, or maps computed
// at run time from ocean height fields (64 x 64 for the low texture and, in high quality,
// 128 x 128 for the high one). A generated surface advances only in frames after one in which
// its texture was asked for.
#include "Effects/Water.h"

#include <array>
#include <memory>

class WaterManager {
public:
    WaterManager(lumora::scene::CSceneManager* manager, bool high, bool split, bool pregenerated);
    virtual ~WaterManager();
    WaterManager(WaterManager const&) = delete;
    WaterManager& operator=(WaterManager const&) = delete;

    lumora::video::ITexture* GetPregenTexture() const;
    lumora::video::ITexture* GetLowTexture();
    lumora::video::ITexture* GetHighTexture();
    void Update(int milliseconds);

    Water<6>* GetLowSurface() const { return m_low.get(); }
    Water<7>* GetHighSurface() const { return m_high.get(); }
    int GetFrameCount() const { return m_frameCount; }

private:
    std::unique_ptr<Water<6>> m_low;
    std::unique_ptr<Water<7>> m_high;
    lumora::scene::CSceneManager* m_sceneManager;
    bool m_lowPending = true;
    bool m_highPending = true;
    bool m_single;
    std::array<boost::intrusive_ptr<lumora::video::ITexture>, 64> m_frames;
    bool m_pregenerated;
    int m_frameCount = 0;
    int m_frameTime = 1;
    int m_time = 0;
};
