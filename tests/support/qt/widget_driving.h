#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QAbstractItemView;
class QAction;
class QMainWindow;
class QWidget;

// The user's hand in widget tests: controls are worked by mouse and menu as a person works them, so that a
// control left unconnected shows as a control that does nothing.
namespace zeltest {

// A left click in the middle of the control.
void click(QWidget &control);

// Selects exactly these rows of a list by clicking them, Ctrl held from the second on.
void selectRows(QAbstractItemView &list, std::initializer_list<int> rows);

// Types the text into the control key by key, as a keyboard does, accented letters included; a line end is Return.
void type(QWidget &control, const QString &text);

// A double click on a row as the desktop delivers it: a click, then the double click.
void doubleClickRow(QAbstractItemView &list, int row);

// The item of that object name in the window's own menu bar; null when the bar does not show it.
QAction *menuItem(QMainWindow &window, const QString &name);

// Chooses an item of the window's menu bar with the window in front, as the user does: the menus' enabling
// is refreshed first, and a disabled or missing item is reported as a test failure and not triggered.
void chooseMenuItem(QMainWindow &window, const QString &name);

// What a table of a window's controls has to cover: the object names of its buttons, check boxes included, and
// of the menu items it binds.
QStringList controlsToCover(QWidget &window);

} // namespace zeltest
