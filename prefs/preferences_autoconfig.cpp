// "Préconfigurer": the account controls filled from the configuration service's answer for the user's key.
#include "prefs/preferences.h"

#include "engine/key_folder_settings.h"
#include "platform/uiservices.h"

#include "shell/edit_field_select_all.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProgressDialog>

namespace {

// Writes only a value the reply carries, so a reply that omits an entry keeps whatever the user
// had typed there.
void setText(EditFieldSelectAll *field, const std::optional<QString> &value)
{
    if (value)
        field->setText(*value);
}

void setChecked(QCheckBox *box, const std::optional<bool> &value)
{
    if (value)
        box->setChecked(*value);
}

} // namespace

// The checks run in order: a cancel ends silently, no answer or an answer with an error each end
// with a message, and only a complete answer reaches the controls. The closing message asks for
// the password because the reply fills none.
void Preferences::PushButton1_Action()
{
    bool cancelled = false;
    const std::optional<AutoConfigReply> reply = askConfigService(cancelled);
    if (cancelled)
        return;
    if (!reply) {
        m_ui.messageBox(QStringLiteral("Aucune information n'est disponible, vous devrez saisir tous les champs "
                                       "manuellement !"));
        return;
    }
    if (reply->error) {
        m_ui.messageBox(QStringLiteral("Aucune information n'a pu être trouvée, préparamétrage impossible (")
                        + *reply->error + u')');
        return;
    }
    applyAutoConfig(*reply);
    m_ui.messageBox(QStringLiteral("Préconfiguration terminée, n'oubliez pas de renseigner votre mot de passe "
                                   "manuellement"));
}

std::optional<AutoConfigReply> Preferences::askConfigService(bool &cancelled)
{
    AutoConfigQuery query(m_autoConfig);
    QProgressDialog wait(QStringLiteral("Interrogation du service de préconfiguration..."), QStringLiteral("Annuler"),
                         0, 0, this);
    wait.setWindowModality(Qt::WindowModal);
    wait.setAutoClose(false);
    wait.setAutoReset(false);
    // Shown at once: the dialog under it takes no input while the question runs.
    wait.show();

    // A local event loop keeps the call synchronous while the window still repaints. It ends on
    // whichever comes first, the query's answer or the user's cancel.
    QEventLoop loop;
    std::optional<AutoConfigReply> answer;
    connect(&query, &AutoConfigQuery::finished, &loop, [&](const std::optional<AutoConfigReply> &reply) {
        answer = reply;
        loop.quit();
    });
    // "Annuler" or Escape.
    connect(&wait, &QProgressDialog::canceled, &loop, [&] {
        // Set before quitting so the caller can tell a cancel from a missing answer, since both
        // leave answer empty.
        cancelled = true;
        query.abort();
        loop.quit();
    });
    // Restored after the loop on both ways out, so the busy cursor lasts exactly as long as the
    // wait.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The query is keyed by the user's default key name from the key-folder settings.
    query.start(m_keys.fdefaultKey);
    loop.exec();
    QApplication::restoreOverrideCursor();
    return answer;
}

void Preferences::applyAutoConfig(const AutoConfigReply &reply)
{
    setText(m_EditFieldcomptepop, reply.popaccount);
    setText(m_EditFieldemail, reply.email);
    setText(m_EditFieldsmtp, reply.smtp);
    setText(m_EditFieldpop3, reply.pop3);
    setChecked(m_CheckBoxAuth, reply.auth);
    setChecked(m_CheckBoxsubmit, reply.submit);
    setChecked(m_CheckBoxCrypted, reply.crypt);
    // An ADELI number already typed is the user's own.
    if (reply.adeli && m_EditFieldADELI->text().isEmpty())
        m_EditFieldADELI->setText(*reply.adeli);
}
