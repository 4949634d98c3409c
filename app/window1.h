#pragma once

#include <QMainWindow>

class BusyWheel;
class QFrame;
class QLabel;
class QPushButton;

// The main window: the three everyday actions, the version, one status line and the busy wheel.
// Closing it ends the program.
class Window1 : public QMainWindow
{
    Q_OBJECT

public:
    // The open main window, or a new one when none is open.
    static Window1 *shared();
    // The open main window without making one.
    static Window1 *existing();

    void setStatus(const QString &text);
    void setBusy(bool on);

signals:
    // The three buttons.
    void BevelButton1_Action();
    void BevelButton2_Action();
    void BevelNouveau_Action();
    // The close box: the window stays until the program ends, which the application may refuse.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Window1();

    void Event_Open();
    QPushButton *addBevelButton(const char *name, const QString &caption, int left, const QString &helpTag);
    QLabel *addLabel(const char *name, const QRect &geometry, Qt::Alignment alignment);

    QWidget *m_content = nullptr;
    QPushButton *m_bevelButton1 = nullptr;
    QLabel *m_status = nullptr;
    BusyWheel *m_chasingArrows1 = nullptr;
    QPushButton *m_bevelButton2 = nullptr;
    QPushButton *m_bevelNouveau = nullptr;
    QLabel *m_versiontexte = nullptr;
    QFrame *m_line1 = nullptr;
};
