// The receive run's start and what the POP3 client asks of the engine while it collects.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/messageid.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/uiservices.h"
#include "transfer/pop.h"
#include "transfer/receive_host.h"
#include "transfer/smtp.h"

#include <QFileInfo>

namespace {

constexpr quint16 kPop3Port = 110;

// Received messages go into the inbox: named from the clock, processed and indexed by the engine.
class InboxReceiver : public ReceiveHost
{
public:
    InboxReceiver(gestionmail &engine, const Clock &clock, UiServices &ui, AppServices &app)
        : m_engine(engine), m_clock(clock), m_ui(ui), m_app(app)
    {
    }

    QString createMessageDirectory(const QString &folderDir, int &counter) override
    {
        return messageid::createDirectory(folderDir, m_clock.now(), counter);
    }
    bool processMessage(const QString &id) override { return m_engine.ProcessMessage(userfolder::kInbox, id, false); }
    bool indexMessage(const QString &messageDir) override
    {
        return m_engine.Load1Message(userfolder::kInbox, messageDir);
    }
    void writesemaphore(int n) override { m_engine.writesemaphore(n); }
    void showInbox() override { m_engine.ShowClasseurWindow(userfolder::kInbox); }
    void statusmessage(const QString &text) override { m_app.statusmessage(text); }
    void statusball(bool on) override { m_app.statusball(on); }
    void beep() override { m_ui.beep(); }

private:
    gestionmail &m_engine;
    const Clock &m_clock;
    UiServices &m_ui;
    AppServices &m_app;
};

} // namespace

void gestionmail::createReceiveClient()
{
    m_receiveHost = std::make_unique<InboxReceiver>(*this, m_clock, m_ui, m_app);
    fpop = std::make_unique<pop>(*m_receiveHost);
}

void gestionmail::LancerRX()
{
    if (fsmtp->fSendnProgress || fpop->fReceiveInProgress)
        return;
    const QString refusal = receiveRefusal();
    if (!refusal.isEmpty()) {
        m_app.statusmessage(refusal);
        return;
    }
    fpop->Address = fPrefPOPserveur;
    fpop->username = fPrefPOPuser;
    fpop->password = fPrefPOPpassword;
    fpop->encryptPassword = fPrefEncryptedPassword;
    fpop->Port = kPop3Port;
    fpop->fReceiveInProgress = true;
    m_app.statusball(true);
    fpop->Connect();
}
