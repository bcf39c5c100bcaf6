// The age format: every vector of the age testkit decrypted as it expects, the pieces
// (HKDF, Bech32, keys) held against their published examples, and files this program
// writes read back, with every kind of damage told apart.
#include "records/age_format.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include "tests/support/file_bytes.h"
#ifdef LUNAVUE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Returns lowercase digits, two per byte and zero-padded, so 0x0b gives "0b". Comparisons with
// expected digests are plain string equality, so case and padding matter.
std::string Hex(const unsigned char* data, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        text += pair;
    }
    return text;
}

// Digests the whole buffer in one call. The size comes from the view, so zero bytes inside the
// data are hashed too.
std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return Hex(digest, sizeof digest);
}

// ---------------------------------------------------------------- the testkit

struct Vector {
    std::string name;
    // Stays empty when the vector has no expect line. For a vector not marked armored, Expected
    // then returns an empty list and the test fails.
    std::string expect;
    // The SHA-256 of the plaintext in lowercase hex, not the plaintext itself. It is compared only
    // when decryption succeeds.
    std::string payload;
    std::vector<std::string> identities;
    // Every passphrase line is kept, but the test answers with the first one.
    std::vector<std::string> passphrases;
    bool armored = false;
    bool compressed = false;
    std::string file;
};

// A vector is a block of "key: value" lines, a blank line, then the age file. Returns false when
// the blank line is absent or a header line has no ": ", and the vector may then be partly filled.
bool ReadVector(const std::string& name, Vector& vector) {
    std::string bytes = FileBytes(FIXTURES_DIR "/age_testkit/" + name);
    // Takes the first blank line, because the age file behind it may be binary and hold the same
    // two bytes again.
    size_t blank = bytes.find("\n\n");
    if (blank == std::string::npos) return false;
    vector.name = name;
    std::istringstream lines(bytes.substr(0, blank));
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos) return false;
        // The value starts after the colon and the space: for "expect: no match" the colon is at 6
        // and the value starts at 8. A later ": " stays in the value.
        std::string key = line.substr(0, colon), value = line.substr(colon + 2);
        // Keys not listed here are ignored. A repeated expect or payload overwrites the earlier
        // one, while identities and passphrases add up in file order.
        if (key == "expect") vector.expect = value;
        if (key == "payload") vector.payload = value;
        if (key == "identity") vector.identities.push_back(value);
        if (key == "passphrase") vector.passphrases.push_back(value);
        if (key == "armored") vector.armored = value == "yes";
        if (key == "compressed") vector.compressed = value == "zlib";
    }
    // Skips both newlines of the separator. The bytes are still compressed if the vector says so,
    // and the caller has to inflate them before use.
    vector.file = bytes.substr(blank + 2);
    return true;
}

#ifdef LUNAVUE_HAVE_ZLIB
// Replaces bytes with their inflated form and returns true only if the zlib stream reached its
// end. On a data error or a cut stream, bytes is still overwritten with whatever came out.
bool Inflate(std::string& bytes) {
    std::string out;
    // Zeroed because inflateInit reads the allocator and input fields; null allocators make zlib
    // use its own.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    // zlib reads straight from this string, so bytes must stay unchanged until the loop is over.
    // That is why the output is gathered in a separate string.
    stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    char buffer[65536];
    int status;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what this round produced. The last
        // round usually fills only part of the buffer.
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (status == Z_OK);
    inflateEnd(&stream);
    bytes = out;
    // Z_OK keeps the loop going, so any other status ends it. Input that stops early ends with
    // Z_BUF_ERROR once no progress is possible, and so counts as failure.
    return status == Z_STREAM_END;
}
#endif

// Returns an empty list when the folder cannot be opened. The test asserts that the list is not
// empty, so a missing folder fails rather than passing with nothing checked.
std::vector<std::string> VectorNames() {
    std::vector<std::string> names;
    DIR* folder = opendir(FIXTURES_DIR "/age_testkit");
    if (folder == nullptr) return names;
    while (const dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        // The dot test drops "." and ".." along with hidden files. Any other entry is taken as a
        // vector and must parse.
        if (name[0] != '.' && name != "README.md") names.push_back(name);
    }
    closedir(folder);
    // readdir promises no order; sorting makes runs and their failure traces repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// What the testkit's expectations are in this reader's words. Armored vectors are
// refused as armor whatever they hold, unless the text before the armor is already
// wrong; the armor's own failures are failures either way.
std::vector<AgeStatus> Expected(const Vector& vector) {
    // Must come before the other tests: an armored vector that expects "success" would otherwise
    // be required to decrypt.
    if (vector.armored) return {AgeStatus::Armored, AgeStatus::HeaderFailure};
    if (vector.expect == "success") return {AgeStatus::Decrypted};
    if (vector.expect == "no match") return {AgeStatus::NoMatch};
    if (vector.expect == "HMAC failure") return {AgeStatus::HmacFailure};
    if (vector.expect == "header failure") return {AgeStatus::HeaderFailure};
    if (vector.expect == "payload failure") return {AgeStatus::PayloadFailure};
    if (vector.expect == "armor failure") return {AgeStatus::Armored, AgeStatus::HeaderFailure};
    // An unknown expectation gives an empty list, which the caller asserts against, so a new kind
    // of vector cannot slip through unnoticed.
    return {};
}

TEST(AgeTestkit, EveryVectorDecryptsAsItExpects) {
    std::vector<std::string> names = VectorNames();
    ASSERT_FALSE(names.empty()) << "no vectors in " FIXTURES_DIR "/age_testkit";
    // These guard against a run that passes without exercising much. sawSuccess needs a real
    // decryption; sawScrypt only needs a vector that carries a passphrase.
    bool sawSuccess = false, sawScrypt = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Vector vector;
        ASSERT_TRUE(ReadVector(name, vector));
        if (vector.compressed) {
#ifdef LUNAVUE_HAVE_ZLIB
            ASSERT_TRUE(Inflate(vector.file));
#else
            continue;
#endif
        }
        IdentityList identities;
        for (const std::string& text : vector.identities) {
            auto identity = std::make_unique<X25519Identity>();
            ASSERT_TRUE(ParseIdentity(text, *identity)) << text;
            identities.push_back(std::move(identity));
        }
        AgeKeys keys;
        // Only the address is stored, so the list has to outlive every use of keys.
        keys.identities = &identities;
        // Without a passphrase the callback stays unset, so a vector that has only identities is
        // decrypted with nothing to ask.
        if (!vector.passphrases.empty()) {
            sawScrypt = true;
            keys.askPassphrase = [&](SecretBytes& passphrase) { return passphrase.Assign(vector.passphrases[0]); };
        }
        std::string plain;
        AgeSeal seal;
        AgeStatus status = AgeDecrypt(vector.file, keys, plain, seal);
        std::vector<AgeStatus> expected = Expected(vector);
        ASSERT_FALSE(expected.empty()) << "expect: " << vector.expect;
        // Membership rather than equality, since armored vectors may end in either of two
        // statuses.
        EXPECT_NE(std::find(expected.begin(), expected.end(), status), expected.end())
            << "expect: " << vector.expect << ", got status " << static_cast<int>(status);
        if (status == AgeStatus::Decrypted) {
            sawSuccess = true;
            EXPECT_EQ(Sha256Hex(plain), vector.payload);
            // The header read is kept whole, so that a save can put it before a new payload.
            EXPECT_EQ(seal.header, vector.file.substr(0, seal.header.size()));
        } else {
            // Holds for payload failures too: chunks that were authentic before the bad one must
            // not reach the caller.
            EXPECT_TRUE(plain.empty()) << "a failed decryption released " << plain.size() << " bytes";
        }
    }
    EXPECT_TRUE(sawSuccess);
    EXPECT_TRUE(sawScrypt);
}

// ---------------------------------------------------------------- the pieces

std::string Unhex(std::string_view hex) {
    std::string bytes;
    // Takes two digits at a time, so "0b0c" gives the bytes 11 and 12. Empty text gives an empty
    // string, which the case without salt and info relies on; an odd last digit would be dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

TEST(AgeHkdf, MatchesTheFirstCasesOfRfc5869) {
    struct Case {
        const char* ikm;
        const char* salt;
        const char* info;
        const char* okm32;  // the first 32 bytes of the expected output
    };
    const Case cases[] = {
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"},
        // Test case 3: no salt and no info.
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.okm32);
        // HKDF output does not depend on how much is asked for, so 32 bytes must equal the start
        // of the longer published output.
        unsigned char out[32];
        HkdfSha256(Unhex(c.ikm), Unhex(c.salt), Unhex(c.info), out, sizeof out);
        EXPECT_EQ(Hex(out, sizeof out), c.okm32);
    }
}

// Only acceptance is checked, not the decoded parts. All upper or all lower case is valid, but a
// mix such as "a12UEL5L" is not, nor is a changed last character or a trailing space.
TEST(AgeBech32, TakesTheValidExamplesOfBip173AndRefusesTheInvalidOnes) {
    for (const char* valid : {"A12UEL5L", "a12uel5l", "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
                              "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w"}) {
        SCOPED_TRACE(valid);
        std::string hrp, data;
        EXPECT_TRUE(Bech32Decode(valid, hrp, data));
    }
    for (const char* invalid : {"pzry9x0s0muk", "1pzry9x0s0muk", "x1b4n0q5v", "li1dgmt3", "A1G7SGD8", "10a06t8",
                                "1qzzfhee", "a12UEL5L", "a12uel5m", "a12uel5l "}) {
        SCOPED_TRACE(invalid);
        std::string hrp, data;
        EXPECT_FALSE(Bech32Decode(invalid, hrp, data));
    }
}

TEST(AgeKeys, ReadTheTestkitsKeyAndWriteItBackAsAgeKeygenDoes) {
    // The identity of the testkit's X25519 vectors, and the public key age-keygen -y
    // gives for it.
    const std::string secret = "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";
    X25519Identity identity;
    ASSERT_TRUE(ParseIdentity(secret, identity));
    EXPECT_EQ(IdentityText(identity), secret);
    std::string recipient = RecipientText(identity.recipient);
    EXPECT_EQ(recipient.substr(0, 4), "age1");
    // Three characters of prefix, one separator, 52 for the 32-byte key (256 bits at 5 per
    // character, rounded up) and 6 of checksum make 62.
    EXPECT_EQ(recipient.size(), 62u);
    X25519Public back{};
    ASSERT_TRUE(ParseRecipient(recipient, back));
    EXPECT_EQ(back, identity.recipient);

    // A secret key is never a recipient, nor the other way round; a changed character
    // breaks the checksum.
    X25519Identity other;
    EXPECT_FALSE(ParseRecipient(secret, back));
    EXPECT_FALSE(ParseIdentity(recipient, other));
    std::string changed = secret;
    // Position 20 lies past the 16 characters of prefix and separator. Q and P both belong to the
    // Bech32 alphabet and keep the upper case, so only the checksum can give the change away.
    changed[20] = changed[20] == 'Q' ? 'P' : 'Q';
    EXPECT_FALSE(ParseIdentity(changed, other));
}

TEST(AgeKeys, KeyFilesTakeCommentsAndBlankLinesAndNameTheFirstBadLine) {
    X25519Identity one, two;
    NewIdentity(one);
    NewIdentity(two);
    struct Case {
        std::string text;
        bool parsed;
        // Compared only when parsed is true; what a failed parse leaves in the list is not
        // checked.
        size_t count;
        // Counts from 1. Zero means no line is to blame, which also covers a file that fails
        // because it holds no key at all.
        int badLine;
    };
    const std::string a = IdentityText(one), b = IdentityText(two);
    // CRLF endings and a last line without a newline are accepted. A recipient among the
    // identities is blamed on its own line, 2, and a leading space is enough to refuse a key.
    const Case cases[] = {
        {"# created: 2027-01-14T08:00:00Z\n# public key: " + RecipientText(one.recipient) + "\n" + a + "\n", true, 1,
         0},
        {a + "\r\n\r\n" + b, true, 2, 0},
        {"# only a comment\n\n", false, 0, 0},
        {"", false, 0, 0},
        {a + "\n" + RecipientText(two.recipient) + "\n", false, 0, 2},
        {" " + a + "\n", false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IdentityList identities;
        // Starts at a value no case expects, so the parser has to set it even on success.
        int badLine = -1;
        EXPECT_EQ(ParseIdentityFile(c.text, identities, badLine), c.parsed);
        EXPECT_EQ(badLine, c.badLine);
        if (c.parsed) {
            EXPECT_EQ(identities.size(), c.count);
        }
    }
    std::vector<X25519Public> recipients;
    int badLine = -1;
    EXPECT_TRUE(
        ParseRecipientsFile("# recovery\n" + RecipientText(one.recipient) + "\n" + RecipientText(two.recipient) + "\n",
                            recipients, badLine));
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[1], two.recipient);
    // A secret key put in a recipients file by mistake is refused, and its line is named.
    EXPECT_FALSE(ParseRecipientsFile(a + "\n", recipients, badLine));
    EXPECT_EQ(badLine, 1);
}

// ---------------------------------------------------------------- written and read back

// A low work factor keeps the tests quick; the files are read as any other.
constexpr int TestWorkFactor = 10;

// The pattern repeats every 23 characters, which does not divide the chunk size: 65536 leaves 9,
// so the second chunk starts with 'j' where the first starts with 'a'. Swapped or repeated chunks
// therefore show up in a comparison.
std::string PlainOfSize(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 23);
    return text;
}

// The keys point at the caller's list, which must outlive them. An empty passphrase means no
// callback at all, not a callback that answers with empty text.
AgeKeys KeysOf(const IdentityList& identities, std::string passphrase = "") {
    AgeKeys keys;
    keys.identities = &identities;
    // Captured by value because the parameter is gone once this function returns, while the
    // callback runs later inside AgeDecrypt.
    if (!passphrase.empty()) keys.askPassphrase = [passphrase](SecretBytes& into) { return into.Assign(passphrase); };
    return keys;
}

// With 65536-byte chunks the sizes cover an empty payload, one byte either side of a full chunk,
// exactly one and two chunks, and 200000, which is three full chunks and 3392 bytes.
TEST(AgeRoundTrip, EverySizeAroundTheChunksComesBackToRecipientsAndToAPassphrase) {
    IdentityList identities;
    identities.push_back(std::make_unique<X25519Identity>());
    NewIdentity(*identities[0]);
    AgeSeal toKey;
    ASSERT_TRUE(AgeSealToRecipients({identities[0]->recipient}, toKey));
    AgeSeal toPassphrase;
    ASSERT_TRUE(AgeSealToPassphrase("correct horse", TestWorkFactor, toPassphrase));
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{131072}, size_t{200000}}) {
        SCOPED_TRACE(size);
        const std::string plain = PlainOfSize(size);
        for (const AgeSeal* seal : {&toKey, &toPassphrase}) {
            std::string file = AgeEncrypt(plain, *seal);
            ASSERT_TRUE(IsAgeFile(file));
            std::string back;
            AgeSeal read;
            // Both the key and the passphrase are offered for either file, so the reader has to
            // choose by what the header asks for.
            ASSERT_EQ(AgeDecrypt(file, KeysOf(identities, "correct horse"), back, read), AgeStatus::Decrypted);
            EXPECT_EQ(back, plain);
            EXPECT_EQ(read.kind, seal->kind);
            EXPECT_EQ(read.header, seal->header);
        }
    }
    AgeSeal read;
    std::string back;
    ASSERT_EQ(AgeDecrypt(AgeEncrypt("x", toPassphrase), KeysOf(identities, "correct horse"), back, read),
              AgeStatus::Decrypted);
    // The work factor is recovered from the file itself, as the reading side is never told it.
    EXPECT_EQ(read.workFactor, TestWorkFactor);
}

TEST(AgeRoundTrip, EachOfSeveralRecipientsOpensTheFileAndAStrangerDoesNot) {
    IdentityList mine, recovery, stranger;
    for (IdentityList* list : {&mine, &recovery, &stranger}) {
        list->push_back(std::make_unique<X25519Identity>());
        NewIdentity(*list->back());
    }
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToRecipients({mine[0]->recipient, recovery[0]->recipient}, seal));
    const std::string file = AgeEncrypt("records\r\n", seal);
    for (const IdentityList* list : {&mine, &recovery}) {
        std::string back;
        AgeSeal read;
        EXPECT_EQ(AgeDecrypt(file, KeysOf(*list), back, read), AgeStatus::Decrypted);
        EXPECT_EQ(back, "records\r\n");
    }
    std::string back;
    AgeSeal read;
    // NoMatch means keys were tried and none fitted; NoIdentity below means there were none to
    // try.
    EXPECT_EQ(AgeDecrypt(file, KeysOf(stranger), back, read), AgeStatus::NoMatch);
    IdentityList none;
    EXPECT_EQ(AgeDecrypt(file, KeysOf(none), back, read), AgeStatus::NoIdentity);
    // A passphrase is no substitute for a key: a file sealed to recipients still reports that an
    // identity is missing.
    EXPECT_EQ(AgeDecrypt(file, KeysOf(none, "a passphrase"), back, read), AgeStatus::NoIdentity);
}

TEST(AgeRoundTrip, APassphraseFileAsksOnceAndTellsAWrongOneFromNoneAtAll) {
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToPassphrase("right", TestWorkFactor, seal));
    const std::string file = AgeEncrypt("records\r\n", seal);
    IdentityList none;
    std::string back;
    AgeSeal read;
    EXPECT_EQ(AgeDecrypt(file, KeysOf(none, "wrong"), back, read), AgeStatus::NoMatch);
    // No callback was set here, so the status says a passphrase is needed instead of calling one
    // wrong.
    EXPECT_EQ(AgeDecrypt(file, KeysOf(none), back, read), AgeStatus::NoPassphrase);
    int asked = 0;
    AgeKeys keys;
    keys.askPassphrase = [&](SecretBytes& into) {
        ++asked;
        return into.Assign("right");
    };
    EXPECT_EQ(AgeDecrypt(file, keys, back, read), AgeStatus::Decrypted);
    EXPECT_EQ(asked, 1);
}

// age opens no passphrase file above work factor 22 (4 GiB for scrypt), and neither is
// one opened here, nor written: it is refused before the passphrase is asked.
TEST(AgeRoundTrip, AWorkFactorAboveAgesLimitIsRefusedBeforeThePassphraseIsAsked) {
    AgeSeal seal;
    EXPECT_FALSE(AgeSealToPassphrase("right", AgeHighestWorkFactor + 1, seal));
    ASSERT_TRUE(AgeSealToPassphrase("right", TestWorkFactor, seal));
    std::string file = AgeEncrypt("records\r\n", seal);
    // Appended, not " " + a temporary: g++ 12 at -O3 warns of an overlapping copy there.
    const std::string factor = std::string(" ").append(std::to_string(TestWorkFactor)).append("\n");
    const size_t at = file.find(factor);
    ASSERT_NE(at, std::string::npos);
    file.replace(at, factor.size(), std::string(" ").append(std::to_string(AgeHighestWorkFactor + 1)).append("\n"));
    int asked = 0;
    AgeKeys keys;
    keys.askPassphrase = [&](SecretBytes& into) {
        ++asked;
        return into.Assign("right");
    };
    std::string back;
    AgeSeal read;
    // The edit also spoils the header's MAC, but checking that would need the passphrase.
    // HeaderFailure with no question asked shows that the limit is tested first.
    EXPECT_EQ(AgeDecrypt(file, keys, back, read), AgeStatus::HeaderFailure);
    EXPECT_EQ(asked, 0);
}

TEST(AgeRoundTrip, AKeptSealWritesANewPayloadUnderTheSameHeader) {
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToPassphrase("right", TestWorkFactor, seal));
    IdentityList none;
    std::string back;
    AgeSeal read;
    ASSERT_EQ(AgeDecrypt(AgeEncrypt("first", seal), KeysOf(none, "right"), back, read), AgeStatus::Decrypted);
    // The seal that came out of decryption is enough to write again; no passphrase is passed in or
    // asked for.
    const std::string again = AgeEncrypt("second", read);
    const std::string twice = AgeEncrypt("second", read);
    // Both files share one header and so one file key. A repeated nonce would encrypt two payloads
    // under the same key stream.
    EXPECT_NE(again, twice) << "the payload's nonce must be new each time";
    AgeSeal reread;
    ASSERT_EQ(AgeDecrypt(again, KeysOf(none, "right"), back, reread), AgeStatus::Decrypted);
    EXPECT_EQ(back, "second");
}

TEST(AgeDamage, EveryChangedOrCutByteIsCaughtAndTold) {
    IdentityList identities;
    identities.push_back(std::make_unique<X25519Identity>());
    NewIdentity(*identities[0]);
    AgeSeal seal;
    ASSERT_TRUE(AgeSealToRecipients({identities[0]->recipient}, seal));
    const std::string plain = PlainOfSize(70000);  // two chunks
    const std::string file = AgeEncrypt(plain, seal);
    const size_t headerEnd = seal.header.size();
    // The MAC line is the last of the header, so the search runs from the end; adding 4 steps over
    // "--- " to the first character of the MAC.
    const size_t macStart = seal.header.rfind("--- ") + 4;
    struct Case {
        const char* what;
        size_t at;
        // Lists more than one status where the flipped bit may break either the syntax or the
        // check. In the MAC, for example, the new character may or may not still be valid base64.
        std::vector<AgeStatus> expected;
    };
    // The payload starts at headerEnd with a 16-byte nonce, so headerEnd + 100 falls 84 bytes into
    // the first chunk. The nonce has no check of its own: a changed one yields another payload
    // key, and the first chunk fails.
    const Case changes[] = {
        {"the version line", 3, {AgeStatus::HeaderFailure}},
        {"the share", 12, {AgeStatus::HeaderFailure, AgeStatus::NoMatch}},
        {"the MAC", macStart + 2, {AgeStatus::HmacFailure, AgeStatus::HeaderFailure}},
        {"the nonce", headerEnd + 3, {AgeStatus::PayloadFailure}},
        {"the first chunk", headerEnd + 100, {AgeStatus::PayloadFailure}},
        {"the last chunk's tag", file.size() - 1, {AgeStatus::PayloadFailure}},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.what);
        std::string damaged = file;
        // Flipping one bit always gives a different byte, whatever the random header or ciphertext
        // holds there.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x01);
        std::string back;
        AgeSeal read;
        AgeStatus status = AgeDecrypt(damaged, KeysOf(identities), back, read);
        EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), status), c.expected.end())
            << "status " << static_cast<int>(status);
        EXPECT_TRUE(back.empty());
    }
    // The cuts drop the header's last byte, half the nonce, the whole second chunk, and the final
    // byte. The third leaves the nonce and one full chunk with its 16-byte tag intact, so only the
    // missing end-of-payload mark can reveal it.
    const size_t cuts[] = {headerEnd - 1, headerEnd + 8, headerEnd + 16 + 65536 + 16, file.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::string back;
        AgeSeal read;
        AgeStatus status = AgeDecrypt(file.substr(0, cut), KeysOf(identities), back, read);
        EXPECT_TRUE(status == AgeStatus::HeaderFailure || status == AgeStatus::PayloadFailure)
            << "status " << static_cast<int>(status);
        EXPECT_TRUE(back.empty());
    }
    std::string back;
    AgeSeal read;
    // Bytes after the last chunk must not be ignored, even though everything before them is
    // authentic.
    EXPECT_EQ(AgeDecrypt(file + "x", KeysOf(identities), back, read), AgeStatus::PayloadFailure);
    EXPECT_EQ(AgeDecrypt("-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n",
                         KeysOf(identities), back, read),
              AgeStatus::Armored);
}
}  // namespace
