// ECDH P-256, HKDF-SHA-256 and AES-256-GCM through OpenSSL.
#include "online/protocol/secure_box.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace kb::online {

namespace {

// Makes keys and boxes with OpenSSL. KeyPair::agree has peerKey check the other side's point,
// computes the ECDH secret and hands it to derivedKey; keyFromSecret enters at derivedKey with a
// secret text instead. The SessionKey that results is what seal and openBox work with, and those
// two share one layout of nonce, text and tag. A peer key or box that cannot be used gives
// nothing, while a failure to make a key pair, seal or draw random bytes throws. The curve is
// P-256 under OpenSSL's name.
constexpr char kCurve[] = "prime256v1";
// Together these must equal kBoxOverhead, by which openBox measures the text. Twelve bytes is also
// the nonce length OpenSSL assumes for GCM, so it is not set anywhere.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// These deleters let the functions below return or throw at any step without freeing OpenSSL
// objects by hand.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

PkeyPtr peerKey(std::span<const std::uint8_t> point) {
    // The size is tested first, so point[0] is not read from an empty span. 0x04 marks an
    // uncompressed point.
    if (point.size() != kPublicKeyBytes || point[0] != 0x04) return nullptr;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
    // The parameters only point at the curve's name and the caller's bytes, so both must outlive
    // the fromdata call. The casts are there because the constructors take non-const pointers; a
    // length of 0 makes OpenSSL measure the name itself.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kCurve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(point.data()),
                                          point.size()),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) return nullptr;
    // Owned before the check, so that a refused key is freed too.
    PkeyPtr owned(key);
    // A point off the curve would leak bits of our private key through the agreement.
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, owned.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
    return owned;
}

// A session key from a shared secret (HKDF with SHA-256 over the game's salt), bound to
// what it is for; nothing when the library fails.
std::optional<SessionKey> derivedKey(std::span<const std::uint8_t> secret, std::string_view info) {
    PkeyCtxPtr kdf(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    SessionKey key;
    // Goes in as the room in the buffer, which is also how many bytes HKDF is asked for: 32.
    std::size_t keyLength = key.bytes.size();
    // The context must be initialised for deriving before it takes the hash, salt, secret and
    // info. The salt goes in without its closing zero, 21 bytes, as the browser's side does; one
    // byte more and the two would derive different keys.
    if (!kdf || EVP_PKEY_derive_init(kdf.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(kdf.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_salt(kdf.get(), reinterpret_cast<const unsigned char*>(kKeySalt),
                                    static_cast<int>(sizeof kKeySalt - 1)) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(kdf.get(), secret.data(), static_cast<int>(secret.size())) <= 0 ||
        EVP_PKEY_CTX_add1_hkdf_info(kdf.get(), reinterpret_cast<const unsigned char*>(info.data()),
                                    static_cast<int>(info.size())) <= 0 ||
        EVP_PKEY_derive(kdf.get(), key.bytes.data(), &keyLength) <= 0) {
        return std::nullopt;
    }
    return key;
}

}  // namespace

// Kept out of the header so that it needs no OpenSSL; the WebCrypto build defines its own Key.
struct KeyPair::Key {
    PkeyPtr pkey;
};

KeyPair::KeyPair() : key_(std::make_unique<Key>()) {
    key_->pkey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
    if (!key_->pkey) throw std::runtime_error("no P-256 key could be made");
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Key.
// A moved-from KeyPair holds no Key, so publicKey and agree must not be called on it.
KeyPair::~KeyPair() = default;
KeyPair::KeyPair(KeyPair&&) noexcept = default;
KeyPair& KeyPair::operator=(KeyPair&&) noexcept = default;

std::vector<std::uint8_t> KeyPair::publicKey() const {
    std::vector<std::uint8_t> out(kPublicKeyBytes);
    std::size_t length = 0;
    // The length is checked as well, since another point format would have another size: a
    // compressed P-256 point takes 33 bytes.
    if (EVP_PKEY_get_octet_string_param(key_->pkey.get(), OSSL_PKEY_PARAM_PUB_KEY, out.data(), out.size(), &length) !=
            1 ||
        length != kPublicKeyBytes) {
        throw std::runtime_error("the public key could not be read");
    }
    return out;
}

// Both sides reach the same key only with the same `context`, byte for byte. A difference raises
// no error here; it shows later, when a box does not open.
std::optional<SessionKey> KeyPair::agree(std::span<const std::uint8_t> peerPublic, std::string_view context) const {
    const PkeyPtr peer = peerKey(peerPublic);
    if (!peer) return std::nullopt;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_->pkey.get(), nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0) {
        return std::nullopt;
    }
    // The secret is the 32-byte x coordinate of the shared point. It goes through HKDF before use,
    // which also ties the key to `context`.
    std::array<std::uint8_t, 32> secret{};
    std::size_t secretLength = secret.size();
    if (EVP_PKEY_derive(ctx.get(), secret.data(), &secretLength) <= 0 || secretLength != secret.size()) {
        return std::nullopt;
    }
    return derivedKey(secret, context);
}

std::vector<std::uint8_t> seal(const SessionKey& key, std::string_view bound, std::string_view text) {
    // A text of 100 bytes gives a box of 128: the nonce in bytes 0 to 11, the text in 12 to 111,
    // the tag in 112 to 127.
    std::vector<std::uint8_t> box(kNonceBytes + text.size() + kTagBytes);
    // A new nonce for each box: GCM loses its protection when one repeats under the same key.
    randomBytes(std::span(box.data(), kNonceBytes));
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The order is fixed by GCM: key and nonce, then `bound`, then the text, and the tag only
    // after the final step. The null output marks `bound` as authenticated but not encrypted. It
    // is not stored in the box, so the opener must supply the same text.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), box.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(bound.data()),
                          static_cast<int>(bound.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), box.data() + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), box.data() + kNonceBytes + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, box.data() + kNonceBytes + text.size()) != 1) {
        throw std::runtime_error("a message could not be sealed");
    }
    return box;
}

std::optional<std::string> openBox(const SessionKey& key, std::string_view bound, std::span<const std::uint8_t> box) {
    // Keeps the subtraction below from wrapping round. A box of exactly 28 bytes passes and holds
    // an empty text.
    if (box.size() < kBoxOverhead) return std::nullopt;
    const std::size_t textLength = box.size() - kBoxOverhead;
    std::string text(textLength, '\0');
    std::array<std::uint8_t, kTagBytes> tag{};
    // Copied out because the call that sets the tag takes a non-const pointer.
    std::copy(box.end() - kTagBytes, box.end(), tag.begin());
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The text is decrypted before its tag is compared, which happens in the final step. So `text`
    // must not be used or returned until that step has succeeded; a wrong key, another `bound` or
    // a changed byte ends there.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), box.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(bound.data()),
                          static_cast<int>(bound.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()), &length, box.data() + kNonceBytes,
                          static_cast<int>(textLength)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + length, &length) != 1) {
        return std::nullopt;
    }
    return text;
}

// The secret is taken by length, so it may hold zero bytes, as when hiddenName passes a raw key.
// An empty one throws instead of giving a key.
SessionKey keyFromSecret(std::string_view secret, std::string_view purpose) {
    const std::optional<SessionKey> key =
        secret.empty() ? std::nullopt
                       : derivedKey({reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()}, purpose);
    if (!key) throw std::runtime_error("a key could not be made from the secret");
    return *key;
}

void randomBytes(std::span<std::uint8_t> out) {
    // Throws so that no caller goes on with unfilled bytes; seal depends on this for its nonces.
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
}

}  // namespace kb::online
