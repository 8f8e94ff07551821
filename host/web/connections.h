// How the web front's HTTP server holds its connections: one thread per connection (up to
// a limit), each request given a bounded time to arrive, every wait cut short when the
// server stops, and event streams counted apart from the connections that carry requests,
// so neither slow senders nor open tabs keep a normal request waiting.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace host::web {

struct ConnectionLimits {
  // Connections reading or answering requests at once; more are closed at once.
  std::size_t MaxRequestConnections = 128;
  // Event streams held open at once, apart from the above.
  std::size_t MaxEventStreams = 128;
  // From a request's first byte to its last: a request that takes longer is refused.
  std::chrono::milliseconds RequestArrival = std::chrono::seconds(10);
  // A kept-alive connection waits this long for its next request.
  std::chrono::milliseconds KeepAlive = std::chrono::seconds(5);
  // A write that cannot go on for this long ends the connection.
  std::chrono::milliseconds WriteStall = std::chrono::seconds(5);
  std::size_t MaxRequestsPerConnection = 100;
};

// A thread of its own for each connection; finished threads are joined as new ones come,
// the rest on shutdown.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  struct Worker {
    std::thread Thread;
    std::atomic<bool> Done = false;
  };
  void Reap();  // with FLock held
  std::mutex FLock;
  std::list<std::unique_ptr<Worker>> FWorkers;
};

// The server library's own request handling, over connections held as above. stop() ends
// the server whether or not its listening loop has started yet.
class ConnectionServer : public httplib::Server {
 public:
  explicit ConnectionServer(ConnectionLimits limits = {});

  // After binding: a backlog of pending connections as deep as the system allows (the
  // library's own is 5, and a burst of connections past it waits for the client's SYN
  // to be sent again, a second or more).
  void WidenBacklog();
  // Runs listen_after_bind; returns when the server has stopped.
  void Listen();
  // From any thread, before, during or after Listen: ends it and every connection's wait.
  void Shutdown();
  bool Stopping() const noexcept { return FStopping; }

  // Called by the handler of an event stream on its connection's thread: counts the
  // connection as a stream from now on. False when too many streams are open.
  bool BeginEventStream();
  // The stream's connection is about to end (once per BeginEventStream that succeeded).
  void EndEventStream();
  // The request being handled on this thread was not read whole: the connection is closed
  // after the answer instead of reading what follows as another request.
  static void CloseAfterAnswer();

  std::size_t EventStreams() const noexcept { return FStreams; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  void Serve(socket_t sock);

  ConnectionLimits FLimits;
  std::atomic<bool> FStopping = false;
  std::atomic<bool> FListening = false;  // Listen running
  std::atomic<bool> FListened = false;   // Listen returned
  std::atomic<std::size_t> FConnections = 0;
  std::atomic<std::size_t> FStreams = 0;
};

}  // namespace host::web
