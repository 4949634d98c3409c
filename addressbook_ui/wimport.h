#pragma once

#include <QWidget>

class QLabel;

// "Importation...": the notice shown while the network's user directory is imported. Modal, so that nothing
// else is started meanwhile, and movable; it goes when the import is over.
class wimport : public QWidget
{
    Q_OBJECT

public:
    explicit wimport(QWidget *parent = nullptr);

    QLabel *StaticText1() const { return m_StaticText1; }

private:
    QLabel *m_StaticText1;
};
