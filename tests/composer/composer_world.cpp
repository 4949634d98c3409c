/*
 * Builds a self-contained test world for the composer: a temporary HOME, a key folder, an engine
 * started on a user folder under that home, and a window factory that makes real composers and
 * reading windows. The constructor points HOME at the temporary directory before the engine
 * exists, and the destructor undoes this in reverse: it closes composers, runs deferred deletes,
 * destroys the engine, then restores HOME. Composers get their recipient picker either from
 * scripted answers or from the address book window, and count each send run. The remaining helpers
 * read back what a composer saved, through SQLite's CLI or the world's keys.
 */
#include "composer_world.h"

#include "composer/phonebook_picker.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/testing/testsupport.h"
#include "platform/zelvaron.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>

namespace {

// Stands in for a picker by returning one fixed answer; an empty optional plays the part of a
// cancel.
class Picker : public RecipientPicker
{
public:
    explicit Picker(std::optional<QList<ChosenRecipient>> answer) : m_answer(std::move(answer)) {}
    std::optional<QList<ChosenRecipient>> choose() override { return m_answer; }

private:
    std::optional<QList<ChosenRecipient>> m_answer;
};

// Adds two keys under the name, for the current calendar year and the next, each with lenkey 1 <<
// 18 (262144) and the given seed.
void addYearKeys(const zeltest::KeyFolder &keys, const std::string &name, uint32_t seed)
{
    const int year = QDate::currentDate().year();
    for (int y : {year, year + 1})
        keys.add({.name = name, .year = y, .lenkey = 1 << 18, .seed = seed});
}

} // namespace

std::unique_ptr<RecipientPicker> ScriptedPicker::make()
{
    ++uses;
    // Answers are used up front to back, and every call counts in uses. With answers [A], the
    // first make returns A, and the second returns nullopt with uses at 2.
    return std::make_unique<Picker>(answers.isEmpty() ? std::nullopt : answers.takeFirst());
}

ReadingWindowView *ComposerWindows::newReadingWindow()
{
    static NoPrinting printing;
    return new MessageWindow({*engine, world->ui, printing});
}

ComposerView *ComposerWindows::newComposer()
{
    // A test-set ui wins over the world's recorded one. The picker factory is called with the
    // composer as the address book window's parent.
    auto composer = new MessageWindowWR({*engine, ui ? *ui : world->ui, world->clock, world->keys, zelkitPlugin(),
                                         [this](QWidget *composer) -> std::unique_ptr<RecipientPicker> {
                                             if (addressBookPicker)
                                                 return std::make_unique<PhonebookPicker>(
                                                     *engine->fgestionphonebook, world->ui, composer);
                                             return picker->make();
                                         },
                                         [this] {
                                             ++sendRuns;
                                             if (sendRun)
                                                 sendRun();
                                         }});
    // QPointer lets the destructor skip composers that Qt has already deleted.
    composers.append(composer);
    return composer;
}

ComposerWorld::ComposerWorld()
{
    // HOME is saved and replaced before the engine is built, so the engine's folders land in the
    // temporary home.
    m_savedHome = qgetenv("HOME");
    qputenv("HOME", home().toLocal8Bit());
    addYearKeys(keys, "Master", 1);
    addYearKeys(keys, "cabinet", 2);
    world.keys.fKeyFolderPath = QString::fromStdString(keys.folder());
    world.keys.fdefaultKey = QStringLiteral("cabinet");
    EngineServices services = world.services();
    services.windows = &windows;
    engine = std::make_unique<gestionmail>(services);
    windows.engine = engine.get();
    windows.world = &world;
    windows.picker = &picker;
    engine->initcreate(home() + "/Documents/Zelmora/Utilisateur1");
    // initcreate chose the default key from the settings; the tests' keys stand.
    world.keys.fKeyFolderPath = QString::fromStdString(keys.folder());
    world.keys.fdefaultKey = QStringLiteral("cabinet");
}

ComposerWorld::~ComposerWorld()
{
    // Closing only schedules deletion, so deleteClosed must follow for the windows to be freed
    // while the engine they use still exists.
    for (const QPointer<MessageWindowWR> &composer : windows.composers)
        if (composer)
            composer->close();
    deleteClosed();
    engine.reset();
    // HOME goes back only after the engine is gone.
    qputenv("HOME", m_savedHome);
}

QString ComposerWorld::home() const
{
    return qtest::qpath(homeDir.path());
}

MessageWindowWR &ComposerWorld::open()
{
    int slot = -1;
    // The slot starts at -1 so a call that assigns none fails the expectation.
    engine->openNewMessageWindowWR(userfolder::kOutbox, QString(), slot);
    EXPECT_GE(slot, 1);
    return *dynamic_cast<MessageWindowWR *>(engine->fmessageWRwindow[slot]);
}

QString ComposerWorld::directory(const MessageWindowWR &composer) const
{
    return QDir(engine->fclasseurs[userfolder::kOutbox]).filePath(composer.fmessid);
}

QString ComposerWorld::infos(const MessageWindowWR &composer) const
{
    // ifnull prints NULL for absent values, and rowid keeps the rows in insertion order.
    return qtest::sqliteCli(directory(composer) + "/infos2.rdb",
                            "select token, value1, ifnull(value2, 'NULL'), ifnull(valueA, 'NULL') from infos "
                            "order by rowid");
}

QString ComposerWorld::indexed(const QString &sql) const
{
    return qtest::sqliteCli(engine->fdb.databaseFile(), sql);
}

QByteArray ComposerWorld::decrypt(const QByteArray &armoured) const
{
    QByteArray clear;
    QByteArray id;
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterMem4(armoured, clear, QByteArray::fromStdString(keys.folder()),
                                                            id),
              0);
    // The buffer is returned even when decryption fails, after the failed expectation has been
    // recorded.
    return clear;
}

void ComposerWorld::deleteClosed()
{
    // Runs pending deleteLater requests for every object at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString writeTestFile(const QString &path, const QByteArray &bytes)
{
    // Parent directories are created first, so paths such as "pièces jointes/x.pdf" can be
    // written.
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(files::replaceWhole(path, bytes)) << path.toStdString();
    return path;
}

QByteArray readBytes(const QString &path)
{
    // An absent file reads as "<missing>", which differs from any empty content a test expects.
    return files::readAll(path).value_or(QByteArray("<missing>"));
}

void saveArtifact(QWidget &window, const QString &name)
{
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/composer";
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + "/" + name)) << name.toStdString();
}
