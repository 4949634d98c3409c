/*
 * Builds the notice shown during an import: a fixed-size, application-modal dialog holding one
 * word-wrapped, plain-text label.
 */
#include "addressbook_ui/wimport.h"

#include <QLabel>

wimport::wimport(QWidget *parent)
    : QWidget(parent)
    , m_StaticText1(new QLabel(this))
{
    setObjectName("wimport");
    setWindowTitle(QStringLiteral("Importation..."));
    // Customising the hints and keeping only the title leaves no close, minimise or maximise
    // button, so the user cannot dismiss the notice.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(428, 88);
    m_StaticText1->setObjectName("StaticText1");
    m_StaticText1->setGeometry(20, 12, 388, 64);
    m_StaticText1->setWordWrap(true);
    m_StaticText1->setTextFormat(Qt::PlainText);
    m_StaticText1->setText(QStringLiteral("Importation en cours. Ceci peut prendre quelques minutes si le nombre "
                                          "d'utilisateurs à importer est conséquent..."));
}
