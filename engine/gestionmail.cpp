#include "engine/gestionmail.h"

#include "addressbook/gestionphone.h"
#include "engine/hiddenheaders.h"
#include "engine/messageid.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/typage.h"
#include "platform/uiservices.h"
#include "transfer/check_timer.h"
#include "transfer/pop.h"
#include "transfer/receive_host.h"
#include "transfer/send_host.h"
#include "transfer/smtp.h"

#include <QDir>

gestionmail::gestionmail(const EngineServices &services)
    : fserialsend(messageid::kFirstComposedCounter),
      m_clock(services.clock),
      m_ui(services.ui),
      m_app(services.app),
      m_keys(services.keys),
      m_passwords(services.passwords),
      m_plugin(services.plugin),
      m_applicationFolder(services.applicationFolder),
      m_windows(services.windows),
      m_infos(services.ui)
{
}

gestionmail::~gestionmail()
{
    // A program that quits during a collection keeps the messages it stored listed and named.
    commitReceived();
}

void gestionmail::initboringheaders()
{
    fboringheaders = hiddenHeaderPrefixes();
}

QString gestionmail::createemptynewmessagefolder()
{
    const QString outbox = fclasseurs[userfolder::kOutbox];
    const QString id = messageid::createDirectory(outbox, m_clock.now(), fserialsend);
    if (id.isEmpty()) {
        m_ui.messageBox(QString::fromUtf8(MessageInfos::kNotCreated));
        return {};
    }
    // A database that cannot be made is reported to the user; the composer still opens on the directory,
    // and opening its database later tries again.
    Createinfos2Db(QDir(outbox).filePath(id));
    return id;
}

int gestionmail::Createinfos2Db(const QString &messageDir)
{
    return m_infos.create(messageDir);
}

std::unique_ptr<SqlDatabase> gestionmail::opendbforwrmessage(const QString &messageDir)
{
    return m_infos.open(messageDir);
}

void gestionmail::getOneInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number)
{
    MessageInfos::firstValue(db, token, value, number);
}

void gestionmail::getSummaryInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number)
{
    MessageInfos::joinedValues(db, token, value, number);
}
