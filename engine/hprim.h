#pragma once

#include <QString>
#include <QStringList>

// Reads the patient header at the start of an HPRIM result text: twelve fixed lines (patient, address, birth
// date, social-security number, file number and date, sender, recipient), with the practitioners and ADICAP
// codes taken from ";"-separated parts of lines 8 to 10 or from labelled lines further down. One object reads
// one header.
class hprim
{
public:
    QString fcodepatient;
    QString fprenom; // upper case, French accents folded
    QString fnom;    // upper case, French accents folded
    QString fadresseligne1;
    QString fadresseligne2;
    QString fcodepostal;
    QString fville; // upper case, French accents folded
    QString fnaissance;   // year-month-day
    QString fsecu;
    QString fdatedossier; // year-month-day
    QString femetteur;
    QString fdestinataire;
    QString fTexte; // the whole text; set only by LoadFromFile
    qint32 fsexe = 3; // 1, 2 or 3 (unknown)
    QString fnumdossier;
    QString fadicap; // one code, or two joined by ";"
    QString fprescripteurnom;
    QString fprescripteuradeli;
    QString fprescripteurrpps;
    QString fprescripteurprenom;
    QString fsignatairenom;
    QString fsignataireprenom;
    QString fsignataireadeli;
    QString fsignatairerpps;
    QString freferentnom;
    QString freferentprenom;
    QString freferentadeli;
    QString freferentrpps;

    // 0 when the header was read and both dates hold a "/"; 1 when a date holds none (the patient's name then
    // reads "????"); -1 when the text has too few lines, with nothing set. Lines may end in CR, LF or CR LF.
    int LoadFromtexte(const QString &text);
    // Reads a header file written in Mac OS Roman: the twelve lines whole (line 8 into fsecu, line 9 skipped),
    // without the ";"-parts and labelled lines, and the whole file into fTexte. 0 or 1 as LoadFromtexte; -1
    // when the file cannot be read.
    int LoadFromFile(const QString &path);

    // The rest of the first line after lines[0] that contains key (ignoring case), after the key's first
    // occurrence; false, with value empty, when no such line exists.
    static bool ExtractBlock(const QStringList &lines, const QString &key, QString &value);

private:
    struct Practitioner
    {
        QString &nom;
        QString &prenom;
        QString &adeli;
        QString &rpps;
    };

    void readPatient(const QStringList &lines);
    void readPractitioners(const QStringList &lines);
    // Lines 11 and 12: the sender, trimmed, and the recipient.
    void readAddressing(const QStringList &lines);
    // Surname from the fixed line as it is; the other three parts trimmed. A missing surname sends the reader
    // to the labelled line instead.
    static void readPractitioner(const QStringList &lines, const QStringList &fields, int surnameField,
                                 const QString &label, Practitioner who);
    int checkDates();
};
