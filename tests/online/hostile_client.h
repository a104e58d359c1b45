// A hostile client for the online tests: NATS's own text protocol, spoken by hand over TCP
// (the players' user) or over WebSocket (the page's user, no password), so that a test can
// ask the server for anything a player's credentials might get: any subscription, in any
// queue group, any publication, and see exactly what the server refuses and what it delivers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kb::online {

// The prefix of the room subjects of an older protocol: no service hears it any more, and
// what a hostile client sends there must count for nothing.
inline constexpr std::string_view kRetiredRoomPrefix = "kb.room.";

class HostileClient {
  public:
    struct Message {
        std::string subject;
        std::string reply;
        std::string body;
    };

    // Connects and says CONNECT with `user` and `password` (none when empty); false when the
    // server did not answer a PING after it.
    bool open(int port, bool websocket, const std::string& user, const std::string& password) {
        websocket_ = websocket;
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        if (websocket_) {
            const std::string upgrade =
                "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
            writeAll(upgrade);
            std::string head;
            while (head.find("\r\n\r\n") == std::string::npos) {
                const std::string more = readSome(2000);
                if (more.empty()) return false;
                head += more;
            }
            if (head.find(" 101 ") == std::string::npos) return false;
            frames_ = head.substr(head.find("\r\n\r\n") + 4);
        }
        std::string connectLine = R"(CONNECT {"verbose":false,"pedantic":false,"headers":true,"no_responders":true)";
        if (!user.empty()) connectLine += R"(,"user":")" + user + R"(","pass":")" + password + "\"";
        connectLine += "}\r\n";
        send(connectLine);
        return roundTrip().find("-ERR") == std::string::npos && !closed_;
    }
    ~HostileClient() {
        if (fd_ >= 0) close(fd_);
    }

    // Sends protocol text as it is.
    void send(const std::string& text) {
        if (!websocket_) return writeAll(text);
        // A client's frame: binary, masked.
        std::string frame;
        frame += static_cast<char>(0x82);
        if (text.size() < 126) {
            frame += static_cast<char>(0x80 | text.size());
        } else {
            frame += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((text.size() >> shift) & 0xff);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
        writeAll(frame);
    }

    // A subscription, with a queue group when one is given; false when the server refused it.
    bool subscribe(const std::string& subject, const std::string& queue = {}) {
        send("SUB " + subject + (queue.empty() ? "" : " " + queue) + " " + std::to_string(++sids_) + "\r\n");
        return roundTrip().find("Permissions Violation") == std::string::npos;
    }
    // A publication (with a reply subject when one is given); false when the server refused it.
    bool publish(const std::string& subject, const std::string& body, const std::string& reply = {}) {
        send("PUB " + subject + (reply.empty() ? "" : " " + reply) + " " + std::to_string(body.size()) + "\r\n" + body +
             "\r\n");
        return roundTrip().find("Permissions Violation") == std::string::npos;
    }
    // Everything that came until now and for `ms` more.
    void listen(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end && !closed_) {
            take(readSome(50));
        }
    }
    bool closed() const { return closed_; }
    const std::vector<Message>& messages() const { return messages_; }
    // Every error line the server sent.
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    void writeAll(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                closed_ = true;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // Raw bytes from the socket within ms; empty when none came.
    std::string readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return {};
        char buffer[65536];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed_ = true;
            return {};
        }
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    // Protocol text out of what came (WebSocket frames unwrapped).
    void take(const std::string& bytes) {
        if (!websocket_) {
            text_ += bytes;
        } else {
            frames_ += bytes;
            for (;;) {
                if (frames_.size() < 2) break;
                std::size_t length = static_cast<std::uint8_t>(frames_[1]) & 0x7f;
                std::size_t head = 2;
                if (length == 126) {
                    if (frames_.size() < 4) break;
                    length = (static_cast<std::uint8_t>(frames_[2]) << 8) | static_cast<std::uint8_t>(frames_[3]);
                    head = 4;
                } else if (length == 127) {
                    if (frames_.size() < 10) break;
                    length = 0;
                    for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<std::uint8_t>(frames_[2 + i]);
                    head = 10;
                }
                if (frames_.size() < head + length) break;
                const int opcode = frames_[0] & 0x0f;
                if (opcode == 1 || opcode == 2 || opcode == 0) text_ += frames_.substr(head, length);
                if (opcode == 8) closed_ = true;
                frames_.erase(0, head + length);
            }
        }
        parse();
    }
    void parse() {
        for (;;) {
            const std::size_t end = text_.find("\r\n");
            if (end == std::string::npos) return;
            const std::string line = text_.substr(0, end);
            if (line.starts_with("MSG ") || line.starts_with("HMSG ")) {
                std::vector<std::string> words;
                for (std::size_t at = 0; at <= line.size();) {
                    const std::size_t space = std::min(line.find(' ', at), line.size());
                    words.push_back(line.substr(at, space - at));
                    at = space + 1;
                }
                const bool headers = line.starts_with("HMSG ");
                const std::size_t size = std::stoul(words.back());
                if (text_.size() < end + 2 + size + 2) return;
                Message m;
                m.subject = words[1];
                const std::size_t fixed = headers ? 5 : 4;
                if (words.size() > fixed) m.reply = words[3];
                m.body = text_.substr(end + 2, size);
                messages_.push_back(m);
                text_.erase(0, end + 2 + size + 2);
                continue;
            }
            if (line == "PING") send("PONG\r\n");
            if (line == "PONG") ++pongs_;
            if (line.starts_with("-ERR")) errors_.push_back(line);
            sinceMark_ += line + "\n";
            text_.erase(0, end + 2);
        }
    }
    // A PING and everything up to its PONG: what the server said to what was sent before.
    std::string roundTrip() {
        sinceMark_.clear();
        const int want = pongs_ + 1;
        send("PING\r\n");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pongs_ < want && !closed_ && std::chrono::steady_clock::now() < end) take(readSome(100));
        return sinceMark_;
    }

    int fd_ = -1;
    bool websocket_ = false;
    bool closed_ = false;
    int sids_ = 0;
    int pongs_ = 0;
    std::string frames_;
    std::string text_;
    std::string sinceMark_;
    std::vector<Message> messages_;
    std::vector<std::string> errors_;
};

}  // namespace kb::online
