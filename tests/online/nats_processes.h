// For the online tests that run the real thing: nats-server with the project's configuration
// on 127.0.0.1, match services and games as processes of their own. Every process is stopped
// by the test, and every wait has a limit.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/protocol/nats_link.h"
#include "online/service/match_service.h"
#include "online/service/nats_store.h"

extern char** environ;

namespace kb::online {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kPlayerPassword[] = "player-test-password";
constexpr char kMatchPassword[] = "match-test-password";
constexpr char kMatchSecret[] = "the-services-test-secret";

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A process of the test, its output in a file; killed when the object goes. It starts in
// `folder` when one is given.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, fs::path out,
          const fs::path& folder = {})
        : out_(std::move(out)) {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { kill(SIGKILL); }
    pid_t pid() const { return pid_; }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void kill(int signal) {
        if (pid_ > 0 && !done_) ::kill(pid_, signal);
        if (signal == SIGKILL) wait(10s);
    }
    // The exit status, or -1 when it has not ended within `limit`.
    int wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                done_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }
    std::string output() const { return readFile(out_); }
    std::string name() const { return out_.stem().string(); }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }
    // Waits until the output holds `text`; false after `limit`.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (said(text)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

  private:
    fs::path out_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

class NatsProcesses : public ::testing::Test {
  protected:
    ~NatsProcesses() override {
        if (portsLock_ >= 0) close(portsLock_);
    }
    void SetUp() override {
        char pattern[] = "/tmp/kb-online-XXXXXX";
        scratch_ = mkdtemp(pattern);
        // Ports of their own for every test, so that nothing of the last one can answer. Runs
        // side by side are given bases of their own (KB_TEST_PORT_BASE) by the test list.
        static int tests = 0;
        const char* base = std::getenv("KB_TEST_PORT_BASE");
        basePort_ = reservePorts((base != nullptr ? std::atoi(base) : 20000 + static_cast<int>(getpid() % 200) * 100) +
                                 kPortsPerTest * tests++);
        ASSERT_GT(basePort_, 0) << "no free ports";
    }
    void TearDown() override {
        // A failed test shows what every process of it said.
        if (HasFailure()) {
            for (const auto& child : children_)
                std::printf("--- %s\n%s", child->name().c_str(), child->output().c_str());
        }
        children_.clear();
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
        if (portsLock_ >= 0) close(portsLock_);
        portsLock_ = -1;
    }

    // A test's ports (basePort_ and the nine after it): from `from` on, the first base that
    // no other run of these tests holds (a lock file, kept until the end of the test; another
    // copy of the suite, started at the same time, goes on to the next base) and whose ports
    // nothing else listens on now.
    int reservePorts(int from) {
        const fs::path locks = fs::temp_directory_path() / "kb-test-ports";
        std::error_code ignored;
        fs::create_directories(locks, ignored);
        for (int tried = 0, base = from; tried < 2000; ++tried, base += kPortsPerTest) {
            if (base < 1024 || base + kPortsPerTest > 65535) base = 20000;
            const int fd = open((locks / std::to_string(base)).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0 && portsFree(base)) {
                portsLock_ = fd;
                return base;
            }
            close(fd);
        }
        return 0;
    }

    static bool portsFree(int base) {
        for (int port = base; port < base + kPortsPerTest; ++port) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0) close(fd);
            if (!free) return false;
        }
        return true;
    }

    Child& spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                 const std::string& name, const fs::path& folder = {}) {
        children_.push_back(std::make_unique<Child>(args, env, scratch_ / (name + ".out"), folder));
        return *children_.back();
    }

    // A NATS server with the shipped configuration; `routes` join it to others in a cluster.
    Child& startServer(const std::string& name, int port, const std::string& cluster = {}) {
        fs::path config = KB_NATS_CONFIG;
        if (!cluster.empty()) {
            config = scratch_ / (name + ".conf");
            // nats-server resolves an include beside the including file: a copy goes there.
            fs::copy_file(KB_NATS_CONFIG, scratch_ / "nats-server.conf", fs::copy_options::overwrite_existing);
            std::ofstream(config) << "include \"nats-server.conf\"\n" << cluster;
        }
        fs::create_directories(scratch_ / name);
        Child& server = spawn({KB_NATS_SERVER, "-c", config.string()},
                              {{"KB_NATS_HOST", "127.0.0.1"},
                               {"KB_NATS_PORT", std::to_string(port)},
                               {"KB_WS_PORT", std::to_string(port + 1)},
                               {"KB_NATS_NAME", name},
                               {"KB_NATS_STORE", (scratch_ / name).string()},
                               {"KB_PLAYER_PASSWORD", kPlayerPassword},
                               {"KB_BROWSER_PASSWORD", "browser-test-password"},
                               {"KB_MATCH_PASSWORD", kMatchPassword}},
                              name);
        EXPECT_TRUE(server.waitFor("Server is ready", 10s)) << server.output();
        return server;
    }

    // A game folder whose roster is the first `wrestlers` shipped ones, no pause after a turn.
    fs::path gameFolder(const std::string& name, int wrestlers, int turnDelay = 0) {
        const fs::path folder = scratch_ / name;
        fs::create_directories(folder / "data");
        fs::copy(fs::path(KB_GAME_DIR) / "sprites", folder / "sprites", fs::copy_options::recursive);
        fs::copy(fs::path(KB_GAME_DIR) / "data" / "kelta_boskan_card_2.dat", folder / "data");
        std::ifstream shipped(fs::path(KB_GAME_DIR) / "data" / "kelta_boskan_card.dat");
        std::ofstream roster(folder / "data" / "kelta_boskan_card.dat");
        std::string line;
        for (int i = 0; i < wrestlers && std::getline(shipped, line); ++i) roster << line << "\n";
        std::ofstream(folder / "data" / "options.ini") << "0,0," << wrestlers << ",0," << turnDelay << "\r\n";
        return folder;
    }

    Child& startService(const std::string& name, int port, const fs::path& folder) {
        Child& service = spawn(
            {KB_MATCH_BINARY, "--server", "nats://127.0.0.1:" + std::to_string(port), "--game-folder", folder.string()},
            {{"KELTA_BOSKAN_MATCH_USER", "match"},
             {"KELTA_BOSKAN_MATCH_PASSWORD", kMatchPassword},
             {"KELTA_BOSKAN_MATCH_SECRET", kMatchSecret}},
            name);
        EXPECT_TRUE(service.waitFor("serving", 10s)) << service.output();
        return service;
    }

    std::string playerUrl(int port) const {
        return std::string("nats://player:") + kPlayerPassword + "@127.0.0.1:" + std::to_string(port);
    }

    Child& startPlayer(const std::string& name, int port, const std::vector<std::string>& how, int turnDelay = 0) {
        std::vector<std::string> args{KB_PLAYER_BINARY, gameFolder(name, 10, turnDelay).string()};
        args.insert(args.end(), how.begin(), how.end());
        return spawn(args, {{"KELTA_BOSKAN_SERVER", playerUrl(port)}}, name);
    }

    // A connection as the services make it (the match store as they see it); with
    // `sharedDelivery` its messages are handed on by the client's shared threads, as theirs are.
    Connection serviceConnection(int port, bool sharedDelivery = false) {
        std::string error;
        return connectTo(std::string("nats://match:") + kMatchPassword + "@127.0.0.1:" + std::to_string(port), 5000,
                         error, ServiceConnection{std::string(kServiceInboxPrefix), sharedDelivery});
    }
    static SessionKey recordKey() { return keyFromSecret(kMatchSecret, kRecordKeyPurpose); }

    // The first match in the store, as the services see it, for which `wanted` holds; nothing
    // when none comes within ten seconds.
    template <typename Wanted>
    std::optional<MatchRecord> storedMatch(int port, Wanted wanted) {
        std::string error;
        Connection nc = serviceConnection(port);
        if (!nc) return std::nullopt;
        std::unique_ptr<KeyValueStore> store = KeyValueStore::open(nc.get(), error);
        for (int attempt = 0; store && attempt < 250; ++attempt) {
            for (const std::string& key : store->keys()) {
                const auto entry = key.starts_with("m.") ? store->get(key) : std::nullopt;
                const auto text = entry ? openValue(recordKey(), key, entry->value) : std::nullopt;
                const auto record = text ? decodeRecord(*text) : std::nullopt;
                if (record && wanted(*record)) return record;
            }
            std::this_thread::sleep_for(40ms);
        }
        return std::nullopt;
    }
    // The code of the room that waits for a friend, read from the match store.
    std::string waitingRoomCode(int port) {
        const auto record =
            storedMatch(port, [](const MatchRecord& r) { return !r.quick && r.phase == Phase::waiting; });
        return record ? record->room : std::string();
    }

    static void expectSameWinner(const Child& a, const Child& b) {
        for (const char* winner : {"result PLAYER 1 WON!!!", "result PLAYER 2 WON!!!"}) {
            EXPECT_EQ(a.said(winner), b.said(winner)) << a.output() << "\n---\n" << b.output();
        }
        EXPECT_TRUE(a.said("result PLAYER")) << a.output();
    }

    fs::path scratch_;
    static constexpr int kPortsPerTest = 10;
    int basePort_ = 0;
    int portsLock_ = -1;
    std::vector<std::unique_ptr<Child>> children_;
};

}  // namespace kb::online
