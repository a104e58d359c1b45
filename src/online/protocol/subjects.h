// The subjects of online play, shared by the devices and the match services. Who may use
// which is the server's configuration (packaging/online/nats-server.conf): devices publish
// on kb.join.*, kb.svc.* and kb.m.*, and hear only inboxes; only the services' user may
// subscribe to those three, kb.join.* only in the services' queue group, and only it may
// subscribe to the services' own inboxes (kServiceInboxPrefix), where JetStream answers.
#pragma once

#include <string>
#include <string_view>

namespace kb::online {

// Any service answers: who it is and the public key a join is sealed to.
inline constexpr std::string_view kHelloSubject = "kb.join.hello";
// Any service answers: it takes over a match whose service is gone.
inline constexpr std::string_view kResumeSubject = "kb.join.resume";
inline constexpr std::string_view kServiceQueue = "kb-match";
// What the services' requests (JetStream and key-value among them) are answered on.
inline constexpr std::string_view kServiceInboxPrefix = "_KBS";
inline constexpr std::string_view kDeviceInboxPrefix = "_INBOX.";
inline constexpr std::string_view kServiceSubjectPrefix = "kb.svc.";
inline constexpr std::string_view kMatchSubjectPrefix = "kb.m.";

// One service's own subject, for the joins sealed to it.
inline std::string serviceSubject(std::string_view serviceId) {
    return std::string(kServiceSubjectPrefix) + std::string(serviceId);
}
// The subject of one match: its token is random and travels only sealed.
inline std::string matchSubject(std::string_view token) {
    return std::string(kMatchSubjectPrefix) + std::string(token);
}
// Where a device hears its views, and where the server says that nobody holds its match.
inline std::string viewSubject(std::string_view inbox) {
    return std::string(inbox) + ".view";
}
inline std::string goneSubject(std::string_view inbox) {
    return std::string(inbox) + ".gone";
}

// What the keys of a join are agreed for and its boxes bound to (the version is in them).
inline constexpr std::string_view kJoinContext = "kb2 join";
inline constexpr std::string_view kJoinedBinding = "kb2 joined";

// A token of random letters and digits (a match's subject, a service's name): 130 bits.
std::string newToken();
// True for a token newToken could have made.
bool plainToken(std::string_view token);

}  // namespace kb::online
