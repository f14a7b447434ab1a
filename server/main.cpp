// tinktink-server: the game's own HTTP endpoints in one stateless process.
//
// Start-up order: parse the configuration, bind the port (so ${base} in the promotion sources
// can name the real address), read the content folder, print the "listening on" line, serve.
// SIGTERM and SIGINT are taken by a thread of their own (sigwait), which stops the server; the
// requests in progress are finished before the process exits.

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "server/ContentStore.h"
#include "server/Options.h"
#include "server/Routes.h"

namespace {

// The packaged library listens with a backlog of 5, which drops connections under a burst of
// clients; Linux lets a listening socket's backlog be raised by calling listen() again.
class TunedServer : public httplib::Server {
 public:
  void widenBacklog(int backlog) { ::listen(svr_sock_, backlog); }
};

std::filesystem::path besideExecutable(const char* name) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return name;
  return exe.parent_path() / name;
}

std::string urlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tinkserver;

  // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  ServerOptions options;
  std::string message;
  switch (parseCommandLine(argc, argv, options, message)) {
    case ParseOutcome::Help:
      std::fputs(message.c_str(), stdout);
      return 0;
    case ParseOutcome::Error:
      std::fprintf(stderr, "tinktink-server: %s\n", message.c_str());
      return 2;
    case ParseOutcome::Run:
      break;
  }
  if (options.content.empty()) options.content = besideExecutable("content");

  TunedServer server;
  const size_t threads = static_cast<size_t>(options.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_read_timeout(options.timeoutSeconds, 0);
  server.set_write_timeout(options.timeoutSeconds, 0);
  server.set_keep_alive_timeout(options.timeoutSeconds);
  server.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes; with Nagle's algorithm the second one waits for
  // the client's delayed ACK, some 40 ms per answer.
  server.set_tcp_nodelay(true);
  // Only GET is served; a body is never wanted.
  server.set_payload_max_length(64 * 1024);

  // The library's default also sets SO_REUSEPORT, which would let a second server share a port
  // that is in use and split the traffic silently. Only SO_REUSEADDR, so restarts bind at once.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) port = -1;
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "tinktink-server: cannot listen on %s:%d (address in use or invalid)\n",
                 options.host.c_str(), options.port);
    return 1;
  }
  server.widenBacklog(1024);
  const std::string address = "http://" + urlHost(options.host) + ":" + std::to_string(port);
  if (options.publicUrl.empty()) {
    options.publicUrl = address;
    if (options.host == "0.0.0.0" || options.host == "::") {
      std::fprintf(stderr,
                   "tinktink-server: listening on every address; links in the promotion document "
                   "name %s, give --public-url for the address clients use\n",
                   address.c_str());
    }
  }

  ContentStore store(options.content, options.publicUrl);
  if (!store.load(message)) {
    std::fprintf(stderr, "tinktink-server: %s\n", message.c_str());
    return 1;
  }
  installRoutes(server, store, options);
  store.startWatching(options.reloadMilliseconds);

  std::atomic<bool> finished{false};
  std::thread stopper([&server, &finished, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (finished) return;
    std::fprintf(stderr, "tinktink-server: stopping (%s)\n",
                 signal == SIGTERM ? "SIGTERM" : "SIGINT");
    // A signal in the instant before the accept loop starts would be lost by stop().
    while (!server.is_running() && !finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.stop();
  });

  std::printf("listening on %s\n", address.c_str());
  std::fflush(stdout);
  bool clean = server.listen_after_bind();

  // listen_after_bind can also return on its own (a failing socket); wake the stopper then.
  finished = true;
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  store.stopWatching();
  std::fprintf(stderr, "tinktink-server: stopped\n");
  return clean ? 0 : 1;
}
