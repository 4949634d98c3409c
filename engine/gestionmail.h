#pragma once

#include "engine/messageinfos.h"
#include "platform/sqldatabase.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class Clock;
class UiServices;

// The mail engine: the single object that keeps the message store, the index, the settings and the
// registry of open windows. Windows and the transfer reach it and call its operations directly.
class gestionmail
{
public:
    gestionmail(const Clock &clock, UiServices &ui);
    gestionmail(const gestionmail &) = delete;
    gestionmail &operator=(const gestionmail &) = delete;

    // Folder directories (absolute paths) by folder number, 1 "Entree" to 4 "Corbeille"; entry 0 unused.
    std::array<QString, 31> fclasseurs;
    // Counter of the ids of composed messages: from 10000 at every start, one more per message.
    int fserialsend;
    // Header-name prefixes the reading window hides.
    QStringList fboringheaders;

    void initboringheaders();

    // Makes the outbox directory of a new composed message with its empty "infos2.rdb" and returns its id;
    // the empty text when the directory cannot be made (the user is told).
    QString createemptynewmessagefolder();

    // The per-message database of a message directory (see MessageInfos).
    int Createinfos2Db(const QString &messageDir);
    std::unique_ptr<SqlDatabase> opendbforwrmessage(const QString &messageDir);
    static void getOneInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number);
    static void getSummaryInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number);

private:
    const Clock &m_clock;
    UiServices &m_ui;
    MessageInfos m_infos;
};
