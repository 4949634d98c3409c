#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The program's one menu bar. Commands reach their code only through item names: the application
// object and each window class bind the names of the items that act on them, and choosing an item
// runs the handler bound to its name in the focused field, the frontmost window or the application.
class MenuBar1 : public QObject
{
    Q_OBJECT

public:
    // True when the command was handled; false lets it go on to the next in line.
    using Handler = std::function<bool()>;

    enum class ItemClass { MenuItem, QuitMenuItem, PrefsMenuItem, AppleMenuItem };

    struct ItemEntry
    {
        QString name;
        QString caption; // "-" makes a separator
        QString shortcut; // as written for the Mac ("Cmd+S"); empty for none
        ItemClass itemClass = ItemClass::MenuItem;
    };

    struct MenuEntry
    {
        QString name;
        QString caption;
        QList<ItemEntry> items;
    };

    ~MenuBar1() override;

    // Created with its menus on first use, after the QApplication; kept until the program ends.
    static MenuBar1 &shared();

    // The menus and items, left to right and top to bottom.
    static const QList<MenuEntry> &layout();

    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;
    QStringList itemNames() const;

    // Gives a window its own bar showing the shared menus.
    QMenuBar *attachTo(QMainWindow *window);

    // A target is the application object, a window or a text field; its bindings go with it.
    void bind(QObject *target, const QString &itemName, Handler handler);
    bool isBound(const QObject *target, const QString &itemName) const;

    // Runs the command of an item as choosing it does; false when nothing handled it.
    bool dispatch(const QString &itemName);

    // Enables each item that something in front could handle, as before the menus show.
    void refreshEnabled();

    // Where the application object's own handlers live (the last in the dispatch line).
    void setApplicationTarget(QObject *target);

private:
    MenuBar1();

    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();
    void buildMenu(const MenuEntry &menuEntry);

    QList<QObject *> dispatchLine() const;
    const Handler *handlerFor(const QObject *target, const QString &itemName) const;
    void forget(QObject *target);

    QList<QMenu *> m_menus;
    QHash<QString, QAction *> m_items;
    std::map<std::pair<const QObject *, QString>, Handler> m_handlers;
    QPointer<QObject> m_applicationTarget;
};
