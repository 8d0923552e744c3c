#pragma once
// The round trip to the lobby host, measured with ICMP echoes from a thread of its own: one echo,
// a 5000 ms pause after each answer, a new echo at once when none came within 5000 ms. Where the
// system refuses an unprivileged ICMP socket, Start() answers -1 and there is no ping.
#include "online/net/VNQuorixSocket.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace online {

// Runs a derived class's step in a loop on a thread of its own until stopped.
class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // -1 when Prepare() refuses or the thread cannot be made.
    int Start();
    void Run();
    // Waits for the loop to end (once) and calls Finish(); 0 at once when already stopped.
    int Stop();
    bool IsCurrectThreadRunning() const { return m_running.load(); }

protected:
    virtual int Prepare() = 0;
    virtual void Kernel() = 0;
    virtual void Finish() = 0;

    std::atomic<bool> m_stop{true};

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

class VNQuorixPing : public Thread {
public:
    enum State { STATE_IDLE = 1, STATE_RESOLVING = 2, STATE_SENDING = 3, STATE_WAITING = 4, STATE_PAUSING = 5 };
    static constexpr int kEchoBytes = 48;
    static constexpr int kReplyBytes = 324;
    static constexpr int kTimerMs = 5000;
    static constexpr int kIdentifier = 123;

    VNQuorixPing(char const* host, int port);
    ~VNQuorixPing() override;

    bool Init();
    int GetRoundTrip() const { return m_roundTrip.load(); }
    int GetState() const { return m_state.load(); }

    int SendEchoRequest();
    int WaitForEchoReply(int descriptor);
    int RecvEchoReply();

    static unsigned short in_cksum(unsigned short const* data, int length);
    // The 48-byte echo request of the given identifier, sequence and send time.
    static void BuildEchoRequest(unsigned char (&out)[kEchoBytes], int identifier, int sequence, int time);
    // The echoed send time of a reply (with or without the IPv4 header in front), or -2 for a
    // packet that is not an echo reply of this program.
    static long long ParseEchoReply(unsigned char const* data, int length);
    // The sequence number the next echo of the process carries.
    static int NextSequence();

protected:
    int Prepare() override;
    void Kernel() override;
    void Finish() override { m_state = STATE_IDLE; }

private:
    std::string m_host;
    bool m_hasHost;
    std::string m_address;
    int m_port;
    std::unique_ptr<VNQuorixSocket> m_socket;
    std::atomic<int> m_roundTrip{-1};
    std::atomic<int> m_state{STATE_IDLE};
    int m_replyTimer = 0;
    int m_intervalTimer = 0;
};

} // namespace online
