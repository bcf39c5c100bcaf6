#pragma once
// The plain text of an age file encrypted to identity, opened by the program's own age
// layer; the test fails where it does not open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "records/age_format.h"

inline std::string DecryptedFor(const std::string& bytes, const X25519Identity& identity) {
    IdentityList identities;
    identities.push_back(std::make_unique<X25519Identity>());
    EXPECT_TRUE(ParseIdentity(IdentityText(identity), *identities[0]));
    AgeKeys keys;
    keys.identities = &identities;
    std::string plain;
    AgeSeal seal;
    EXPECT_EQ(AgeDecrypt(bytes, keys, plain, seal), AgeStatus::Decrypted);
    return plain;
}
