#pragma once

#include <QWidget>

class QLabel;
class UiServices;

// The About box: the program's name, copyright, author, version, purpose and a link to its web site.
class AboutWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AboutWindow(UiServices &ui);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Event_Open();
    QLabel *addLabel(const char *name, const QRect &geometry, int pixelSize, const QString &text);
    void StaticText5_MouseDown();

    UiServices &m_ui;
    QLabel *m_staticText3 = nullptr;
    QLabel *m_staticText5 = nullptr;
};
