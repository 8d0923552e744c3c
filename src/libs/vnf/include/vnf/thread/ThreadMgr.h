#pragma once
// Placeholder until the thread manager lands: only the main-thread record the application uses.
#include <pthread.h>

namespace vnf {

class ThreadMgr {
public:
    void Init() { SetMainThread(pthread_self()); }
    void DeInit() {}
    void SetMainThread(pthread_t id) { mMain = id; mHasMain = true; }
    bool IsMain() const { return mHasMain && pthread_equal(mMain, pthread_self()); }

private:
    pthread_t mMain{};
    bool mHasMain = false;
};

} // namespace vnf
