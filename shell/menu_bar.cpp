/*
 * Builds the five menus from a static layout table into one shared object that owns every item's
 * action, and routes each triggered item by name through dispatch. Handlers are bound per target
 * and item name. Dispatch tries the focused widget, the active window and the application target
 * in that order, then falls back to quitting or to standard text editing. Enabling is recomputed
 * from that same line before a menu shows, on each focus change, after each binding and on
 * attaching: an item is enabled when a target in the line has bound it, when standard editing can
 * act on the focus, or when it has the quit role.
 */
#include "shell/menu_bar.h"

#include "shell/standard_edit.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

using Item = MenuBar1::ItemEntry;
using Class = MenuBar1::ItemClass;

// "Cmd" is the command modifier of the Mac; Qt maps Ctrl to it there and uses Ctrl elsewhere.
QKeySequence shortcutOf(const QString &macText)
{
    // Example: "Cmd+S" becomes "Ctrl+S" before parsing. Text without "Cmd+" is parsed unchanged.
    QString text = macText;
    text.replace("Cmd+", "Ctrl+");
    return QKeySequence(text, QKeySequence::PortableText);
}

QAction::MenuRole roleOf(Class itemClass)
{
    // On macOS Qt moves items with the quit, preferences and application-specific roles into the
    // application menu. Every plain item gets NoRole, so it stays in its own menu.
    switch (itemClass) {
    case Class::QuitMenuItem:
        return QAction::QuitRole;
    case Class::PrefsMenuItem:
        return QAction::PreferencesRole;
    case Class::AppleMenuItem:
        return QAction::ApplicationSpecificRole;
    case Class::MenuItem:
        break;
    }
    return QAction::NoRole;
}

} // namespace

const QList<MenuBar1::MenuEntry> &MenuBar1::layout()
{
    // Built once on the first call. The constructor reads it by index 0 to 4, so this list must
    // keep at least five menus in that order.
    static const QList<MenuEntry> menus = {
        {"FileMenu", "Fichier",
         {
             Item{"saveasitem", "Enregistrer Sous...", "Cmd+S"},
             Item{"UntitledItem", "-", ""},
             Item{"FichierFermer", "Fermer", "Cmd+W"},
             Item{"UntitledMenu5", "-", ""},
             Item{"CheckMail", "Relever le courrier", "Cmd+M"},
             Item{"SendMail", "Envoyer le courrier en attente", "Cmd+E"},
             Item{"UntitledMenu4", "-", ""},
             Item{"FichierFormatdImpression", "Format d'Impression...", ""},
             Item{"Imprimer", "Imprimer...", "Cmd+P"},
             Item{"FileQuit", "Quitter", "Cmd+Q", Class::QuitMenuItem},
         }},
        {"EditMenu", "Édition",
         {
             Item{"EditUndo", "Annuler", "Cmd+Z"},
             Item{"UntitledMenu3", "-", ""},
             Item{"EditCut", "Couper", "Cmd+X"},
             Item{"EditCopy", "Copier", "Cmd+C"},
             Item{"EditPaste", "Coller", "Cmd+V"},
             Item{"EditClear", "Effacer", ""},
             Item{"UntitledMenu2", "-", ""},
             Item{"EditSelectAll", "Tout Sélectionner", "Cmd+A"},
             Item{"UntitledMenu1", "-", ""},
             Item{"preferences", "Préférences...", "", Class::PrefsMenuItem},
         }},
        {"ClasseursMenu", "Classeurs",
         {
             Item{"ClasseursEntrée", "Entrée", "Cmd+1"},
             Item{"ClasseursSortie", "Sortie", "Cmd+0"},
             Item{"ClasseursEnvoyés", "Envoyés", ""},
             Item{"ClasseursCorbeille", "Corbeille", ""},
         }},
        {"MessagesMenu", "Messages",
         {
             Item{"NouveauMessage", "NouveauMessage", "Cmd+N"},
             Item{"replytosender", "Répondre…", "Cmd+R"},
             Item{"UntitledMenu0", "-", ""},
             Item{"messagedetruire", "Détruire", "Cmd+D"},
         }},
        {"AideMenu", "Aide",
         {
             Item{"AideManuel", "Manuel en ligne…", ""},
             Item{"AppleAproposdZelmora…", "À propos de Zelmora-A…", "", Class::AppleMenuItem},
             Item{"lastversion", "Mises à jour...", ""},
             Item{"about", "-", "", Class::AppleMenuItem},
         }},
    };
    return menus;
}

MenuBar1 &MenuBar1::shared()
{
    // Owned by the application so that its menus go before the QApplication does.
    static QPointer<MenuBar1> instance;
    // The QPointer turns null if the application deletes the object, so a later call builds a
    // fresh one rather than returning a dangling reference.
    if (!instance)
        instance = new MenuBar1;
    return *instance;
}

MenuBar1::MenuBar1()
    : QObject(qApp)
{
    // Built in layout order, so m_menus, and with it each bar from left to right, follows the
    // table.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
    // Keyboard shortcuts act without the menus being shown, so the enabling follows the focus too.
    connect(qApp, &QApplication::focusChanged, this, &MenuBar1::refreshEnabled);
}

MenuBar1::~MenuBar1()
{
    // The menus have no parent and a QMenuBar does not take them over, so they are deleted here.
    // The actions have this object as parent and go with it.
    qDeleteAll(m_menus);
}

void MenuBar1::Untitled1() { buildMenu(layout().at(0)); }
void MenuBar1::Untitled2() { buildMenu(layout().at(1)); }
void MenuBar1::Untitled3() { buildMenu(layout().at(2)); }
void MenuBar1::Untitled4() { buildMenu(layout().at(3)); }
void MenuBar1::Untitled5() { buildMenu(layout().at(4)); }

void MenuBar1::buildMenu(const MenuEntry &menuEntry)
{
    auto menu = new QMenu(menuEntry.caption);
    menu->setObjectName(menuEntry.name);
    // Enabling is recomputed just before this menu opens, so it matches whatever has the focus at
    // that moment.
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::refreshEnabled);
    for (const ItemEntry &entry : menuEntry.items) {
        const bool separator = entry.caption == "-";
        // A separator keeps no text: the style would draw it as a section title beside the line.
        auto action = new QAction(separator ? QString() : entry.caption, this);
        action->setObjectName(entry.name);
        action->setMenuRole(roleOf(entry.itemClass));
        if (separator) {
            action->setSeparator(true);
        } else {
            if (!entry.shortcut.isEmpty())
                action->setShortcut(shortcutOf(entry.shortcut));
            const QString name = entry.name;
            // The name is captured by value. Triggering the action, by menu or by shortcut, goes
            // through dispatch exactly as an outside call does.
            connect(action, &QAction::triggered, this, [this, name] { dispatch(name); });
        }
        menu->addAction(action);
        // Separators are recorded too, under their own names; refreshEnabled skips them. Inserting
        // a name already present would replace its earlier action.
        m_items.insert(entry.name, action);
    }
    m_menus.append(menu);
}

QAction *MenuBar1::item(const QString &name) const
{
    return m_items.value(name);
}

QMenu *MenuBar1::menu(const QString &name) const
{
    // Linear search by the layout's menu name, such as "EditMenu". Returns null when none matches.
    for (QMenu *m : m_menus) {
        if (m->objectName() == name)
            return m;
    }
    return nullptr;
}

QStringList MenuBar1::itemNames() const
{
    QStringList names;
    // Read from the table rather than from m_items, so the names come in menu order, separators
    // included.
    for (const MenuEntry &menuEntry : layout()) {
        for (const ItemEntry &entry : menuEntry.items)
            names.append(entry.name);
    }
    return names;
}

QMenuBar *MenuBar1::attachTo(QMainWindow *window)
{
    // menuBar creates the window's bar if it has none. The same QMenu objects are added to every
    // window's bar.
    QMenuBar *bar = window->menuBar();
    for (QMenu *m : m_menus)
        bar->addMenu(m);
    refreshEnabled();
    return bar;
}

void MenuBar1::setApplicationTarget(QObject *target)
{
    m_applicationTarget = target;
}

void MenuBar1::bind(QObject *target, const QString &itemName, Handler handler)
{
    // Only names from the layout may be bound; the check runs in debug builds only.
    Q_ASSERT(m_items.contains(itemName));
    // Scans every binding to see whether this target is new, so the destroyed connection below is
    // made once per target, not once per binding.
    const bool firstBinding = std::none_of(m_handlers.begin(), m_handlers.end(),
                                           [target](const auto &entry) { return entry.first.first == target; });
    // Binding the same target and name again replaces the earlier handler.
    m_handlers[{target, itemName}] = std::move(handler);
    if (firstBinding)
        connect(target, &QObject::destroyed, this, &MenuBar1::forget);
    refreshEnabled();
}

bool MenuBar1::isBound(const QObject *target, const QString &itemName) const
{
    return handlerFor(target, itemName) != nullptr;
}

const MenuBar1::Handler *MenuBar1::handlerFor(const QObject *target, const QString &itemName) const
{
    // The key pairs the target's address with the item name. The returned pointer points into the
    // map and stays valid until that binding is removed.
    const auto found = m_handlers.find({target, itemName});
    return found == m_handlers.end() ? nullptr : &found->second;
}

void MenuBar1::forget(QObject *target)
{
    // Runs from the destroyed signal and removes every binding of the target, so a later object at
    // the same address cannot reach an old handler.
    std::erase_if(m_handlers, [target](const auto &entry) { return entry.first.first == target; });
}

QList<QObject *> MenuBar1::dispatchLine() const
{
    QList<QObject *> line;
    if (QWidget *front = QApplication::activeWindow()) {
        if (QWidget *focus = front->focusWidget())
            line.append(focus);
        // With no active window, the line holds at most the application target. Otherwise a
        // binding on the focused field wins over one on its window.
        line.append(front);
    }
    if (m_applicationTarget)
        line.append(m_applicationTarget);
    return line;
}

bool MenuBar1::dispatch(const QString &itemName)
{
    // Handlers run in turn until one returns true. A false return, as EditFieldSelectAll's handler
    // gives, lets the next target try.
    for (QObject *target : dispatchLine()) {
        const Handler *handler = handlerFor(target, itemName);
        if (handler && (*handler)())
            return true;
    }
    // What nothing of the program handled is left to the platform.
    if (item(itemName) && item(itemName)->menuRole() == QAction::QuitRole) {
        QCoreApplication::quit();
        return true;
    }
    // Example: Cmd+A in an EditFieldSelectAll. The field's handler selects everything and returns
    // false, so selectAll runs again here, provided the field holds text.
    return StandardEdit::perform(itemName, QApplication::focusWidget());
}

void MenuBar1::refreshEnabled()
{
    // Built once for all items, from the same line that dispatch walks, so enabling and dispatch
    // see the same targets.
    const QList<QObject *> line = dispatchLine();
    QWidget *focus = QApplication::focusWidget();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        QAction *action = it.value();
        if (action->isSeparator())
            continue;
        const QString &name = it.key();
        // An item bound by any target in the line is enabled, even if its handler would then
        // return false.
        bool enabled = action->menuRole() == QAction::QuitRole || StandardEdit::canPerform(name, focus);
        for (QObject *target : line)
            enabled = enabled || isBound(target, name);
        action->setEnabled(enabled);
    }
}
