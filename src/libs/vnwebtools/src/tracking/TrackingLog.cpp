/*
 * Keeps a bounded, file-backed queue of gameplay events and posts them in batches to a server. The
 * AddEntry methods append an event, and SendData turns the queue into one request body and starts
 * the request. The reply comes through the observer to TrackingLogCallback, which on a 200 drops
 * the sent events from the front and saves the rest. Adding and removing entries happens under
 * m_mutex, while m_isSending and m_sentCount tie a request in flight to the events it carries.
 * Construction refills the queue from the saved file.
 */
#include "vnwebtools/tracking/TrackingLog.h"

#include <cstdio>
#include <vector>

#include "vnwebtools/Console.h"
#include "vnwebtools/SafeFile.h"
#include "vnwebtools/VnWebTools.h"

TrackingLog* TrackingLog::s_trackingLog = nullptr;
// Running tally of the current match: kills and deaths collect here and reach the queue as one
// copied event when the match ends.
MPGameSummaryEvent TrackingLog::s_summary;

namespace {

// Returns a new event that the caller owns and fills with ReadFromStream, or null for a type it
// does not know.
TrackingEventBase* MakeEvent(int32_t type)
{
    switch (type) {
    case tracking::TYPE_LAUNCH:
        return new LaunchGameTrackingEvent();
    case tracking::TYPE_RESUME:
        return new ResumeGameTrackingEvent();
    case tracking::TYPE_MP_GAME_END:
        return new MultiplayerGameEndTrackingEvent();
    case tracking::TYPE_BUY_ITEM:
        return new BuyItemTrackingEvent();
    case tracking::TYPE_BUY_IAP_PACK:
        return new BuyIAPPackTrackingEvent();
    case tracking::TYPE_LAUNCH_PUSH:
        return new LaunchGamePushTrackingEvent();
    case tracking::TYPE_KILL:
        return new KillAnEnnemyTrackingEvent();
    case tracking::TYPE_CHARACTER_DEATH:
        return new MainCharacterDeathTrackingEvent();
    case tracking::TYPE_KILL_COUNT_PER_WEAPON:
        return new KillCountPerWeaponEvent();
    default:
        return nullptr;
    }
}

} // namespace

void TrackingLog::CreateInstance(Config const& config)
{
    if (!s_trackingLog)
        s_trackingLog = new TrackingLog(config);
}

void TrackingLog::DestroyInstance()
{
    // The pointer is cleared after the destructor, so a reply that lands while the destructor
    // waits still finds the log.
    delete s_trackingLog;
    s_trackingLog = nullptr;
}

TrackingLog::TrackingLog(Config const& config) : m_config(config)
{
    // Set before LoadLog, which creates events; LoadLog in turn needs m_config for the path.
    TrackingEventBase::s_version = config.version;
    LoadLog();
}

TrackingLog::~TrackingLog()
{
    if (m_connection) {
        // The reply thread must not reach a log that is gone.
        m_connection->CancelRequest();
        // Cancelling does not end the wait by itself: the connection is destroyed once its state
        // has left STATE_RUNNING.
        while (m_connection->GetState() == vnwt::UrlConnection::STATE_RUNNING)
            vnwt::Thread::Sleep(1);
        if (vnwt::VnWebTools::HasInstance())
            vnwt::VnWebTools::GetInstance()->DestroyUrlConnection(m_connection);
        m_connection = nullptr;
    }
    for (TrackingEventBase*& event : m_events) {
        delete event;
        event = nullptr;
    }
}

std::string TrackingLog::GetPath() const
{
    return m_config.saveFolder + TRACKING_LOG_FILE;
}

// The log keeps ownership, and the pointer dies when the event is removed. An empty slot gives
// null just like an index out of range.
TrackingEventBase const* TrackingLog::GetEvent(int index) const
{
    return index >= 0 && index < kMaxEvents ? m_events[index] : nullptr;
}

std::string TrackingLog::GetLastPostBody()
{
    vnf::LockGuard<vnf::Mutex> lock(m_mutex);
    return m_lastPostBody;
}

// The caller holds m_mutex. Later events slide down one slot, so the queue stays packed from index
// 0 with null slots behind it; SendData relies on that when it stops at the first null.
void TrackingLog::RemoveAtLocked(unsigned index)
{
    if (index >= static_cast<unsigned>(m_count))
        return;
    delete m_events[index];
    for (unsigned i = index; i + 1 < kMaxEvents; ++i)
        m_events[i] = m_events[i + 1];
    m_events[kMaxEvents - 1] = nullptr;
    --m_count;
    // An event that a request in flight carries has gone: the reply must remove one fewer, or
    // it would take an event that was never sent.
    if (m_isSending.load(std::memory_order_acquire) && static_cast<int>(index) < m_sentCount)
        --m_sentCount;
}

// Takes ownership of the event. A full queue first gives up its oldest launch or resume event, or
// slot 0 if it holds neither: with a purchase in slot 0 and a launch in slot 1, the launch goes.
void TrackingLog::AddEntry(TrackingEventBase* event)
{
    if (!event)
        return;
    vnf::LockGuard<vnf::Mutex> lock(m_mutex);
    if (m_count == kMaxEvents) {
        unsigned victim = 0;
        for (unsigned i = 0; i < kMaxEvents; ++i) {
            int32_t type = m_events[i] ? m_events[i]->GetType() : 0;
            if (type == tracking::TYPE_LAUNCH || type == tracking::TYPE_RESUME) {
                victim = i;
                break;
            }
        }
        RemoveAtLocked(victim);
    }
    m_events[m_count++] = event;
}

void TrackingLog::RemoveEntry(unsigned index)
{
    vnf::LockGuard<vnf::Mutex> lock(m_mutex);
    RemoveAtLocked(index);
}

void TrackingLog::RemoveEntries(unsigned first, unsigned n)
{
    vnf::LockGuard<vnf::Mutex> lock(m_mutex);
    // The index stays at first because each removal shifts the rest down: first 1 and n 2 on A B C
    // D leave A D.
    for (unsigned i = 0; i < n && first < static_cast<unsigned>(m_count); ++i)
        RemoveAtLocked(first);
}

void TrackingLog::AddEntryKill(bool headshot, int weaponTrackingId)
{
    s_summary.AddKill(weaponTrackingId, headshot);
}

void TrackingLog::AddEntryCharacterDeath()
{
    s_summary.AddDeath();
}

void TrackingLog::AddEntryMPGameEnd(bool isWinner)
{
    s_summary.EndMatch(isWinner);
    // The queue owns this copy, so clearing s_summary for the next match does not touch it.
    AddEntry(new MPGameSummaryEvent(s_summary));
    SendData(true);
    s_summary.Clear();
}

void TrackingLog::AddEntryItemPurchase(int itemId, int credits, bool online)
{
    AddEntry(new BuyItemTrackingEvent(itemId, credits, online));
    // Saved before sending, because SendData may hold the event back for a larger batch and the
    // request may fail; the file lets a later run send it.
    SaveLog();
    SendData(false);
}

void TrackingLog::AddEntryInAppPurchase(char const* packageName, int credits, bool online)
{
    AddEntry(new BuyIAPPackTrackingEvent(credits, online, packageName));
    SaveLog();
    SendData(false);
}

void TrackingLog::AddEntryResume()
{
    AddEntry(new ResumeGameTrackingEvent());
    SaveLog();
    SendData(false);
}

void TrackingLog::AddEntryLaunchPush()
{
    AddEntry(new LaunchGamePushTrackingEvent());
    SaveLog();
    SendData(false);
}

void TrackingLog::AddEntryLaunch()
{
    AddEntry(new LaunchGameTrackingEvent());
    SaveLog();
    SendData(false);
}

// Does nothing while a request is in flight, even when forced. Otherwise an unforced call waits
// for a fifth event or for the oldest to reach kSendAge.
void TrackingLog::SendData(bool force)
{
    if (!m_events[0] || IsSending())
        return;
    uint32_t now = tracking::Now();
    if (!force && m_count <= 4 && now - m_events[0]->GetTimestamp() < kSendAge)
        return;

    std::string body;
    {
        vnf::LockGuard<vnf::Mutex> lock(m_mutex);
        char field[256];
        std::snprintf(field, sizeof field, "vgid=%i&udid=&ts=%lu", m_config.vgi, static_cast<unsigned long>(now));
        body = field;
        m_sentCount = 0;
        // A summary's per-weapon entries take the indexes after its own, so the events after
        // it move on past them instead of sharing their keys.
        int index = 0;
        for (int i = 0; i < kMaxEvents && m_events[i]; ++i) {
            m_events[i]->ToPOSTString(index, body);
            index += m_events[i]->PostEntryCount();
            // Counts events, not body indexes: if two events have PostEntryCount 3 and 1, the
            // second is written at index 3 but m_sentCount ends at 2.
            m_sentCount = i + 1;
        }
        m_lastPostBody = body;
    }

    vnwt::VnWebTools* tools = vnwt::VnWebTools::GetInstance();
    // Creation is tried once. If it gave null, later calls stop below and the events stay queued.
    if (!m_connectionTried) {
        m_connectionTried = true;
        m_connection = tools->CreateUrlConnection();
    }
    if (!m_connection)
        return;
    vnwt::UrlRequest* request = tools->CreateUrlRequest();
    if (!request)
        return;
    request->SetUrl(m_config.postUrl.c_str(), 0);
    request->SetData(body);
    request->SetMethod(vnwt::UrlRequest::METHOD_POST);
    bool attached = m_connection->AttachRequest(request, &m_observer);
    tools->DestroyUrlRequest(request);
    if (!attached)
        return;
    // Set before the start because the reply can arrive on its own thread before StartRequest
    // returns; setting it afterwards could overwrite the callback's false and block further sends.
    // A failed start resets it here.
    m_isSending.store(true, std::memory_order_release);
    if (!m_connection->StartRequest())
        m_isSending.store(false, std::memory_order_release);
}

// Any status but 200, null included, leaves the events queued for a later SendData.
void TrackingLog::TrackingLogCallback(char const* statusText)
{
    TrackingLog* log = s_trackingLog;
    if (!log)
        return;
    if (statusText && std::string(statusText) == "200") {
        {
            vnf::LockGuard<vnf::Mutex> lock(log->m_mutex);
            // Copied because m_isSending is still true, so RemoveAtLocked lowers m_sentCount on
            // each pass. Testing the member with 3 sent would stop after 2 removals. Events added
            // since the send sit behind these and stay.
            int sent = log->m_sentCount;
            for (int i = 0; i < sent && log->m_count > 0; ++i)
                log->RemoveAtLocked(0);
            log->m_sentCount = 0;
        }
        // Called after the block has released m_mutex, since SaveLog locks it itself.
        log->SaveLog();
    }
    log->m_isSending.store(false, std::memory_order_release);
}

void TrackingLog::MyUrlConnectionObserver::onSuccess(vnwt::UrlResponse* response)
{
    char status[16];
    std::snprintf(status, sizeof status, "%ld", response ? response->GetResponseCode() : 0L);
    TrackingLog::TrackingLogCallback(status);
}

void TrackingLog::MyUrlConnectionObserver::onFailure(vnwt::UrlResponse* response)
{
    // A failed transfer is never a 200, whatever code had arrived.
    char status[16];
    long code = response ? response->GetResponseCode() : 0L;
    std::snprintf(status, sizeof status, "%ld", code == 200 ? 0L : code);
    TrackingLog::TrackingLogCallback(status);
}

// Writes the version, the count and then the events in queue order, the layout LoadLogFromBytes
// reads back. The lock is held throughout so that the count matches the records.
bool TrackingLog::SaveLog()
{
    vnf::LockGuard<vnf::Mutex> lock(m_mutex);
    std::string bytes;
    vnf::ByteWriter stream(bytes);
    stream.u32(kFileVersion).u32(static_cast<uint32_t>(m_count));
    for (int i = 0; i < m_count; ++i)
        if (m_events[i])
            m_events[i]->WriteToStream(stream);
    if (!vnwt::WriteFileAtomically(GetPath(), bytes)) {
        vnwt::Console::Print(vnwt::Console::LEVEL_MINOR, "Cannot save %s", GetPath().c_str());
        return false;
    }
    return true;
}

void TrackingLog::LoadLog()
{
    std::string bytes;
    if (vnwt::ReadWholeFile(GetPath(), bytes))
        LoadLogFromBytes(bytes);
}

// Appends the stored events through AddEntry, so its size limit applies here too. A header too
// short for both numbers loads nothing.
void TrackingLog::LoadLogFromBytes(std::string const& bytes)
{
    vnf::ByteReader stream(bytes);
    uint32_t version = stream.u32();
    uint32_t count = stream.u32();
    if (!stream.ok())
        return;
    // The stored count is an upper limit; running out of bytes also ends the loop.
    for (uint32_t i = 0; i < count && stream.remaining() > 0; ++i) {
        TrackingEventBase* event = nullptr;
        // Older files have no type number before a record, so their records are all read as one
        // event class.
        if (version < kFileVersion) {
            event = new NativeEntryTrackingEvent(-1, 0, 0, false, nullptr);
        } else {
            int32_t type = stream.has(4) ? stream.i32() : 0;
            event = MakeEvent(type);
            // Without a known type the record's length is unknown, so the next record cannot be
            // found.
            if (!event)
                break;
        }
        // The reader gets the version without its low 8 bits: 0x0203 would arrive as 2.
        if (!event->ReadFromStream(stream, version >> 8)) {
            // A damaged record ends loading; what came before it stays queued.
            vnwt::Console::Print(vnwt::Console::LEVEL_MINOR, "Damaged record in %s", GetPath().c_str());
            delete event;
            break;
        }
        AddEntry(event);
    }
}
