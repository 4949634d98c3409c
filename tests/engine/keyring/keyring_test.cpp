#include "engine/password_store.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

namespace {

// Runs inside a private session bus with a Secret Service of its own (see with_keyring.sh).
TEST(KeyringPasswordStore, KeepsThePasswordInTheSecretService)
{
    KeyringPasswordStore store;
    ASSERT_TRUE(store.available());
    EXPECT_FALSE(store.read("/home/u/Documents/Zelmora/Utilisateur1").has_value());
    ASSERT_TRUE(store.write("/home/u/Documents/Zelmora/Utilisateur1", QString::fromUtf8("mot de passe é")));
    EXPECT_EQ(store.read("/home/u/Documents/Zelmora/Utilisateur1"), QString::fromUtf8("mot de passe é"));
    ASSERT_TRUE(store.write("/home/u/Documents/Zelmora/Utilisateur1", ""));
    EXPECT_EQ(store.read("/home/u/Documents/Zelmora/Utilisateur1"), QString());
}

} // namespace
