#pragma once

#include <QString>

#include <optional>

// Where the account password is kept when the desktop offers a keyring; otherwise it stays in the
// preferences file, which only its owner can read.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;

    // True while a keyring service answers.
    virtual bool available() const = 0;
    // Nothing when the keyring holds no password under that account, or failed.
    virtual std::optional<QString> read(const QString &account) = 0;
    virtual bool write(const QString &account, const QString &password) = 0;
};

// The desktop keyring through the freedesktop Secret Service, when one runs on the session bus.
class KeyringPasswordStore : public PasswordStore
{
public:
    bool available() const override;
    std::optional<QString> read(const QString &account) override;
    bool write(const QString &account, const QString &password) override;
};
