/*
 * Builds the setting for the preferences tests. TestHome points HOME at a temporary directory that
 * has a Desktop folder, and puts the previous value back when destroyed. PrefsWorld builds an
 * engine world on a fixed clock with a program folder under that home, starts the engine on a user
 * folder under Documents, and opens dialogs wired to its engine, keys and recording UI.
 * controlValues flattens a dialog's named controls into "name=value" strings, so that two dialogs
 * or a dialog and a list of expected values can be compared.
 */
#include "prefs_world.h"

#include "platform/files.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

TestHome::TestHome()
    : oldHome(qgetenv("HOME"))
{
    qputenv("HOME", dir.path().c_str());
    // The Desktop folder is created here because the first-run default export folder is checked as
    // this path.
    std::filesystem::create_directories(dir.path() / "Desktop");
}

TestHome::~TestHome()
{
    qputenv("HOME", oldHome);
}

QString TestHome::path() const
{
    return QString::fromStdString(dir.path().string());
}

PrefsWorld::PrefsWorld(const QString &programFolder)
    : world(QDateTime(QDate(2012, 3, 5), QTime(10, 0)), path() + "/" + programFolder)
{
}

QString PrefsWorld::userFolder() const
{
    return files::documentsFolder() + "/Zelmora/Utilisateur1";
}

void PrefsWorld::start()
{
    engine.initcreate(userFolder());
}

std::unique_ptr<Preferences> PrefsWorld::open(const QUrl &service, int idleTimeoutMs)
{
    return std::make_unique<Preferences>(
        PreferencesServices{engine, world.keys, world.ui, {service, QStringLiteral("1.0.0"), idleTimeoutMs}});
}

QStringList controlValues(const Preferences &dialog)
{
    QStringList values;
    // Buttons include check boxes and radio buttons, which yield "on" or "off". Other widget kinds
    // are skipped.
    for (const QObject *child : dialog.findChildren<QObject *>()) {
        QString value;
        if (auto *field = qobject_cast<const QLineEdit *>(child))
            value = field->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(child))
            value = button->isChecked() ? "on" : "off";
        else if (auto *popup = qobject_cast<const QComboBox *>(child))
            value = popup->currentText();
        else if (auto *label = qobject_cast<const QLabel *>(child))
            value = label->text();
        else
            continue;
        // An object without a name yields an entry that starts with "=".
        values << child->objectName() + "=" + value;
    }
    return values;
}
