/*
 * Works widgets through QTest the way a user does: clicks, key-by-key typing, row clicks at each
 * row's centre, and menu choices made through the window's own menu bar. Before an item is looked
 * up and its enabled state checked, a menu choice brings the window to the front and has
 * MenuBar1's shared instance refresh enabling. controlsToCover lists the window's own button names
 * plus the menu items MenuBar1 binds to it.
 */
#include "widget_driving.h"

#include "shell/menu_bar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace zeltest {

namespace {

QPoint rowCentre(QAbstractItemView &list, int row)
{
    // EXPECT rather than ASSERT: a row with an invalid rect is recorded as a failure, but the
    // caller still gets a point and clicks it.
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    EXPECT_TRUE(cell.isValid()) << "row " << row << " is not on screen";
    return cell.center();
}

} // namespace

void click(QWidget &control)
{
    QTest::mouseClick(&control, Qt::LeftButton);
}

void type(QWidget &control, const QString &text)
{
    control.setFocus();
    // A newline becomes Return; every other character is sent as text with Key_unknown, so
    // characters without a key code, such as accented letters, still arrive.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(&control, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, &control, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void selectRows(QAbstractItemView &list, std::initializer_list<int> rows)
{
    list.clearSelection();
    // Empty for the first click, which replaces the selection, then Ctrl; e.g. {2, 5} clicks row 2
    // plainly, then row 5 with Ctrl.
    Qt::KeyboardModifiers modifiers;
    for (const int row : rows) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rowCentre(list, row));
        modifiers = Qt::ControlModifier;
    }
}

void doubleClickRow(QAbstractItemView &list, int row)
{
    const QPoint where = rowCentre(list, row);
    // A plain click first, as the desktop sends one before the double click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, where);
}

QAction *menuItem(QMainWindow &window, const QString &name)
{
    for (QAction *title : window.menuBar()->actions()) {
        // Only bar entries that open a menu are searched, one level deep; submenus are not
        // descended into.
        if (!title->menu())
            continue;
        for (QAction *item : title->menu()->actions())
            if (item->objectName() == name)
                return item;
    }
    return nullptr;
}

void chooseMenuItem(QMainWindow &window, const QString &name)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    MenuBar1::shared().refreshEnabled();
    QAction *item = menuItem(window, name);
    // An ASSERT only returns from this function, so the caller's later checks still run after a
    // missing or disabled item.
    ASSERT_NE(item, nullptr) << name.toStdString() << " is not in the window's menu bar";
    ASSERT_TRUE(item->isEnabled()) << name.toStdString() << " is disabled";
    item->trigger();
}

QStringList controlsToCover(QWidget &window)
{
    QStringList names;
    // Qt's own parts (the menu bar's overflow button) are not the window's.
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (!button->objectName().startsWith(QLatin1String("qt_")))
            names << button->objectName();
    for (const QString &item : MenuBar1::shared().itemNames())
        if (MenuBar1::shared().isBound(&window, item))
            names << item;
    return names;
}

} // namespace zeltest
