#pragma once
// Starts the scripted document server (tests/server/docserver.py) on
// 127.0.0.1 for one test and stops it again. Each test gets its own server on a
// port the system picks, so tests may run in parallel. The server also stops
// by itself when the test process goes away, because its standard input (a
// pipe held here) closes then.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/HttpClient.h"
#include "support/TestSupport.h"

extern char** environ;

namespace quillon::test {

class DocServer {
  public:
    // `args` are docserver.py options such as {"--reply", "bom"}; a log file
    // in a private folder is always added.
    explicit DocServer(std::vector<std::string> args = {})
        : DocServer("docserver.py", std::move(args)) {}
    // Another script of this folder that takes --log and prints its port
    // first in the same way (hostileserver.py).
    DocServer(const char* script, std::vector<std::string> args) {
        logPath_ = (dir_ / "requests.log").string();
        std::vector<std::string> argv = {
            "python3", (sourceDir() / "tests" / "server" / script).string(), "--log", logPath_};
        argv.insert(argv.end(), args.begin(), args.end());
        start(argv);
    }
    ~DocServer() { stop(); }
    DocServer(const DocServer&) = delete;
    DocServer& operator=(const DocServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) +
               "/RavelockServer/OfficeServer.jsp";
    }
    // Everything the server logged so far (see docserver.py for the format).
    std::string log() const { return readFile(logPath_); }
    // With --store: what the server keeps as the document (or the
    // accessory) of the record id's bytes; nullopt when it keeps none.
    std::optional<std::string> stored(const std::string& recordId, bool accessory = false) const {
        static const char digits[] = "0123456789abcdef";
        std::string path = accessory ? "/accessories/" : "/stored/";
        for (unsigned char c : recordId) {
            path += digits[c >> 4];
            path += digits[c & 15];
        }
        const HttpResult r = HttpClient().get("http://127.0.0.1:" + std::to_string(port_) + path);
        if (r.outcome != HttpResult::Outcome::Answered || r.status != 200) return std::nullopt;
        return r.body;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    void start(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> cargv;
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        if (rc != 0) {
            pid_ = -1;
            close(out[0]);
            return;
        }
        // The first line is the port. The generous limit only guards against
        // a server that never starts; it measures nothing.
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 60000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
    }

    void stop() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

    TempDir dir_;
    std::string logPath_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: the socket is bound, so no one
// else gets the port, but never listens, so connections are refused.
class ClosedPort {
  public:
    ClosedPort() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() {
        if (fd_ >= 0) close(fd_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/RavelockServer/OfficeServer.jsp";
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// What a failure test talks to: hostileserver.py in the given mode, or,
// without a mode, a port where nothing listens.
class HostileEndpoint {
  public:
    explicit HostileEndpoint(const char* mode) {
        if (mode) server_.emplace("hostileserver.py", std::vector<std::string>{"--mode", mode});
    }
    bool ready() const { return !server_ || server_->running(); }
    std::string url() const { return server_ ? server_->url() : closed_.url(); }

  private:
    ClosedPort closed_;
    std::optional<DocServer> server_;
};

// One request as the server decoded and logged it.
struct LoggedRequest {
    std::string method, path, contentType;
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, std::string>> fields;  // raw bytes
    std::string error;
    size_t bodyLength = 0;
    std::string bodySha256;
};

inline std::string unhex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<LoggedRequest> parseLog(const std::string& log) {
    std::vector<LoggedRequest> requests;
    std::istringstream in(log);
    std::string line;
    LoggedRequest r;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "request") {
            r = LoggedRequest{};
            words >> r.method >> r.path;
        } else if (key == "content-type") {
            std::getline(words >> std::ws, r.contentType);
        } else if (key == "problem") {
            std::string text;
            std::getline(words >> std::ws, text);
            r.problems.push_back(text);
        } else if (key == "field") {
            std::string name, value;
            words >> name >> value;
            r.fields.emplace_back(unhex(name), unhex(value));
        } else if (key == "error") {
            std::string hex;
            words >> hex;
            r.error = unhex(hex);
        } else if (key == "body") {
            words >> r.bodyLength >> r.bodySha256;
        } else if (key == "end") {
            requests.push_back(r);
        }
    }
    return requests;
}

}  // namespace quillon::test
