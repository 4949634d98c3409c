#include "windows/classeur_window.h"

#include "windows/fixed_layout.h"
#include "windows/grid_lines.h"

#include "shell/menu_bar.h"
#include "shell/selected_rows.h"
#include "shell/staggered_placement.h"
#include "engine/gestionmail.h"
#include "engine/userfolder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

enum Column { kMark = 0, kCorrespondent, kDate, kType, kAttachments, kSubject, kId, kColumnCount };

const QSize kContentSize(896, 383);
// How much processor time a slice of a delete takes before the event loop runs again, and how many rows it takes
// at most. Processor time, not wall time: on a machine that gives the program a small share, a slice still does as
// much, and the list's layout between two slices is paid for hundreds of rows, not for one or two.
constexpr double kSliceMilliseconds = 40;
constexpr qsizetype kSliceRows = 256;
// How long a row pushed by the engine may wait for others before it is shown.
constexpr int kArrivalMilliseconds = 100;
// The widths the columns open with; the message id's is ours, and that column reaches the window's edge.
constexpr int kWidths[kColumnCount] = {20, 200, 80, 80, 20, 800, 150};

// The processor time this thread has used so far.
double threadCpuMilliseconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// The "PJ" cell: the count, when there are any.
QString attachmentsText(int nbpj)
{
    return nbpj > 0 ? QString::number(nbpj) : QString();
}

// A folder's list scrolls up and down to show the row the user moves to, never sideways: clicking a long
// subject, moving by key or deleting a row leaves the correspondent and the date where the user left them.
class FolderList : public QTreeWidget
{
public:
    void scrollTo(const QModelIndex &index, ScrollHint hint) override
    {
        QScrollBar *sideways = horizontalScrollBar();
        const int position = sideways->value();
        QTreeWidget::scrollTo(index, hint);
        sideways->setValue(position);
    }
};

} // namespace

ClasseurWindow::ClasseurWindow(QWidget *parent)
    : RegisteredWindowOf(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_arrivals = new QTimer(this);
    m_arrivals->setSingleShot(true);
    m_arrivals->setInterval(kArrivalMilliseconds);
    connect(m_arrivals, &QTimer::timeout, this, [this] { takeArrivals(); });
    m_deleting = new QTimer(this);
    m_deleting->setInterval(0);
    connect(m_deleting, &QTimer::timeout, this, &ClasseurWindow::deleteSlice);
    m_faces[0].setBold(false);
    m_faces[1].setBold(true);
    Layout();
    CreateControls();
    AddMenuHandlers();
    staggered::place(*this);
}

ClasseurWindow::~ClasseurWindow()
{
    qDeleteAll(m_arriving);
    if (fgestion)
        fgestion->forgetWindow(this);
}

void ClasseurWindow::Layout()
{
    FixedLayout::documentWindow(this, "ClasseurWindow", kContentSize, {64, 64});
}

void ClasseurWindow::CreateControls()
{
    m_ListBox1 = new FolderList;
    m_ListBox1->setColumnCount(kColumnCount);
    m_ListBox1->setRootIsDecorated(false);
    m_ListBox1->setItemsExpandable(false);
    m_ListBox1->setUniformRowHeights(true);
    m_ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_ListBox1->setDragEnabled(false);
    m_ListBox1->setSortingEnabled(false);
    // Widths are the user's to drag, and nothing else changes them: rows arriving leave them as they are.
    QHeaderView *header = m_ListBox1->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    // The mark and attachment columns are narrower than the style's least width.
    header->setMinimumSectionSize(kWidths[kMark]);
    for (int column = 0; column < kColumnCount; ++column)
        header->resizeSection(column, kWidths[column]);
    m_ListBox1->setItemDelegate(new GridLines(m_ListBox1));
    auto layout = centralWidget()->findChild<FixedLayout *>();
    layout->place(m_ListBox1, "ListBox1", {1, 1, 894, 362}, FixedLayout::kAll, 11);
    m_ListBox1->installEventFilter(this);
    connect(m_ListBox1, &QTreeWidget::itemDoubleClicked, this, &ClasseurWindow::ListBox1_DoubleClick);
}

void ClasseurWindow::AddMenuHandlers()
{
    MenuBar1 &bar = MenuBar1::shared();
    bar.bind(this, "FichierFermer", [this] { return _FichierFermer_Action(); });
    bar.bind(this, "EditClear", [this] { return _EditClear_Action(); });
    bar.bind(this, "messagedetruire", [this] { return _messagedetruire_Action(); });
}

bool ClasseurWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ListBox1 && event->type() == QEvent::KeyPress)
        ListBox1_KeyDown(static_cast<QKeyEvent *>(event)->key());
    return RegisteredWindowOf::eventFilter(watched, event);
}

void ClasseurWindow::ListBox1_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Openselectedmessage();
}

void ClasseurWindow::ListBox1_DoubleClick()
{
    Openselectedmessage();
}

void ClasseurWindow::closeEvent(QCloseEvent *event)
{
    // A delete under way ends here, at the end of its last slice: a window opened next on the folder reads the
    // index as the slices left it, and no slice of this one follows.
    if (m_deleting->isActive())
        endDelete();
    Event_Close();
    RegisteredWindowOf::closeEvent(event);
}

void ClasseurWindow::Event_Close()
{
    if (fgestion)
        fgestion->KillClasseurWindow(fnumclasseur);
}

bool ClasseurWindow::_FichierFermer_Action()
{
    close();
    return true;
}

bool ClasseurWindow::_EditClear_Action()
{
    DetruireSelection();
    return true;
}

bool ClasseurWindow::_messagedetruire_Action()
{
    DetruireSelection();
    return true;
}

QString ClasseurWindow::folderName(int folder) const
{
    if (!fgestion || folder < 1 || folder > gestionmail::kFolderSlots)
        return {};
    return QFileInfo(fgestion->fclasseurs[folder]).fileName();
}

int ClasseurWindow::initcreate(int folder, gestionmail &engine, int mode)
{
    fnumclasseur = folder;
    fgestion = &engine;
    fbaskettype = mode;
    switch (folder) {
    case userfolder::kInbox:
        setWindowTitle(QStringLiteral("Messages reçus"));
        break;
    case userfolder::kOutbox:
        setWindowTitle(QStringLiteral("Messages en attente d'expédition"));
        break;
    case userfolder::kSent:
        setWindowTitle(QStringLiteral("Messages envoyés"));
        break;
    default:
        setWindowTitle(folderName(folder));
    }
    const QString correspondent = mode == kIncoming   ? QStringLiteral("De")
                                  : mode == kOutgoing ? QStringLiteral("Vers")
                                                      : QStringLiteral("De/Vers");
    m_ListBox1->setHeaderLabels({" ", correspondent, "Date", "Type", "PJ", "Sujet", "identifiant"});
    kcolid = kId;
    LoadContent();
    return 0;
}

void ClasseurWindow::LoadContent()
{
    const std::optional<SqlRows> rows =
        fgestion->fdb.select(QStringLiteral("select * from messages where classeur=?"), {folderName(fnumclasseur)});
    if (!rows)
        return; // no index to read: the folder shows empty
    // The rows are made apart and handed to the list at once: a folder of years of mail opens without a
    // relayout, a scroll or a pass of the event loop for each of its rows.
    const auto column = [&rows](QLatin1String name) {
        const QStringList &names = rows->columns();
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int dossier = column("dossier"_L1);
    const int dest = column("dest"_L1);
    const int thedate = column("thedate"_L1);
    const int subject = column("subject"_L1);
    const int typemessage = column("typemessage"_L1);
    const int nbpj = column("nbpj"_L1);
    const int statut = column("statut"_L1);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row)
        items.append(newRow(rows->value(row, dossier).toString(), rows->value(row, dest).toString(),
                            rows->value(row, thedate).toString(), rows->value(row, subject).toString(),
                            rows->value(row, typemessage).toInt(), rows->value(row, nbpj).toInt(),
                            rows->value(row, statut).toInt()));
    m_ListBox1->addTopLevelItems(items);
    m_ListBox1->scrollToBottom();
}

void ClasseurWindow::AddARow(const QString &dossier, const QString &dest, const QString &thedate,
                             const QString &subject, int typemessage, int nbpj, int statut)
{
    // A collection pushes its rows one by one, with the event loop running in between: each row joining the list
    // alone would have the whole list laid out and drawn again. They join it together a few times a second, or
    // as soon as anything reads the list.
    m_arriving.append(newRow(dossier, dest, thedate, subject, typemessage, nbpj, statut));
    if (!m_arrivals->isActive())
        m_arrivals->start();
}

QTreeWidget *ClasseurWindow::ListBox1() const
{
    takeArrivals();
    return m_ListBox1;
}

void ClasseurWindow::takeArrivals() const
{
    if (m_arriving.isEmpty())
        return;
    m_arrivals->stop();
    m_ListBox1->addTopLevelItems(std::exchange(m_arriving, {}));
    m_ListBox1->scrollToBottom();
}

QTreeWidgetItem *ClasseurWindow::newRow(const QString &dossier, const QString &dest, const QString &thedate,
                                        const QString &subject, int typemessage, int nbpj, int statut) const
{
    auto item = new QTreeWidgetItem;
    item->setText(kCorrespondent, dest);
    item->setText(kDate, thedate);
    item->setText(kType, fbaskettype == kOutgoing ? QStringLiteral("Sortant") : fgestion->TypeMessageToStr(typemessage));
    item->setText(kAttachments, attachmentsText(nbpj));
    item->setText(kSubject, subject);
    item->setText(kId, dossier);
    markRow(item, statut);
    return item;
}

void ClasseurWindow::setstatusligne(int row, int status)
{
    if (QTreeWidgetItem *item = ListBox1()->topLevelItem(row))
        markRow(item, status);
}

void ClasseurWindow::markRow(QTreeWidgetItem *item, int status) const
{
    if (fbaskettype == kOutgoing || (status != 0 && status != 1))
        return;
    const bool unread = status == 0;
    for (int column = 0; column < kColumnCount; ++column)
        item->setFont(column, m_faces[unread]);
    item->setText(kMark, unread ? QStringLiteral("•") : QStringLiteral("√"));
}

void ClasseurWindow::changestatus(const QString &id, int status)
{
    const QTreeWidget *list = ListBox1();
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row) {
        if (list->topLevelItem(row)->text(kcolid).compare(id, Qt::CaseInsensitive) == 0) {
            setstatusligne(row, status);
            return;
        }
    }
}

void ClasseurWindow::setAttachmentCount(const QString &id, int nbpj)
{
    const QTreeWidget *list = ListBox1();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        if (item->text(kcolid).compare(id, Qt::CaseInsensitive) == 0)
            item->setText(kAttachments, attachmentsText(nbpj));
    }
}

QList<int> ClasseurWindow::selectedRows() const
{
    QList<int> rows = selectedRowsFromLast(*ListBox1());
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void ClasseurWindow::Openselectedmessage()
{
    if (m_visitingRows)
        return;
    const QList<int> rows = selectedRows();
    const QPointer<ClasseurWindow> alive(this);
    m_visitingRows = true;
    for (int row : rows) {
        fgestion->openmessagewindow(fnumclasseur, m_ListBox1->topLevelItem(row)->text(kcolid));
        QCoreApplication::processEvents();
        if (!alive)
            return;
    }
    m_visitingRows = false;
}

void ClasseurWindow::DetruireSelection()
{
    if (m_visitingRows)
        return;
    m_rowsToDelete = selectedRows();
    if (m_rowsToDelete.isEmpty())
        return;
    m_visitingRows = true;
    // From the bottom up, so that removing a row never moves one still to be visited; rows the engine appends
    // meanwhile go below them. The first slice goes at once, each of the others at a turn of the event loop: closing
    // the window or quitting the program ends the delete between two slices, each complete in the index.
    deleteSlice();
    if (m_visitingRows)
        m_deleting->start();
}

void ClasseurWindow::deleteSlice()
{
    QList<int> slice = m_rowsToDelete.mid(std::max<qsizetype>(0, m_rowsToDelete.size() - kSliceRows));
    std::reverse(slice.begin(), slice.end());
    QStringList ids;
    ids.reserve(slice.size());
    for (const int row : slice)
        ids << m_ListBox1->topLevelItem(row)->text(kcolid);
    const double start = threadCpuMilliseconds();
    const int taken = fgestion->deleteSlice(fnumclasseur, ids,
                                            [start] { return threadCpuMilliseconds() - start < kSliceMilliseconds; });
    slice.resize(taken);
    removeRows(slice);
    m_rowsToDelete.resize(m_rowsToDelete.size() - taken);
    // Nothing taken: the engine refused the delete, and the rows stay.
    if (taken == 0 || m_rowsToDelete.isEmpty())
        endDelete();
}

void ClasseurWindow::endDelete()
{
    m_deleting->stop();
    m_rowsToDelete.clear();
    m_visitingRows = false;
    emit deleteEnded();
}

void ClasseurWindow::removeRows(const QList<int> &descending)
{
    // Each run of neighbouring rows in one call: the list is laid out again once for it, not once per row.
    QAbstractItemModel *model = m_ListBox1->model();
    for (qsizetype i = 0; i < descending.size();) {
        qsizetype j = i + 1;
        while (j < descending.size() && descending.at(j) == descending.at(j - 1) - 1)
            ++j;
        model->removeRows(descending.at(j - 1), static_cast<int>(j - i));
        i = j;
    }
}
