// The composer window: its controls, its life from the engine's InitCreate to its close, and its menu command.
#include "composer/message_window_wr.h"

#include "composer/body_area.h"
#include "composer/recipient_picker.h"
#include "windows/fixed_layout.h"

#include "shell/controls.h"
#include "shell/edit_field_select_all.h"
#include "shell/menu_bar.h"
#include "engine/gestionmail.h"
#include "platform/clock.h"
#include "platform/sqldatabase.h"
#include "platform/texthelpers.h"
#include "platform/typage.h"
#include "platform/uiservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace {

// The layout is drawn for a 652 by 560 content area; the minimum keeps that width and lets the
// height shrink to 500.
const QSize kContentSize(652, 560);
constexpr int kMinimumHeight = 500;
// The point size handed to place for every control except the type popup and the separator.
constexpr int kTextPoints = 12;
// InitCreate appends a space and the message identifier to it.
const QString kTitle = QStringLiteral("Nouveau Message");

using Edge = FixedLayout::Edge;

// Each label stands right-aligned against the field it names.
constexpr Qt::Alignment kBesideField = Qt::AlignRight | Qt::AlignVCenter;

// A right-aligned label drawn in red, used for the name, first name and birth date labels.
QLabel *redLabel(const QString &text)
{
    QLabel *control = Controls().label(text, kBesideField);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    control->setPalette(palette);
    return control;
}

} // namespace

// CreateControls dereferences the FixedLayout found under the central widget, so Layout, which
// sets the window up through FixedLayout::documentWindow, must run first.
MessageWindowWR::MessageWindowWR(ComposerServices services, QWidget *parent)
    : RegisteredWindowOf(parent)
    , m_services(std::move(services))
{
    // An accepted close deletes the window, and the destructor then has the engine forget it.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
}

MessageWindowWR::~MessageWindowWR()
{
    // Runs on every destruction, including the deletion that follows an accepted close.
    m_services.engine.forgetWindow(this);
}

void MessageWindowWR::Layout()
{
    FixedLayout::documentWindow(this, "MessageWindowWR", kContentSize, {kContentSize.width(), kMinimumHeight});
    setWindowTitle(kTitle);
}

void MessageWindowWR::CreateControls()
{
    FixedLayout &layout = *centralWidget()->findChild<FixedLayout *>();
    // The controls are built in two passes before the tab chain is set, because that chain needs
    // every control in place.
    _CreateControls0(layout);
    _CreateControls1(layout);
    setFocusOrder();
}

void MessageWindowWR::_CreateControls0(FixedLayout &layout)
{
    const Controls make;

    m_ListBoxDest = new QTreeWidget;
    m_ListBoxDest->setColumnCount(kDestColumns);
    m_ListBoxDest->setRootIsDecorated(false);
    m_ListBoxDest->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ListBoxDest->setDragEnabled(false);
    m_ListBoxDest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ListBoxDest->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ListBoxDest->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_ListBoxDest->header()->setSectionsMovable(false);
    m_ListBoxDest->header()->setStretchLastSection(false);
    // The three visible columns take 50, 305 and 122 pixels, 477 of the list's 500. The mode
    // number and address columns stay hidden but still hold values, which unsentText reads.
    for (const auto &[column, width] : {std::pair{kKind, 50}, {kDisplay, 305}, {kModeText, 122}})
        m_ListBoxDest->setColumnWidth(column, width);
    m_ListBoxDest->setColumnHidden(kModeNumber, true);
    m_ListBoxDest->setColumnHidden(kAddress, true);
    // Anchored top left, so the list keeps its 500 by 92 size when the window grows.
    layout.place(m_ListBoxDest, "ListBoxDest", {58, 8, 500, 92}, Edge::kTopLeft, kTextPoints);
    // Key presses arrive at the tree itself, but double-clicks arrive at its viewport, so both are
    // filtered; eventFilter tells them apart.
    m_ListBoxDest->installEventFilter(this);
    m_ListBoxDest->viewport()->installEventFilter(this);

    m_SubjectField = make.field("Il est conseillé de donner un objet ou sujet à votre message afin que votre "
                                "correspondant puisse gérer plus facilement ses courriers reçus.");
    // Stretches with the window's width, while the patient fields keep their place at the top
    // left.
    layout.place(m_SubjectField, "SubjectField", {72, 108, 570, 22}, Edge::kLeft | Edge::kTop | Edge::kRight,
                 kTextPoints);

    // The patient block: its heading row, a left column (name, birth date, social security, AQS) and a
    // right column (address, file date, document type), each label right-aligned against its field.
    m_NomPatient = make.field();
    layout.place(m_NomPatient, "NomPatient", {92, 166, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_PrenomPatient = make.field();
    layout.place(m_PrenomPatient, "PrenomPatient", {92, 192, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_JourNaissance = make.field("jour de naissance du patient sur 2 chiffres");
    layout.place(m_JourNaissance, "JourNaissance", {92, 218, 30, 22}, Edge::kTopLeft, kTextPoints);
    m_MoisNaissance = make.field("mois de naissance du patient sur 2 chiffres");
    layout.place(m_MoisNaissance, "MoisNaissance", {126, 218, 30, 22}, Edge::kTopLeft, kTextPoints);
    m_AnneeNaissance =
        make.field("année de naissance du patient, de préférence sur 4 chiffres pour éviter les doutes");
    layout.place(m_AnneeNaissance, "AnneeNaissance", {160, 218, 50, 22}, Edge::kTopLeft, kTextPoints);
    m_Secu = make.field("optionnel : numéro de sécurité sociale du patient.");
    layout.place(m_Secu, "Secu", {92, 244, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_aqs = make.field("optionnel : AQS du patient pour publication DMP : si vide, pas de publication DMP");
    layout.place(m_aqs, "aqs", {92, 270, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_nropatient = make.field("Code patient : identifiant (unique) du patient, optionnel");
    layout.place(m_nropatient, "nropatient", {422, 140, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_adresse1 = make.field();
    layout.place(m_adresse1, "adresse1", {422, 166, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_adresse2 = make.field();
    layout.place(m_adresse2, "adresse2", {422, 192, 220, 22}, Edge::kTopLeft, kTextPoints);
    m_cp = make.field("code postal du patient sur 5 chiffres");
    layout.place(m_cp, "cp", {422, 218, 56, 22}, Edge::kTopLeft, kTextPoints);
    m_ville = make.field("Ville du patient");
    layout.place(m_ville, "ville", {482, 218, 160, 22}, Edge::kTopLeft, kTextPoints);
    m_jourdossier = make.field();
    layout.place(m_jourdossier, "jourdossier", {422, 244, 30, 22}, Edge::kTopLeft, kTextPoints);
    m_moisdossier = make.field();
    layout.place(m_moisdossier, "moisdossier", {456, 244, 30, 22}, Edge::kTopLeft, kTextPoints);
    m_anneedossier = make.field();
    layout.place(m_anneedossier, "anneedossier", {490, 244, 50, 22}, Edge::kTopLeft, kTextPoints);

    // Capped at kMaxBodyLength characters; a failure to save a dictionary word is shown in a
    // message box through the UI services.
    m_messagefield = new BodyArea(kMaxBodyLength);
    m_messagefield->tellUser = [this](const QString &text) { m_services.ui.messageBox(text); };
    // The only control anchored on all four edges, so it takes up any change in the window's size.
    layout.place(m_messagefield, "messagefield", {10, 302, 632, 178}, Edge::kAll, kTextPoints);

    m_StaticText4 = make.label("Sujet :", kBesideField);
    layout.place(m_StaticText4, "StaticText4", {10, 109, 58, 20}, Edge::kTopLeft, kTextPoints);
    m_SendButton = make.bevelButton("OK", "Met le message en file d'expédition.");
    layout.place(m_SendButton, "SendButton", {578, 8, 64, 26}, Edge::kTopRight, kTextPoints);
    connect(m_SendButton, &QPushButton::clicked, this, [this] { SendButton_Action(); });
    m_StaticText5 = make.label("Infos patient :");
    layout.place(m_StaticText5, "StaticText5", {10, 141, 96, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText6 = redLabel("Prénom:");
    layout.place(m_StaticText6, "StaticText6", {10, 193, 78, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText7 = redLabel("Nom:");
    layout.place(m_StaticText7, "StaticText7", {10, 167, 78, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText8 = make.label("Patient n°:", kBesideField);
    layout.place(m_StaticText8, "StaticText8", {330, 141, 88, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText9 = make.label("Adresse:", kBesideField);
    layout.place(m_StaticText9, "StaticText9", {330, 167, 88, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText10 = redLabel("né(e) le :");
    layout.place(m_StaticText10, "StaticText10", {10, 219, 78, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText11 = make.label("Date dossier :", kBesideField);
    layout.place(m_StaticText11, "StaticText11", {320, 245, 98, 20}, Edge::kTopLeft, kTextPoints);
    m_StaticText12 = make.label("N° Ss:", kBesideField);
    layout.place(m_StaticText12, "StaticText12", {10, 245, 78, 20}, Edge::kTopLeft, kTextPoints);

    m_entetehprim = make.checkBox("Entête H' (recommandée)",
                                  "L'usage de l'entête permet aux logiciels de vos correspondants, de localiser "
                                  "automatiquement le dossier patient correspondant ce qui évite beaucoup de "
                                  "manipulations. TRÈS FORTEMENT RECOMMANDÉ !!!");
    // It is checked before the connection is made, so entetehprim_Action does not run for this
    // default.
    m_entetehprim->setChecked(true);
    layout.place(m_entetehprim, "entetehprim", {110, 141, 200, 20}, Edge::kTopLeft, kTextPoints);
    connect(m_entetehprim, &QCheckBox::toggled, this, [this] { entetehprim_Action(); });

    m_BevelButton1 = make.bevelButton("PJ:");
    layout.place(m_BevelButton1, "BevelButton1", {10, 488, 44, 22}, Edge::kBottomLeft, kTextPoints);
    connect(m_BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
}

void MessageWindowWR::_CreateControls1(FixedLayout &layout)
{
    const Controls make;

    m_ListBoxpj = new QListWidget;
    m_ListBoxpj->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ListBoxpj->setDragEnabled(false);
    m_ListBoxpj->setAcceptDrops(false);
    m_ListBoxpj->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_ListBoxpj->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ListBoxpj->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout.place(m_ListBoxpj, "ListBoxpj", {58, 488, 542, 64}, Edge::kLeft | Edge::kRight | Edge::kBottom,
                 kTextPoints);
    // Only double-clicks matter here, so only the viewport is filtered and the list's keys are
    // not.
    m_ListBoxpj->viewport()->installEventFilter(this);

    m_BevelButton2 =
        make.bevelButton("À :", "Ouvre le carnet d'adresse pour choisir les destinataires parmi une liste.");
    layout.place(m_BevelButton2, "BevelButton2", {10, 8, 44, 22}, Edge::kTopLeft, kTextPoints);
    connect(m_BevelButton2, &QPushButton::clicked, this, [this] { BevelButton2_Action(); });
    m_BevelButtonsupdest = make.bevelButton("-", "Supression du destinataire selectionné dans la liste ci-contre");
    layout.place(m_BevelButtonsupdest, "BevelButtonsupdest", {578, 40, 30, 22}, Edge::kTopLeft,
                 kTextPoints);
    connect(m_BevelButtonsupdest, &QPushButton::clicked, this, [this] { BevelButtonsupdest_Action(); });
    m_BevelButton3 = make.bevelButton("-");
    layout.place(m_BevelButton3, "BevelButton3", {608, 488, 34, 22}, Edge::kBottomRight, kTextPoints);
    connect(m_BevelButton3, &QPushButton::clicked, this, [this] { BevelButton3_Action(); });

    m_staticaqs = make.label("AQS", kBesideField);
    layout.place(m_staticaqs, "staticaqs", {10, 271, 78, 20}, Edge::kTopLeft, kTextPoints);
    // The document type is kept for the pilot sites and never shown.
    m_PopupTypage = make.popup({}, "Type du document");
    // Placed without a point size and hidden at once; InitCreate fills it only in DMP mode and
    // never shows it.
    layout.place(m_PopupTypage, "PopupTypage", {422, 270, 220, 22}, Edge::kTopLeft);
    m_PopupTypage->hide();
    m_Statictype = make.label("Type :", kBesideField);
    layout.place(m_Statictype, "Statictype", {330, 271, 88, 20}, Edge::kTopLeft, kTextPoints);
    m_Statictype->hide();
    m_Separator1 = new QFrame;
    m_Separator1->setFrameShape(QFrame::HLine);
    m_Separator1->setFrameShadow(QFrame::Sunken);
    // A full-width line under the patient block. InitCreate hides it in DMP mode, where the AQS
    // row sits at that height.
    layout.place(m_Separator1, "Separator1", {0, 278, 652, 4}, Edge::kLeft | Edge::kTop | Edge::kRight);
}

void MessageWindowWR::setFocusOrder()
{
    const QList<QWidget *> order{m_ListBoxDest, m_SubjectField,  m_NomPatient,  m_PrenomPatient, m_JourNaissance,
                                 m_MoisNaissance, m_AnneeNaissance, m_Secu,      m_aqs,           m_nropatient,
                                 m_adresse1,     m_adresse2,     m_cp,          m_ville,         m_jourdossier,
                                 m_moisdossier,  m_anneedossier, m_messagefield, m_entetehprim,  m_ListBoxpj};
    // Chains each widget to the next: the twenty entries give nineteen setTabOrder calls, from the
    // recipient list down to the attachment list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MessageWindowWR::AddMenuHandlers()
{
    MenuBar1::shared().bind(this, "FichierFermer", [this] { return _FichierFermer_Action(); });
}

bool MessageWindowWR::_FichierFermer_Action()
{
    // close() goes through closeEvent, so the unsent-text question can still keep the window open.
    close();
    return false;
}

void MessageWindowWR::closeEvent(QCloseEvent *event)
{
    // Asks only when the message is not yet queued and has unsent text; a queued or untouched
    // message closes with no question.
    if (!m_queued && hasUnsentText() && !mayDiscard()) {
        event->ignore();
        return;
    }
    // The engine frees the window's slot before the close is accepted and the window deleted.
    Event_Close();
    event->accept();
}

bool MessageWindowWR::mayDiscard()
{
    // Return keeps the letter: one key must not lose it.
    Question question{QString::fromUtf8("Ce message n'a pas été envoyé."),
                      QString::fromUtf8("Si vous fermez sa fenêtre maintenant, le texte que vous y avez tapé et ses "
                                        "pièces jointes seront perdus."),
                      QStringLiteral("Fermer sans envoyer"), QStringLiteral("Annuler")};
    // mayDiscard is true only when the UI services answer the question with true; otherwise
    // closeEvent ignores the close.
    question.cancelIsDefault = true;
    return m_services.ui.question(question);
}

void MessageWindowWR::Event_Close()
{
    // fcurrentwindownum is the slot that InitCreate received.
    m_services.engine.KillMessageWRWindow(fcurrentwindownum);
}

// Stores the folder, identifier and window slot, takes over the database connection, and always
// returns true.
bool MessageWindowWR::InitCreate(int folder, const QString &id, int slot, std::unique_ptr<SqlDatabase> db)
{
    fclasseurnum = folder;
    fmessid = id;
    fcurrentwindownum = slot;
    fdb = std::move(db);

    // In DMP mode the type popup gets each item name from index 0 through GetNbItems(), with
    // nothing selected, though it stays hidden. Otherwise the AQS row and the type controls are
    // hidden and the separator is shown.
    if (m_services.engine.fDMP != 0) {
        m_Separator1->hide();
        const Typage &types = *m_services.engine.fTypage;
        for (int i = 0; i <= types.GetNbItems(); ++i)
            m_PopupTypage->addItem(types.GetItemName(i));
        m_PopupTypage->setCurrentIndex(-1);
    } else {
        m_aqs->hide();
        m_staticaqs->hide();
        m_Statictype->hide();
        m_PopupTypage->hide();
        m_Separator1->show();
    }
    m_ListBoxDest->setHeaderLabels({">", "Destinataire(s)", "Type"});
    m_ListBoxpj->setDragEnabled(false);
    setWindowTitle(kTitle + u' ' + id);

    // Pre-fills the file date with today's date from the clock, so that the date belongs to the
    // snapshot taken next.
    const QDate today = m_services.clock.now().date();
    m_jourdossier->setText(TextHelpers::mystr(today.day()));
    m_moisdossier->setText(TextHelpers::mystr(today.month()));
    m_anneedossier->setText(QString::number(today.year()));
    // Taken after the file date is filled in, so that unsentText reports the patient block only
    // when the user changed one of its fields.
    m_openingPatientFields = patientFields();
    return true;
}

// Builds one named line for each recipient row, the subject, a changed patient block, the body and
// each attachment. An untouched window gives an empty string, and one with only the subject
// "Bilan" gives "subject Bilan".
QString MessageWindowWR::unsentText() const
{
    // One line for each thing put in, named, so that a change anywhere changes the whole.
    QStringList lines;
    // Each line starts with its name, so the same text in two places still gives different
    // strings.
    const auto put = [&lines](const char *what, const QString &text) { lines << QLatin1String(what) + text; };
    for (int row = 0; row < m_ListBoxDest->topLevelItemCount(); ++row) {
        QStringList columns;
        const QTreeWidgetItem *recipient = m_ListBoxDest->topLevelItem(row);
        // Every column is read, hidden ones included, and the columns are joined by tabs.
        for (int column = 0; column < recipient->columnCount(); ++column)
            columns << recipient->text(column);
        put("recipient ", columns.join(u'\t'));
    }
    if (!m_SubjectField->text().isEmpty())
        put("subject ", m_SubjectField->text());
    // The file date is filled in at opening: only a change of it is the user's.
    if (const PatientFields patient = patientFields(); patient != m_openingPatientFields)
        put("patient ", QStringList{patient.nropatient, patient.NomPatient, patient.PrenomPatient, patient.adresse1,
                                    patient.adresse2, patient.cp, patient.ville, patient.JourNaissance,
                                    patient.MoisNaissance, patient.AnneeNaissance, patient.Secu, patient.aqs,
                                    patient.jourdossier, patient.moisdossier, patient.anneedossier}
                            .join(u'\t'));
    if (!m_messagefield->document()->isEmpty())
        put("body ", m_messagefield->toPlainText());
    for (int row = 0; row < m_ListBoxpj->count(); ++row)
        put("attachment ", m_ListBoxpj->item(row)->text());
    return lines.join(u'\n');
}

bool MessageWindowWR::eventFilter(QObject *watched, QEvent *event)
{
    // Any key on the recipient list other than a lone modifier goes to ListBoxDest_KeyDown, whose
    // result decides whether the event is consumed.
    if (watched == m_ListBoxDest && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event);
        // Modifier keys alone are no key press.
        const bool modifierOnly = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control
                                  || key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
        // Tab and Backtab both reach ListBoxDest_KeyDown as a tab character, whatever text the key
        // event carries.
        const QString text = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ? QStringLiteral("\t")
                                                                                          : key->text();
        if (!modifierOnly)
            return ListBoxDest_KeyDown(text);
    }
    // Double-clicks on either list's viewport are consumed after their handler runs.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_ListBoxDest->viewport()) {
            ListBoxDest_DoubleClick();
            return true;
        }
        if (watched == m_ListBoxpj->viewport()) {
            ListBoxpj_DoubleClick();
            return true;
        }
    }
    // Every other event goes to the base class, including lone modifier presses on the list.
    return RegisteredWindowOf::eventFilter(watched, event);
}
