/*
 * Owns queued callbacks and sends them in order of arrival, each taken off the list first, so one
 * added during Send goes out in the same call.
 */
#include "audex/emitter/AudexCallbackManager.h"

namespace audex {

AudexCallbackManager::~AudexCallbackManager()
{
    for (AudexCallback* c : mList)
        Delete(c);
}

void AudexCallbackManager::Add(AudexCallback* callback)
{
    if (callback)
        mList.push_back(callback);
}

void AudexCallbackManager::SendAll()
{
    while (!mList.empty()) {
        AudexCallback* c = mList.front();
        mList.pop_front();
        c->Send();
        Delete(c);
    }
}

} // namespace audex
