/*
 * Checks, through the zelkit plugin's host, that a member binds only when its text matches
 * "ZelvaronClass." plus a declaration exactly. It also checks the registered class record: its
 * version, its flags and its fourteen console-safe methods, with no other members. Finally it
 * checks that ZelvaronPlugin::load returns null with an error that names the reason a library was
 * refused. The binding test and the record test both walk ZelvaronPlugin::declaration slot by
 * slot, so slot order must match the record's method order.
 */
#include "platform/pluginhost.h"
#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include <gtest/gtest.h>

namespace {

// Builds the qualified text bind takes: member("__init") gives "ZelvaronClass.__init".
QByteArray member(const char *text)
{
    return QByteArray("ZelvaronClass.") + text;
}

} // namespace

TEST(PluginHost, BindsEveryMethodAndTheLifecycleByExactText)
{
    const PluginHost &host = zelkitPlugin().host();
    EXPECT_NE(host.bind(member("__init")), nullptr);
    EXPECT_NE(host.bind(member("__exit")), nullptr);
    for (int slot = 0; slot < ZelvaronPlugin::SlotCount; ++slot) {
        const QByteArray declaration = ZelvaronPlugin::declaration(static_cast<ZelvaronPlugin::Slot>(slot));
        SCOPED_TRACE(declaration.constData());
        EXPECT_NE(host.bind(member(declaration)), nullptr);

        // One blank fewer, one blank more, or a blank at the end: nothing matches any more.
        QByteArray fewer = declaration;
        // Only the first blank is altered: dropping it or doubling it must break the match.
        fewer.remove(fewer.indexOf(' '), 1);
        QByteArray more = declaration;
        more.insert(more.indexOf(' '), ' ');
        EXPECT_EQ(host.bind(member(fewer)), nullptr);
        EXPECT_EQ(host.bind(member(more)), nullptr);
        EXPECT_EQ(host.bind(member(declaration + ' ')), nullptr);
    }
    // A lifecycle name under another class binds nothing.
    EXPECT_EQ(host.bind("OtherClass.__init"), nullptr);
}

TEST(PluginHost, RegisteredClassIsConsoleSafeWithConsoleSafeMethods)
{
    const PluginClassRecord *record = zelkitPlugin().host().findClass("ZelvaronClass");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->version, 9u);
    EXPECT_EQ(record->superName, nullptr);
    EXPECT_EQ(record->dataSize, 1u);
    EXPECT_EQ(record->flags, PLUGIN_CLASS_FLAG_CONSOLE_SAFE);
    // Every count but the methods is zero, so the class exposes methods alone.
    EXPECT_EQ(record->propertyCount + record->eventCount + record->eventInstanceCount + record->bindingCount
                  + record->constantCount + record->sharedPropertyCount + record->sharedMethodCount,
              0u);
    EXPECT_STREQ(record->interfaces, "");
    ASSERT_EQ(record->methodCount, 14u);
    for (uint32_t slot = 0; slot < record->methodCount; ++slot) {
        EXPECT_STREQ(record->methods[slot].declaration,
                     ZelvaronPlugin::declaration(static_cast<ZelvaronPlugin::Slot>(slot)));
        EXPECT_EQ(record->methods[slot].flags, PLUGIN_METHOD_FLAG_CONSOLE_SAFE);
        EXPECT_EQ(record->methods[slot].setter, nullptr);
    }
}

TEST(PluginHost, LibraryThatCannotServeIsRefusedAtStartUpWithTheReason)
{
    QString error;
    EXPECT_EQ(ZelvaronPlugin::load(QStringLiteral("/nonexistent/libzelkit.so"), error), nullptr);
    // The reason is matched as a substring, so other text may surround it.
    EXPECT_TRUE(error.contains(QStringLiteral("ne peut pas être chargé"))) << qPrintable(error);

    EXPECT_EQ(ZelvaronPlugin::load(QStringLiteral(FAKE_PLUGIN_NO_ENTRY), error), nullptr);
    // A library that loads but lacks the REALPluginMain entry is refused, and the error names that
    // symbol.
    EXPECT_TRUE(error.contains(QStringLiteral("REALPluginMain"))) << qPrintable(error);
}

TEST(PluginHost, DeclarationsThatBindNothingAreNamed)
{
    QString error;
    EXPECT_EQ(ZelvaronPlugin::load(QStringLiteral(FAKE_PLUGIN_ALTERED_DECLARATION), error), nullptr);
    // The library declares RBSha1 with one blank too many: the client's text is reported unbound,
    // and so is every method the library lacks; its initializer and finalizer did bind.
    const QString expected = QStringLiteral("ZelvaronClass.") + ZelvaronPlugin::declaration(ZelvaronPlugin::Sha1);
    // Splitting on newlines requires the unbound text to be a whole line of the error, not part of
    // another.
    EXPECT_TRUE(error.split(QLatin1Char('\n')).contains(expected)) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("RBCrypterMem4("))) << qPrintable(error);
    // No mention of __init means the lifecycle members bound and go unreported.
    EXPECT_FALSE(error.contains(QStringLiteral("__init"))) << qPrintable(error);
}
