// The encryption of every message that carries a player's card: an ECDH P-256 agreement
// between a device and the match service, HKDF-SHA-256 to a key, AES-256-GCM per message.
// The same steps are available to a browser through WebCrypto.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kb::online {

// The key of one player in one match, known to that player's device and the service only.
struct SessionKey {
    std::array<std::uint8_t, 32> bytes{};
    bool operator==(const SessionKey&) const = default;
};

constexpr std::size_t kPublicKeyBytes = 65;  // an uncompressed P-256 point
// The HKDF salt of every session key; the browser's WebCrypto uses the same.
inline constexpr char kKeySalt[] = "kelta-boskan online 1";
constexpr std::size_t kBoxOverhead = 12 + 16;  // nonce before, tag after the text

// A fresh P-256 key pair; its private half never leaves the process.
class KeyPair {
  public:
    KeyPair();
    ~KeyPair();
    KeyPair(KeyPair&&) noexcept;
    KeyPair& operator=(KeyPair&&) noexcept;
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;

    // The public half as an uncompressed point (0x04, x, y), as WebCrypto's "raw" format.
    std::vector<std::uint8_t> publicKey() const;
    // The key shared with the holder of `peerPublic`: HKDF-SHA-256 of the ECDH secret, with
    // `context` (room and player) as the info. Nothing when peerPublic is not a point of the
    // curve.
    std::optional<SessionKey> agree(std::span<const std::uint8_t> peerPublic, std::string_view context) const;

  private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// AES-256-GCM with a random nonce: nonce, then the text, then the tag. `bound` is
// authenticated with it (who sends to whom about which room), so a box cannot be moved to
// another room, player or direction.
std::vector<std::uint8_t> seal(const SessionKey& key, std::string_view bound, std::string_view text);
// The text of a box sealed with this key and `bound`; nothing for anything else.
std::optional<std::string> openBox(const SessionKey& key, std::string_view bound, std::span<const std::uint8_t> box);

// A key made from a secret text (HKDF-SHA-256, `purpose` as the info): the same secret
// gives every service the same key. Not in the browser.
SessionKey keyFromSecret(std::string_view secret, std::string_view purpose);

// Random bytes from the operating system's generator (for room codes and the deal's seed).
void randomBytes(std::span<std::uint8_t> out);

}  // namespace kb::online
