/*
 * Builds a reading window and wires its controls and menu commands. Layout must run before
 * CreateControls, because CreateControls looks up the FixedLayout under the central widget and
 * places every control in it. initcreate stores the message's folder, id and slot number, then
 * loads the message and shows the window. On close, the slot number goes back to the engine.
 * Deleting the window makes the engine forget its pointer. A link clicked in the visible view goes
 * through the hidden view, which asks the user before anything is opened.
 */
#include "windows/message_window.h"

#include "windows/body_field.h"
#include "windows/fixed_layout.h"
#include "windows/message_view.h"

#include "shell/controls.h"
#include "shell/menu_bar.h"
#include "engine/gestionmail.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The design size; every rectangle passed to place is in these coordinates.
const QSize kContentSize(987, 687);
// Used both as the body font's pixel size and as the text size passed to place.
constexpr int kTextPoints = 12;
// The drawn place of the type label and of "Détail". showType always works from these values, not
// from the widgets' current geometry, so calling it again never adds up the shifts.
const QRect kTypeDrawn(51, 10, 80, 18);
const QRect kDetailDrawn(143, 9, 58, 20);

using Edge = FixedLayout::Edge;

} // namespace

MessageWindow::MessageWindow(const ReadingServices &services, QWidget *parent)
    : RegisteredWindowOf(parent)
    , m_engine(services.engine)
    , m_ui(services.ui)
    , m_printing(services.printing)
{
    // Closing destroys the window, so the destructor runs and the engine drops it.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
}

MessageWindow::~MessageWindow()
{
    m_engine.forgetWindow(this);
}

void MessageWindow::Layout()
{
    FixedLayout::documentWindow(this, "MessageWindow", kContentSize, {640, 300});
    setWindowTitle(QStringLiteral("Untitled"));
}

void MessageWindow::CreateControls()
{
    // Requires Layout to have run first; otherwise there is no FixedLayout to find.
    FixedLayout &layout = *centralWidget()->findChild<FixedLayout *>();
    const Controls make;

    // Never shown or enabled: it holds the plain text that printing and Save As read.
    m_EditFieldbody = new BodyField;
    QFont monaco(QStringLiteral("monaco"));
    monaco.setStyleHint(QFont::TypeWriter);
    monaco.setPixelSize(kTextPoints);
    m_EditFieldbody->setFont(monaco);
    m_EditFieldbody->setReadOnly(true);
    m_EditFieldbody->setFrameShape(QFrame::NoFrame);
    m_EditFieldbody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditFieldbody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout.place(m_EditFieldbody, "EditFieldbody", {73, 641, 36, 36}, Edge::kBottomLeft);
    m_EditFieldbody->setEnabled(false);
    m_EditFieldbody->hide();

    m_StaticText3 = new QLabel(QStringLiteral("Type :"));
    layout.place(m_StaticText3, "StaticText3", {8, 9, 40, 20}, 0, kTextPoints);

    m_StaticTextType = new QLabel;
    m_StaticTextType->setToolTip(
        QStringLiteral("Information sur la nature du message d'origine et son mode de cryptage éventuel."));
    layout.place(m_StaticTextType, "StaticTextType", kTypeDrawn, 0, kTextPoints);

    m_BevelButton1 = make.bevelButton(QStringLiteral("Retraiter"),
                                      QStringLiteral("Provoque un nouveau décodage du message initialement reçu "
                                                     "(décryptage si nécessaire)"));
    layout.place(m_BevelButton1, "BevelButton1", {900, 7, 79, 22}, Edge::kTopRight, kTextPoints);

    m_StaticTextPJ = new QPlainTextEdit;
    m_StaticTextPJ->setReadOnly(true);
    m_StaticTextPJ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Anchored left, right and bottom, so it widens with the window and stays at its foot; its
    // text is 9 rather than kTextPoints.
    layout.place(m_StaticTextPJ, "StaticTextPJ", {129, 607, 838, 73}, Edge::kLeft | Edge::kRight | Edge::kBottom, 9);

    m_PJButton = make.bevelButton(QStringLiteral("PJ"));
    layout.place(m_PJButton, "PJButton", {87, 607, 31, 22}, Edge::kBottomLeft, kTextPoints);

    m_CheckBoxDetail =
        make.checkBox(QStringLiteral("Détail"), QStringLiteral("Affiche l'entête détaillée du message."));
    layout.place(m_CheckBoxDetail, "CheckBoxDetail", kDetailDrawn, 0, kTextPoints);

    m_BevelButton2 = make.bevelButton(
        QStringLiteral("Exporter"),
        QStringLiteral("Provoque une exportation du corps du message sous la forme d'un fichier texte à destination "
                       "de votre logiciel de gestion dossier patient. Si vous avez configuré l'exportation "
                       "automatique dans les préférences, vous n'avez généralement pas à utiliser cette fonction."));
    layout.place(m_BevelButton2, "BevelButton2", {803, 7, 85, 22}, Edge::kTopRight, kTextPoints);

    m_BevelButton3html = make.bevelButton(QStringLiteral("html !"),
                                          QStringLiteral("un document au format html était joint au courrier, "
                                                         "cliquez sur ce bouton pour le visualiser dans le "
                                                         "navigateur web de votre machine."));
    layout.place(m_BevelButton3html, "BevelButton3html", {15, 607, 60, 22}, Edge::kBottomLeft, kTextPoints);
    m_BevelButton3html->hide();

    m_Separator1 = new QFrame;
    m_Separator1->setFrameShape(QFrame::HLine);
    m_Separator1->setFrameShadow(QFrame::Sunken);
    // Spans one pixel past each side of the 987-wide content.
    layout.place(m_Separator1, "Separator1", {-1, 0, 989, 4}, Edge::kLeft | Edge::kRight);

    // Hidden and disabled: it shows nothing and only receives the links clicked in the visible
    // view.
    m_HTMLViewer2 = new MessageView;
    layout.place(m_HTMLViewer2, "HTMLViewer2", {15, 657, 35, 23}, Edge::kBottomLeft);
    m_HTMLViewer2->setEnabled(false);
    m_HTMLViewer2->hide();

    m_HTMLViewer1 = new MessageView;
    // Anchored on every edge, so it takes up whatever size the window gains.
    layout.place(m_HTMLViewer1, "HTMLViewer1", {8, 40, 971, 555}, Edge::kAll, kTextPoints);

    connect(m_BevelButton1, &QPushButton::clicked, this, &MessageWindow::BevelButton1_Action);
    connect(m_PJButton, &QPushButton::clicked, this, &MessageWindow::PJButton_Action);
    connect(m_CheckBoxDetail, &QCheckBox::toggled, this, &MessageWindow::CheckBoxDetail_Action);
    connect(m_BevelButton2, &QPushButton::clicked, this, &MessageWindow::BevelButton2_Action);
    connect(m_BevelButton3html, &QPushButton::clicked, this, &MessageWindow::BevelButton3html_Action);
    // Every link of the view asks for a new window, which the hidden view gets and never loads.
    connect(m_HTMLViewer1, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // HTMLViewer1_NewWindow returns this hidden view, so every click reaches
        // HTMLViewer2_CancelLoad, which asks whether to open the address. MessageView's
        // setOpenLinks(false) keeps the visible view from following the link itself.
        if (HTMLViewer1_NewWindow() == m_HTMLViewer2)
            HTMLViewer2_CancelLoad(url.toString());
    });
}

void MessageWindow::showType(const QString &text)
{
    m_StaticTextType->setText(text);
    // Mail sent in several modes names each: the label grows to its text, and "Détail" moves along.
    const int width = std::max(kTypeDrawn.width(), m_StaticTextType->sizeHint().width());
    const int grown = width - kTypeDrawn.width();
    FixedLayout &layout = *centralWidget()->findChild<FixedLayout *>();
    layout.redraw(m_StaticTextType, QRect(kTypeDrawn.topLeft(), QSize(width, kTypeDrawn.height())));
    layout.redraw(m_CheckBoxDetail, kDetailDrawn.translated(grown, 0));
}

void MessageWindow::AddMenuHandlers()
{
    // One shared menu bar; each binding is tied to this window, so every reading window answers
    // its own commands.
    MenuBar1 &bar = MenuBar1::shared();
    bar.bind(this, "FichierFermer", [this] { return _FichierFermer_Action(); });
    bar.bind(this, "replytosender", [this] { return _replytosender_Action(); });
    bar.bind(this, "Imprimer", [this] { return _Imprimer_Action(); });
    bar.bind(this, "saveasitem", [this] { return _saveasitem_Action(); });
}

void MessageWindow::closeEvent(QCloseEvent *event)
{
    // Runs before the base handler, so the engine frees the slot while the window still exists.
    Event_Close();
    RegisteredWindowOf::closeEvent(event);
}

void MessageWindow::Event_Close()
{
    // fcurrentwindownum is the slot given to initcreate; it stays 0 until then.
    m_engine.KillMessageWindow(fcurrentwindownum);
}

bool MessageWindow::_FichierFermer_Action()
{
    close();
    return true;
}

bool MessageWindow::_replytosender_Action()
{
    doreplytosender();
    return true;
}

bool MessageWindow::_Imprimer_Action()
{
    DoImprimer();
    return true;
}

bool MessageWindow::_saveasitem_Action()
{
    saveas();
    return true;
}

bool MessageWindow::initcreate(int folder, const QString &id, int slot)
{
    // Reset before loading; doreplytosender passes it as the reply's security mode.
    ftypemessage = 0;
    fclasseurnum = folder;
    fMessid = id;
    fcurrentwindownum = slot;
    // Identity is set first, because loading reads the message by folder and id. false means no
    // reprocessing; the first load of an unread message marks it read.
    loadcontent(false);
    setWindowTitle(id);
    Show();
    return true;
}
