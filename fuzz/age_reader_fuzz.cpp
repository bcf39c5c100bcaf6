// The age reader on arbitrary files and on files this program wrote and the input then
// changed. Either way a file that does not decrypt releases nothing; one that does
// decrypts again the same after it is encrypted anew under the seal it gave; and a file
// written here that the input changed never decrypts to other records than it held.
// The keys are the testkit's (its identity, the passphrase "password"), so that the
// testkit's files in the corpus open and the fuzzer can reach past their headers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "records/age_format.h"

namespace {
constexpr const char* TestkitIdentity = "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";
constexpr const char* TestkitPassphrase = "password";
// The testkit writes 10; above this scrypt would cost each input far too long.
constexpr int FuzzWorkFactor = 12;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "age_reader_fuzz: %s\n", what);
    std::abort();
}

IdentityList* identities = nullptr;
AgeSeal* writtenToKey = nullptr;
AgeSeal* writtenToPassphrase = nullptr;

AgeKeys Keys() {
    AgeKeys keys;
    keys.identities = identities;
    keys.askPassphrase = [](SecretBytes& into) { return into.Assign(TestkitPassphrase); };
    keys.highestWorkFactor = FuzzWorkFactor;
    return keys;
}

// Decrypts, holds the reader to its promises, and returns the status.
AgeStatus Check(std::string_view file, std::string& plain) {
    AgeSeal seal;
    AgeStatus status = AgeDecrypt(file, Keys(), plain, seal);
    if (status != AgeStatus::Decrypted) {
        if (!plain.empty()) Fail("a file that did not decrypt released bytes");
        return status;
    }
    if (seal.header.empty() || file.substr(0, seal.header.size()) != seal.header)
        Fail("the seal's header is not the file's");
    std::string again;
    AgeSeal reread;
    if (AgeDecrypt(AgeEncrypt(plain, seal), Keys(), again, reread) != AgeStatus::Decrypted || again != plain)
        Fail("encrypted anew under its own seal, the file did not decrypt the same");
    return status;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    identities = new IdentityList;
    identities->push_back(std::make_unique<X25519Identity>());
    if (!ParseIdentity(TestkitIdentity, *identities->back())) Fail("the testkit's identity");
    writtenToKey = new AgeSeal;
    writtenToPassphrase = new AgeSeal;
    if (!AgeSealToRecipients({identities->back()->recipient}, *writtenToKey) ||
        !AgeSealToPassphrase(TestkitPassphrase, FuzzWorkFactor - 2, *writtenToPassphrase))
        Fail("sealing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzInput input{{reinterpret_cast<const char*>(data), size}};
    const std::uint8_t mode = input.Byte();
    std::string plain;
    if (mode % 2 == 0) {  // the rest is the file
        Check(input.rest, plain);
        return 0;
    }
    // A file written here: records of the length the input gives, then changed at the
    // places it names (four bytes of place, one to flip by), and perhaps cut.
    const AgeSeal& seal = (mode & 2) != 0 ? *writtenToPassphrase : *writtenToKey;
    size_t length = (static_cast<size_t>(input.Byte()) << 10 | input.Byte()) % (3 * 65536);
    std::string records(length, '\0');
    for (size_t i = 0; i < length; ++i) records[i] = static_cast<char>('A' + i % 26);
    std::string file = AgeEncrypt(records, seal);
    const std::string written = file;
    while (input.rest.size() >= 5) {
        size_t at = 0;
        for (int i = 0; i < 4; ++i) at = at << 8 | input.Byte();
        std::uint8_t flip = input.Byte();
        if (flip == 0) {
            file.resize(at % (file.size() + 1));
        } else if (!file.empty()) {
            file[at % file.size()] = static_cast<char>(file[at % file.size()] ^ flip);
        }
    }
    AgeStatus status = Check(file, plain);
    if (file == written && status != AgeStatus::Decrypted) Fail("a file written here did not decrypt");
    if (status == AgeStatus::Decrypted && plain != records) Fail("a changed file decrypted to other records");
    return 0;
}
