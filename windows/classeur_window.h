#pragma once

#include "engine/window_views.h"
#include "windows/registered_window.h"

#include <QFont>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The list of the messages of one folder. It reads the index once, when it opens, and from then on shows
// what the engine tells it: rows of messages indexed into its folder and read marks. From it the user opens
// messages, moves them to the trash, or, in the trash, removes them from the store.
class ClasseurWindow : public RegisteredWindowOf<FolderWindowView>
{
    Q_OBJECT

public:
    explicit ClasseurWindow(QWidget *parent = nullptr);
    ~ClasseurWindow() override;

    void Layout();
    void CreateControls();
    // The list, with every row the engine pushed in it.
    QTreeWidget *ListBox1() const;

    // Return and Enter open the selected messages; the list's own key handling runs as well.
    void ListBox1_KeyDown(int key);
    void ListBox1_DoubleClick();
    void AddMenuHandlers();
    void Event_Close();
    bool _FichierFermer_Action();
    bool _EditClear_Action();
    bool _messagedetruire_Action();

    int initcreate(int folder, gestionmail &engine, int mode) override;
    void LoadContent();
    void AddARow(const QString &dossier, const QString &dest, const QString &thedate, const QString &subject,
                 int typemessage, int nbpj, int statut) override;
    void changestatus(const QString &id, int status) override;
    void setAttachmentCount(const QString &id, int nbpj) override;
    void setstatusligne(int row, int status);
    void Openselectedmessage();


    int fnumclasseur = 0;
    gestionmail *fgestion = nullptr;
    int fbaskettype = kIncoming;
    int kcolid = 0;

signals:
    // A delete has ended: every row it took is out of the list, or the window closed before it took them all.
    void deleteEnded();

protected:
    void DetruireSelection();
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The display name of a folder's directory, by which the index names the folder.
    QString folderName(int folder) const;
    // A row not yet in the list, marked with its status.
    QTreeWidgetItem *newRow(const QString &dossier, const QString &dest, const QString &thedate,
                            const QString &subject, int typemessage, int nbpj, int statut) const;
    void markRow(QTreeWidgetItem *item, int status) const;
    // The rows selected now, in list order.
    QList<int> selectedRows() const;
    // Takes the rows out of the list, given from the bottom up.
    void removeRows(const QList<int> &descending);
    // The next slice of the delete under way: its messages go through the engine and their rows leave the list.
    void deleteSlice();
    void endDelete();

    // Puts the rows pushed since the last time into the list, at its end.
    void takeArrivals() const;

    QTreeWidget *m_ListBox1 = nullptr;
    // Rows the engine pushed, waiting to join the list together (see AddARow); the list takes them before anything
    // reads it.
    mutable QList<QTreeWidgetItem *> m_arriving;
    QTimer *m_arrivals = nullptr;
    // The faces of read and unread rows, made once: a folder of thousands of rows shares them.
    QFont m_faces[2];
    // An open that lets the event loop run between rows, or a delete between two of its slices, is under way;
    // another open or delete is not started meanwhile.
    bool m_visitingRows = false;
    // The rows a delete has still to take, in list order; it takes them from the last. Its slices go one per turn of
    // the event loop.
    QList<int> m_rowsToDelete;
    QTimer *m_deleting = nullptr;
};
