#pragma once
// The process-wide queue of usage events: at most 100 in memory, mirrored in "tracklog.dat" in
// the save folder (rewritten through a temporary file, flushed and renamed over, after every
// queued event, so a crash leaves the old or the new queue, never half of one), and posted in
// one form body to the tracking endpoint. A reply of 200 removes what the request carried.
// Events carry no password or session token; nothing secret is written to the file.
#include <atomic>
#include <cstdint>
#include <string>

#include "vnf/thread/Mutex.h"
#include "vnwebtools/UrlConnection.h"
#include "vnwebtools/tracking/TrackingEvents.h"

class TrackingLog {
public:
    static constexpr int kMaxEvents = 100;
    static constexpr uint32_t kFileVersion = 256;
    static constexpr uint32_t kSendAge = 43200;   // seconds
    static constexpr char const* TRACKING_LOG_FILE = "tracklog.dat";

    // What the game supplies: its save folder (ending in "/"), game identifier, version text
    // and the tracking endpoint ("http://<host>/").
    struct Config {
        std::string saveFolder;
        int vgi = 0;
        std::string version;
        std::string postUrl;
    };

    static void CreateInstance(Config const& config);
    static TrackingLog* GetInstance() { return s_trackingLog; }
    static void DestroyInstance();

    void AddEntry(TrackingEventBase* event);
    void RemoveEntry(unsigned index);
    void RemoveEntries(unsigned first, unsigned n);

    void AddEntryKill(bool headshot, int weaponTrackingId);
    void AddEntryCharacterDeath();
    void AddEntryMPGameEnd(bool isWinner);
    void AddEntryItemPurchase(int itemId, int credits, bool online);
    void AddEntryInAppPurchase(char const* packageName, int credits, bool online);
    void AddEntryResume();
    void AddEntryLaunchPush();
    void AddEntryLaunch();

    void SendData(bool force);
    static void TrackingLogCallback(char const* statusText);
    void LoadLog();
    // Reads a queue file's bytes (either layout) into the queue; damage ends the reading.
    void LoadLogFromBytes(std::string const& bytes);
    bool SaveLog();

    int GetCount() const { return m_count; }
    TrackingEventBase const* GetEvent(int index) const;
    bool IsSending() const { return m_isSending.load(std::memory_order_acquire); }
    std::string GetPath() const;
    // The body of the last send (for diagnostics and tests).
    std::string GetLastPostBody();

    static MPGameSummaryEvent s_summary;

    ~TrackingLog();

private:
    explicit TrackingLog(Config const& config);
    void RemoveAtLocked(unsigned index);

    class MyUrlConnectionObserver : public vnwt::UrlConnectionObserver {
    public:
        void onSuccess(vnwt::UrlResponse* response) override;
        void onFailure(vnwt::UrlResponse* response) override;
    };

    Config m_config;
    std::string m_postBody;
    std::string m_lastPostBody;
    TrackingEventBase* m_events[kMaxEvents] = {};
    int m_count = 0;
    int m_sentCount = 0;
    std::atomic<bool> m_isSending{false};
    vnf::Mutex m_mutex;
    MyUrlConnectionObserver m_observer;
    vnwt::UrlConnection* m_connection = nullptr;
    bool m_connectionTried = false;

    static TrackingLog* s_trackingLog;
};
