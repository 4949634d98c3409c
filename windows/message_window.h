#pragma once

#include "engine/messageinfos.h"
#include "engine/window_views.h"
#include "windows/registered_window.h"

#include <optional>

class BodyField;
class MessageView;
class PrintServices;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class UiServices;

// What a reading window works with, all living longer than the window.
struct ReadingServices
{
    gestionmail &engine;
    UiServices &ui;
    PrintServices &printing;
};

// The reading window: one stored message of one folder, shown as HTML built from its header lines and body,
// with its type and attachments, and the commands on it (reprocess, attachments folder, export, HTML part,
// reply, print, save as). It keeps only the identity of the message and reads the rest each time it loads.
class MessageWindow : public RegisteredWindowOf<ReadingWindowView>
{
    Q_OBJECT

public:
    explicit MessageWindow(const ReadingServices &services, QWidget *parent = nullptr);
    ~MessageWindow() override;

    void Layout();
    void CreateControls();

    BodyField *EditFieldbody() const { return m_EditFieldbody; }
    QLabel *StaticText3() const { return m_StaticText3; }
    QLabel *StaticTextType() const { return m_StaticTextType; }
    QPushButton *BevelButton1() const { return m_BevelButton1; }
    QPlainTextEdit *StaticTextPJ() const { return m_StaticTextPJ; }
    QPushButton *PJButton() const { return m_PJButton; }
    QCheckBox *CheckBoxDetail() const { return m_CheckBoxDetail; }
    QPushButton *BevelButton2() const { return m_BevelButton2; }
    QPushButton *BevelButton3html() const { return m_BevelButton3html; }
    QFrame *Separator1() const { return m_Separator1; }
    MessageView *HTMLViewer2() const { return m_HTMLViewer2; }
    MessageView *HTMLViewer1() const { return m_HTMLViewer1; }

    // "Retraiter": one beep, then the message is processed again and shown again.
    void BevelButton1_Action();
    // "PJ": the attachments folder, opened by the system.
    void PJButton_Action();
    // "Détail": the message shown again, with the whole header or the filtered one.
    void CheckBoxDetail_Action();
    // "Exporter": the body exported as a text file, then two beeps.
    void BevelButton2_Action();
    // "html !": the message's HTML part, opened in the browser.
    void BevelButton3html_Action();
    // A link asks for a new window: the hidden view takes it.
    MessageView *HTMLViewer1_NewWindow();
    // The hidden view is about to load an address: the user is asked whether the browser should open it,
    // and the view itself never loads it. Always true.
    bool HTMLViewer2_CancelLoad(const QString &url);

    void AddMenuHandlers();
    void Event_Close();
    bool _FichierFermer_Action();
    bool _replytosender_Action();
    bool _Imprimer_Action();
    bool _saveasitem_Action();

    bool initcreate(int folder, const QString &id, int slot) override;
    QString messageId() const override { return fMessid; }
    int folder() const override { return fclasseurnum; }

    // Reads the index row and the message directory and fills the window; with force, the message is
    // processed again first. The first load of an unread message marks it read.
    void loadcontent(bool force);
    // True when a header line of that name is left out of the filtered header.
    bool isboringheadertoken(const QString &name) const;
    // The readable body, "corps.txt"; empty without it.
    QString GetCorps() const;
    // The value of the last header line of that name in the received source; empty without one.
    QString getheaderfield(const QString &name) const;
    // The address a reply goes to: Reply-To, else Return-Path, else In-Reply-To, else From, bare.
    QString getreplyto() const;
    QString getsubject() const;

    void doreplytosender();
    void DoImprimer();
    void saveas();

    // The HTML fragment that shows a display text: escaped, one break per line end, https addresses as links
    // that name their host.
    static QString ConversionHTML(const QString &text);
    // The host of an address as a link's label shows it, port included, user part left out.
    static QString Rooturl(const QString &address);


    QString fMessid;
    int fclasseurnum = 0;
    int fcurrentwindownum = 0;
    int ftypemessage = 0;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The message's directory; empty when its folder has none.
    QString messageDirectory() const;
    // An entry of a folder, its name matched without regard to case; empty when there is none.
    static QString childIgnoringCase(const QString &folder, const QString &name);
    // The message's row of the index; nothing when the index lists it not, or cannot be read.
    std::optional<SqlRows> indexRow() const;
    // Marks the message read in the index, in its "statut.dat" and in its folder's window.
    void markRead(const QString &directory);
    void showAttachments(const QString &directory, int count);
    // The type label's text; the label grows when the text is wider than drawn.
    void showType(const QString &text);
    QString headerBlock(const QString &directory) const;
    // What the user's own mail was sent as: the database of a message without a received source.
    static std::optional<ComposedSummary> composedSummary(const QString &directory);
    // The modes its recipients were sent in, each once, in their order.
    static QString modesOf(const ComposedSummary &composed);
    // Its recipients by kind with the mode of each, its subject and the day of its index row.
    static QString composedHeaderBlock(const ComposedSummary &composed, const QString &day);

    gestionmail &m_engine;
    UiServices &m_ui;
    PrintServices &m_printing;

    BodyField *m_EditFieldbody = nullptr;
    QLabel *m_StaticText3 = nullptr;
    QLabel *m_StaticTextType = nullptr;
    QPushButton *m_BevelButton1 = nullptr;
    QPlainTextEdit *m_StaticTextPJ = nullptr;
    QPushButton *m_PJButton = nullptr;
    QCheckBox *m_CheckBoxDetail = nullptr;
    QPushButton *m_BevelButton2 = nullptr;
    QPushButton *m_BevelButton3html = nullptr;
    QFrame *m_Separator1 = nullptr;
    MessageView *m_HTMLViewer2 = nullptr;
    MessageView *m_HTMLViewer1 = nullptr;
};
