/*
 * Listens on a loopback port and serves canned replies from a thread of its own, one connection at
 * a time. For each connection the thread reads a whole request, stores it, sends the next reply in
 * pieces and closes. The stored requests are shared with the test's thread under a mutex, and an
 * atomic flag asks the thread to stop. Waits are cut into 20 ms polls, so that the flag and the
 * deadline are looked at often.
 */
#pragma once
// A one-thread HTTP server on 127.0.0.1 for the client's tests: it answers each connection with
// the next canned reply (sent in the pieces given, then closed) and records what it received.
// It serves a bounded number of connections and stops by itself after a bounded time.
#include "vnf/net/Socket.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace onlinetest {

using Reply = std::vector<std::string>;
using Replies = std::vector<Reply>;

class LoopbackServer {
public:
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;
    // Each reply is a list of pieces written with a short pause between them.
    explicit LoopbackServer(Replies replies) : m_replies(std::move(replies))
    {
        m_listener = vnf::net::Open(vnf::net::Protocol::Tcp);
        // Port 0 lets the system pick a free port; LocalAddress reads back which one it was.
        vnf::net::Address at{vnf::net::kLoopbackIp, 0};
        vnf::net::Bind(m_listener, at);
        vnf::net::Listen(m_listener, 4);
        vnf::net::LocalAddress(m_listener, at);
        m_port = at.port;
        // Started last, since Serve uses the listener at once.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        // The thread must have ended before the listener it polls is closed.
        m_stop = true;
        m_thread.join();
        vnf::net::Close(m_listener);
    }
    int Port() const { return m_port; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

private:
    void Serve()
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Counts answered connections only: a poll that times out or a failed accept uses up no
        // reply.
        for (std::size_t served = 0; served < m_replies.size() && !m_stop;) {
            if (std::chrono::steady_clock::now() > deadline)
                return;
            if (vnf::net::Poll(m_listener, vnf::net::kReadable, 20) <= 0)
                continue;
            vnf::net::SocketHandle c = vnf::net::Accept(m_listener);
            if (c == vnf::net::kNoSocket)
                continue;
            std::string request = ReadRequest(c, deadline);
            {
                // Stored before the reply goes out, so a client that has its answer finds its
                // request in Requests().
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
            }
            for (std::string const& piece : m_replies[served]) {
                vnf::net::Send(c, piece.data(), piece.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            vnf::net::Close(c);
            ++served;
        }
    }
    std::string ReadRequest(vnf::net::SocketHandle c, std::chrono::steady_clock::time_point deadline)
    {
        std::string in;
        char buffer[4096];
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            std::size_t const end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                // The name is matched in exactly this spelling; without it the body counts as
                // empty.
                std::size_t const length = in.find("Content-length: ");
                std::size_t body = 0;
                // A match past the end of the headers belongs to the body and does not count.
                if (length != std::string::npos && length < end)
                    body = std::stoul(in.substr(length + 16));
                // The 4 is the blank line's length: headers ending at 100 with a body of 20 need
                // 124 bytes.
                if (in.size() >= end + 4 + body)
                    return in;
            }
            if (vnf::net::Poll(c, vnf::net::kReadable, 20) <= 0)
                continue;
            long const got = vnf::net::Recv(c, buffer, sizeof buffer);
            // When the peer closes or the read fails, what has arrived so far is returned.
            if (got <= 0)
                return in;
            in.append(buffer, static_cast<std::size_t>(got));
        }
        return in;
    }

    // Not changed after construction, so the thread reads it without the lock.
    std::vector<std::vector<std::string>> m_replies;
    std::vector<std::string> m_requests;
    std::mutex m_lock;
    std::atomic<bool> m_stop{false};
    vnf::net::SocketHandle m_listener = vnf::net::kNoSocket;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace onlinetest
