// ECDH P-256, HKDF-SHA-256 and AES-256-GCM through the browser's WebCrypto: the same boxes,
// byte for byte, as secure_box.cpp makes with OpenSSL, so one match service serves both.
// WebCrypto answers with promises; the game waits for them as it waits for a sleep.
#include <emscripten.h>

#include <stdexcept>

#include "online/protocol/secure_box.h"

// Kept as written (the formatter does not know JavaScript).
// clang-format off
// The key pairs of this page, by number; their private halves cannot be exported.
EM_ASYNC_JS(int, kb_crypto_new_pair, (std::uint8_t* publicOut), {
    try {
        var pair = await crypto.subtle.generateKey({name: 'ECDH', namedCurve: 'P-256'}, false, ['deriveBits']);
        var raw = new Uint8Array(await crypto.subtle.exportKey('raw', pair.publicKey));
        if (raw.length !== 65) return 0;
        HEAPU8.set(raw, publicOut);
        Module.kbKeyPairs = Module.kbKeyPairs || {next: 1, pairs: {}};
        var id = Module.kbKeyPairs.next++;
        Module.kbKeyPairs.pairs[id] = pair;
        return id;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, kb_crypto_drop_pair, (int id), {
    if (Module.kbKeyPairs) delete Module.kbKeyPairs.pairs[id];
});

// HKDF-SHA-256 of the ECDH secret with the salt and the context as info, 32 bytes out. A
// point off the curve is refused by importKey.
EM_ASYNC_JS(int, kb_crypto_agree, (int id, const std::uint8_t* peer, int peerBytes, const char* salt, int saltBytes,
                                   const char* info, int infoBytes, std::uint8_t* out), {
    var pair = Module.kbKeyPairs && Module.kbKeyPairs.pairs[id];
    if (!pair) return 0;
    var peerRaw = HEAPU8.slice(peer, peer + peerBytes);
    var saltRaw = HEAPU8.slice(salt, salt + saltBytes);
    var infoRaw = HEAPU8.slice(info, info + infoBytes);
    try {
        var peerKey = await crypto.subtle.importKey('raw', peerRaw, {name: 'ECDH', namedCurve: 'P-256'}, false, []);
        var secret = await crypto.subtle.deriveBits({name: 'ECDH', public: peerKey}, pair.privateKey, 256);
        var material = await crypto.subtle.importKey('raw', secret, 'HKDF', false, ['deriveBits']);
        var key = await crypto.subtle.deriveBits({name: 'HKDF', hash: 'SHA-256', salt: saltRaw, info: infoRaw},
                                                 material, 256);
        HEAPU8.set(new Uint8Array(key), out);
        return 1;
    } catch (e) {
        return 0;
    }
});

// AES-256-GCM with a 16-byte tag after the text, `bound` authenticated with it. encrypt is 1
// to seal, 0 to open; the key of the last few sessions is kept imported.
EM_ASYNC_JS(int, kb_crypto_gcm, (int encrypt, const std::uint8_t* key, const std::uint8_t* nonce, const char* bound,
                                 int boundBytes, const std::uint8_t* input, int inputBytes, std::uint8_t* out), {
    var keyRaw = HEAPU8.slice(key, key + 32);
    var nonceRaw = HEAPU8.slice(nonce, nonce + 12);
    var boundRaw = HEAPU8.slice(bound, bound + boundBytes);
    var inputRaw = HEAPU8.slice(input, input + inputBytes);
    try {
        var name = Array.prototype.join.call(keyRaw, '.');
        var keys = Module.kbGcmKeys = Module.kbGcmKeys || new Map();
        var cryptoKey = keys.get(name);
        if (!cryptoKey) {
            cryptoKey = await crypto.subtle.importKey('raw', keyRaw, 'AES-GCM', false, ['encrypt', 'decrypt']);
            if (keys.size >= 4) keys.clear();
            keys.set(name, cryptoKey);
        }
        var how = {name: 'AES-GCM', iv: nonceRaw, additionalData: boundRaw, tagLength: 128};
        var result = new Uint8Array(encrypt ? await crypto.subtle.encrypt(how, cryptoKey, inputRaw)
                                            : await crypto.subtle.decrypt(how, cryptoKey, inputRaw));
        HEAPU8.set(result, out);
        return result.length;
    } catch (e) {
        return -1;
    }
});

EM_JS(void, kb_crypto_random, (std::uint8_t* out, int bytes), {
    for (var at = 0; at < bytes; at += 65536) {
        crypto.getRandomValues(HEAPU8.subarray(out + at, out + Math.min(bytes, at + 65536)));
    }
});
// clang-format on

namespace kb::online {

namespace {

constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = kBoxOverhead - kNonceBytes;

}  // namespace

struct KeyPair::Key {
    int id = 0;
    std::vector<std::uint8_t> publicKey = std::vector<std::uint8_t>(kPublicKeyBytes);
    ~Key() {
        if (id != 0) kb_crypto_drop_pair(id);
    }
};

KeyPair::KeyPair() : key_(std::make_unique<Key>()) {
    key_->id = kb_crypto_new_pair(key_->publicKey.data());
    if (key_->id == 0) throw std::runtime_error("no P-256 key could be made");
}

KeyPair::~KeyPair() = default;
KeyPair::KeyPair(KeyPair&&) noexcept = default;
KeyPair& KeyPair::operator=(KeyPair&&) noexcept = default;

std::vector<std::uint8_t> KeyPair::publicKey() const {
    return key_->publicKey;
}

std::optional<SessionKey> KeyPair::agree(std::span<const std::uint8_t> peerPublic, std::string_view context) const {
    if (peerPublic.size() != kPublicKeyBytes || peerPublic[0] != 0x04) return std::nullopt;
    SessionKey session;
    const std::string_view salt = kKeySalt;
    if (kb_crypto_agree(key_->id, peerPublic.data(), static_cast<int>(peerPublic.size()), salt.data(),
                        static_cast<int>(salt.size()), context.data(), static_cast<int>(context.size()),
                        session.bytes.data()) != 1) {
        return std::nullopt;
    }
    return session;
}

std::vector<std::uint8_t> seal(const SessionKey& key, std::string_view bound, std::string_view text) {
    std::vector<std::uint8_t> box(kNonceBytes + text.size() + kTagBytes);
    randomBytes(std::span(box.data(), kNonceBytes));
    const int made = kb_crypto_gcm(1, key.bytes.data(), box.data(), bound.data(), static_cast<int>(bound.size()),
                                   reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()),
                                   box.data() + kNonceBytes);
    if (made != static_cast<int>(text.size() + kTagBytes)) throw std::runtime_error("a message could not be sealed");
    return box;
}

std::optional<std::string> openBox(const SessionKey& key, std::string_view bound, std::span<const std::uint8_t> box) {
    if (box.size() < kBoxOverhead) return std::nullopt;
    std::string text(box.size() - kBoxOverhead, '\0');
    // The plain text is never longer than what it came in; the buffer holds the tag's room too.
    std::vector<std::uint8_t> out(box.size());
    const int opened = kb_crypto_gcm(0, key.bytes.data(), box.data(), bound.data(), static_cast<int>(bound.size()),
                                     box.data() + kNonceBytes, static_cast<int>(box.size() - kNonceBytes), out.data());
    if (opened != static_cast<int>(text.size())) return std::nullopt;
    std::copy(out.begin(), out.begin() + opened, text.begin());
    return text;
}

void randomBytes(std::span<std::uint8_t> out) {
    kb_crypto_random(out.data(), static_cast<int>(out.size()));
}

}  // namespace kb::online
