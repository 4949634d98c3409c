#pragma once

#include "engine/window_views.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

// "Création de la base de données": the progress of an index rebuild. The rebuild keeps the event loop waiting
// until it is done, save for the turns this window gives it now and then to be drawn.
class wprogress : public QWidget, public ProgressWindowView
{
    Q_OBJECT

public:
    wprogress();

    QProgressBar *ProgressBar1() const { return m_ProgressBar1; }
    QLabel *StaticText1() const { return m_StaticText1; }
    QLabel *StaticText2() const { return m_StaticText2; }

    void Show() override;
    void setFolder(const QString &text, int maximum) override;
    void setMessage(int position, const QString &id) override;
    void Close() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void letTheLoopRun();

    QProgressBar *m_ProgressBar1;
    QLabel *m_StaticText1;
    QLabel *m_StaticText2;
    QElapsedTimer m_sinceTurn;
    int m_messagesSinceTurn = 0;
    bool m_closing = false;
};
