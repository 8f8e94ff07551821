/*
 * Gives an accepted socket a thread of its own and runs the library's request handling on it under
 * time limits. ConnectionThreads starts the thread, process_and_close_socket decides whether there
 * is room, and Serve loops over the requests, reading and writing through a ConnectionStream. That
 * stream waits in short polls, so raising FStopping soon ends a blocked wait. Handlers talk back
 * to Serve through a thread-local flag. Listen and Shutdown meet through atomic flags and may come
 * in either order.
 */
#include "web/connections.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host::web {

namespace {

using Clock = std::chrono::steady_clock;
// Every wait looks at the server's stop this often.
constexpr std::chrono::milliseconds kSlice(50);

// Set by a handler and read by Serve once process_request returns; both run on the connection's
// thread, so it needs no lock.
thread_local bool tCloseAfterAnswer = false;

void AddressOf(bool peer, socket_t sock, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int got = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                       : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  // Cleared first, so a failed lookup leaves an empty address and port 0.
  ip.clear();
  port = 0;
  if (got != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

// A connection's socket for the server library, every read bounded by the request's
// deadline and every write by the stall limit, both cut short by the server's stop.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(socket_t sock, const std::atomic<bool>& stopping,
                   std::chrono::milliseconds writeStall)
      : FSock(sock), FStopping(stopping), FWriteStall(writeStall) {}

  void SetDeadline(Clock::time_point deadline) {
    FDeadline = deadline;
    FExpired = false;
  }
  bool Expired() const noexcept { return FExpired; }

  bool is_readable() const override { return Wait(POLLIN, FDeadline, true); }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + FWriteStall, false); }

  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    for (;;) {
      const ssize_t n = recv(FSock, ptr, size, 0);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = send(FSock, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(true, FSock, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(false, FSock, ip, port);
  }
  socket_t socket() const override { return FSock; }

 private:
  // True once the socket is ready for events (or has hung up, which the next call reads);
  // false when the deadline passed or the server stops.
  bool Wait(short events, Clock::time_point deadline, bool reading) const {
    for (;;) {
      if (FStopping) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // Counted in whole milliseconds, so less than 1 ms left is already too late. Only a read
      // marks the expiry, which Serve takes as a reason to close.
      if (left.count() <= 0) {
        if (reading) FExpired = true;
        return false;
      }
      pollfd p{FSock, events, 0};
      // With 120 ms left the polls last at most 50, 50 and 20 ms, and FStopping is looked at
      // before each.
      const int ready = poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  socket_t FSock;
  const std::atomic<bool>& FStopping;
  std::chrono::milliseconds FWriteStall;
  Clock::time_point FDeadline = Clock::now();
  mutable bool FExpired = false;
};

}  // namespace

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::lock_guard lock(FLock);
  Reap();
  auto worker = std::make_unique<Worker>();
  // The thread keeps this plain pointer: the Worker sits on the heap and is destroyed only after
  // its join, so moving the unique_ptr into the list does not disturb it.
  Worker* w = worker.get();
  w->Thread = std::thread([w, fn = std::move(fn)] {
    fn();
    w->Done = true;
  });
  FWorkers.push_back(std::move(worker));
}

void ConnectionThreads::Reap() {
  for (auto it = FWorkers.begin(); it != FWorkers.end();) {
    // Done is set once the connection's work is over, so the join made here under FLock is brief.
    if ((*it)->Done) {
      (*it)->Thread.join();
      it = FWorkers.erase(it);
    } else {
      ++it;
    }
  }
}

void ConnectionThreads::shutdown() {
  std::list<std::unique_ptr<Worker>> workers;
  {
    // The list is taken out under the lock and joined outside it, so FLock is not held while
    // connections are still ending.
    std::lock_guard lock(FLock);
    workers.swap(FWorkers);
  }
  for (auto& w : workers) w->Thread.join();
}

ConnectionServer::ConnectionServer(ConnectionLimits limits) : FLimits(limits) {
  new_task_queue = [] { return new ConnectionThreads; };
}

void ConnectionServer::WidenBacklog() {
  const socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

void ConnectionServer::Listen() {
  // Raised before FStopping is read: either this call sees the stop and skips the loop, or
  // Shutdown sees FListening and waits for FListened.
  FListening = true;
  if (!FStopping) listen_after_bind();
  FListened = true;
}

void ConnectionServer::Shutdown() {
  FStopping = true;
  // The library's stop() does nothing until its listening loop runs: asked again until
  // the loop has seen it, or has ended.
  bool stopped = false;
  while (FListening && !FListened) {
    if (!stopped && is_running()) {
      stop();
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool ConnectionServer::BeginEventStream() {
  // fetch_add gives the count before this stream: with a limit of 128 the 129th gets 128, takes
  // its count back and is refused.
  if (FStreams.fetch_add(1) >= FLimits.MaxEventStreams) {
    --FStreams;
    return false;
  }
  return true;
}

void ConnectionServer::EndEventStream() {
  --FStreams;
}

void ConnectionServer::CloseAfterAnswer() {
  tCloseAfterAnswer = true;
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
  const std::size_t before = FConnections.fetch_add(1);
  // With 130 connections before this one and 10 streams, 120 is under 128 and it is served. The
  // min keeps the unsigned difference from wrapping, as the two counters are read at different
  // moments.
  const std::size_t streams = FStreams;
  if (!FStopping && before - std::min(before, streams) < FLimits.MaxRequestConnections) Serve(sock);
  --FConnections;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void ConnectionServer::Serve(socket_t sock) {
  ConnectionStream stream(sock, FStopping, FLimits.WriteStall);
  for (std::size_t i = 0; i < FLimits.MaxRequestsPerConnection && !FStopping; ++i) {
    // Idle until the next request's first byte; from there it has its time to arrive.
    stream.SetDeadline(Clock::now() + (i == 0 ? FLimits.RequestArrival : FLimits.KeepAlive));
    if (!stream.is_readable()) return;
    stream.SetDeadline(Clock::now() + FLimits.RequestArrival);
    tCloseAfterAnswer = false;
    bool closed = false;
    const bool last = i + 1 == FLimits.MaxRequestsPerConnection;
    if (!process_request(stream, last, closed, nullptr) || closed || tCloseAfterAnswer ||
        stream.Expired())
      return;
  }
}

}  // namespace host::web
