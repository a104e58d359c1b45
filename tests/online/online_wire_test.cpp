// The pieces of online play alone: messages, cards, base64, room codes and the sealed boxes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "online/protocol/room_code.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/wire.h"

namespace kb::online {
namespace {

TEST(OnlineWire, FieldsRoundTripAndRefuseWhatIsNotAMessage) {
    Fields f;
    f.set("v", 1);
    f.set("name", std::string("a=b c"));
    const std::optional<Fields> back = Fields::decode(f.encode(), 100);
    // Stops the test here on a failed decode, since the lines below dereference the optional.
    ASSERT_TRUE(back);
    // The value holds an equals sign of its own, so the key must end at the first one on the line.
    EXPECT_EQ(back->text("name"), "a=b c");
    EXPECT_EQ(back->number("v", 1, 1), 1);

    // The NUL case gives its length, 5, because a string built from the bare literal would end at
    // the NUL and lose the byte under test.
    const struct {
        std::string bytes;
        const char* why;
    } refused[] = {
        {"v=1\nv=2\n", "a key twice"},
        {"=1\n", "an empty key"},
        {"V=1\n", "a capital in a key"},
        {"a.b=1\n", "a dot in a key"},
        {"novalue\n", "no equals sign"},
        {std::string("v=1\0\n", 5), "a NUL byte"},
        {"abcdefghijklmnopq=1\n", "a key too long"},
        {std::string(101, 'a'), "too long"},
    };
    for (const auto& c : refused) EXPECT_FALSE(Fields::decode(c.bytes, 100)) << c.why;
    // Nine lines of 5 bytes make 45, far below the limit of 1000, so it is the cap of 8 fields
    // that refuses them.
    std::string many;
    for (int i = 0; i < 9; ++i) many += "k" + std::to_string(i) + "=1\n";
    EXPECT_FALSE(Fields::decode(many, 1000, 8));
}

TEST(OnlineWire, NumbersAreStrictDecimals) {
    EXPECT_EQ(parseNumber("42", 0, 100), 42);
    EXPECT_EQ(parseNumber("-7", -10, 10), -7);
    // "101" is well formed but one past the range, and the last number exceeds a signed 64-bit
    // integer, so it must be refused and not wrap into range.
    for (const char* bad : {"", "-", "+1", " 1", "1 ", "0x10", "101", "1e3", "9999999999999999999"}) {
        EXPECT_FALSE(parseNumber(bad, -10, 100)) << bad;
    }
}

TEST(OnlineWire, Base64IsCanonical) {
    const std::vector<std::uint8_t> bytes{0, 1, 2, 250, 251};
    EXPECT_EQ(fromBase64(toBase64(bytes), 10), bytes);
    // Empty text is valid and gives an optional holding no bytes, which differs from the empty
    // optional of a refusal.
    EXPECT_EQ(fromBase64("", 10), std::vector<std::uint8_t>{});
    for (const char* bad : {"A", "AB=C", "A===", "AAA*", "AB==AAAA", "QUJD\n"})
        EXPECT_FALSE(fromBase64(bad, 10)) << bad;
    EXPECT_FALSE(fromBase64(toBase64(bytes), 4));  // longer than allowed
}

// The alphabet and padding of RFC 4648, both ways; stray bits in a last letter are refused.
TEST(OnlineWire, Base64AsTheStandardWritesIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, coded] : cases) {
        // Where char is signed, \xff is negative; the conversion to uint8_t brings it back to 255.
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(toBase64(bytes), coded) << plain;
        EXPECT_EQ(fromBase64(coded, 16), bytes) << coded;
    }
    // "f" is "Zg==": its second letter carries only two bits of data, and "h" sets one of the four
    // spare bits. "Zm9=" does the same to "Zm8=".
    for (const char* bad : {"Zh==", "Zm9=", "Z===", "Zg=A", "Zm 9"}) EXPECT_FALSE(fromBase64(bad, 16)) << bad;
}

TEST(OnlineWire, CardsRoundTripWhateverTheirTextsHold) {
    Wrestler w;
    w.pictureFile = "a,b/c%d.bmp";
    w.name = "O'Neil \n=Big\xFF";
    w.rank = -3;
    w.fightsFought = 2147483647;
    w.heightFeet = 6;
    w.heightInches = 11;
    const std::optional<Wrestler> back = cardFromText(cardText(w));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pictureFile, w.pictureFile);
    EXPECT_EQ(back->name, w.name);
    EXPECT_EQ(back->rank, -3);
    EXPECT_EQ(back->fightsFought, 2147483647);
    EXPECT_EQ(back->heightInches, 11);
    EXPECT_EQ(cardText(w).find_first_of(",/\n="), cardText(w).find(','));  // only the item commas

    // A card has nine items, so eight and ten are refused; 2147483648 is one above the largest
    // 32-bit integer.
    for (const char* bad : {"a,b,1,2,3,4,5,6", "a,b,1,2,3,4,5,6,7,8", "a,b,1,2,3,4,5,6,2147483648",
                            "a%2,b,1,2,3,4,5,6,7", "a%ZZ,b,1,2,3,4,5,6,7", "a/b,c,1,2,3,4,5,6,7"}) {
        EXPECT_FALSE(cardFromText(bad)) << bad;
    }
    // The same card twice is accepted: the second argument limits how many cards a pile has, not
    // which.
    const std::vector<Wrestler> pile{w, w};
    const auto piles = pileFromText(pileText(pile), 10);
    ASSERT_TRUE(piles);
    EXPECT_EQ(piles->size(), 2u);
    EXPECT_FALSE(pileFromText(pileText(pile), 1));
}

TEST(OnlineRoomCode, CodesAreFortyBitsEasyToReadAloudAndCaseBlind) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = newRoomCode();
        ASSERT_EQ(code.size(), 8u);
        EXPECT_EQ(code.find_first_of("01OI"), std::string::npos) << code;
        EXPECT_EQ(normalRoomCode(code), code);
        seen.insert(code);
    }
    // Among 2^40 codes, 200 draws hold 19900 pairs, so a chance repeat is about 2 in 100 million;
    // a failure here points to the generator.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(kRoomCodeSymbols.size(), 32u);  // 8 symbols of 5 bits
    EXPECT_EQ(normalRoomCode("abcd 2345"), "ABCD2345");
    // O and 1 are refused, not read as lookalikes. The dot, * and > have special meanings in NATS
    // subjects.
    for (const char* bad : {"ABCD234", "ABCD23456", "ABCD234O", "ABCD2341", "ABC.2345", "ABCD*345", "ABCD>345", ""}) {
        EXPECT_FALSE(normalRoomCode(bad)) << bad;
    }
}

TEST(OnlineSecureBox, BothSidesAgreeAndOnlyTheRightKeyAndBindingOpenABox) {
    const KeyPair device;
    const KeyPair service;
    const auto k1 = device.agree(service.publicKey(), "room 1");
    const auto k2 = service.agree(device.publicKey(), "room 1");
    ASSERT_TRUE(k1 && k2);
    EXPECT_EQ(*k1, *k2);
    // The text given to agree is part of the key: the same two key pairs get another key for
    // another room.
    EXPECT_NE(*device.agree(service.publicKey(), "room 2"), *k1);

    const std::vector<std::uint8_t> box = seal(*k1, "up", "card=secret");
    EXPECT_EQ(openBox(*k2, "up", box), "card=secret");
    EXPECT_EQ(std::string(box.begin(), box.end()).find("secret"), std::string::npos);
    // The label must match the one used to seal, so a box made for one direction cannot be passed
    // off as the other's.
    EXPECT_FALSE(openBox(*k2, "down", box));
    const KeyPair other;
    EXPECT_FALSE(openBox(*other.agree(service.publicKey(), "room 1"), "up", box));
    // Flips one bit in every seventh byte, sampling the whole box; a change at each of these
    // places must make opening fail.
    for (std::size_t i = 0; i < box.size(); i += 7) {
        std::vector<std::uint8_t> tampered = box;
        tampered[i] ^= 1;
        EXPECT_FALSE(openBox(*k2, "up", tampered)) << i;
    }
    EXPECT_FALSE(openBox(*k2, "up", std::vector<std::uint8_t>(10)));
}

TEST(OnlineSecureBox, APointOffTheCurveIsRefused) {
    const KeyPair ours;
    std::vector<std::uint8_t> bad = KeyPair().publicKey();
    // In the 65-byte form, a leading 4 and then X and Y of 32 bytes each, index 40 lies in Y. X
    // stays valid, but the changed Y no longer fits it.
    bad[40] ^= 1;
    EXPECT_FALSE(ours.agree(bad, "x"));
    EXPECT_FALSE(ours.agree(std::vector<std::uint8_t>(65, 4), "x"));
    EXPECT_FALSE(ours.agree(std::vector<std::uint8_t>(33, 2), "x"));
}

}  // namespace
}  // namespace kb::online
