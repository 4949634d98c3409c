#pragma once

#include <QString>

// The patient block of the composer as texts, in the order of the patient header's lines.
struct PatientFields
{
    QString nropatient;     // patient code
    QString NomPatient;     // surname
    QString PrenomPatient;  // first name
    QString adresse1;
    QString adresse2;
    QString cp;             // postcode
    QString ville;          // town
    QString JourNaissance;
    QString MoisNaissance;
    QString AnneeNaissance;
    QString Secu;           // social-security number
    QString aqs;            // the patient's AQS, published in the DMP
    QString jourdossier;    // file date
    QString moisdossier;
    QString anneedossier;

    bool operator==(const PatientFields &) const = default;
};

// The patient (HPRIM) header as the composer writes it at the head of a message, and as a reply reads a
// received one back into the patient block. Lines end with a carriage return.
namespace patientheader {

// What the header says beside the patient block.
struct Context
{
    QString messageId;
    QString senderKey;      // the user's key name
    QString firstRecipient; // the bare address of the first recipient
    bool dmp = false;       // the pilot sites' DMP switch
    QString adeli;          // the user's ADELI number
};

// The twelve lines, and the AQS and ADELI lines when the DMP switch is on and an AQS was given; each line
// ends with a carriage return. Fields are written as typed.
QString compose(const PatientFields &fields, const Context &context);

// Fills the patient fields of a received header: lines 1 to 8 and the AQS of line 13. The file date is left
// alone, and so is the AQS when line 13 carries none. Two-digit birth years are widened around
// currentYear: a year after this one's last two digits is of the 1900s.
void read(const QString &text, int currentYear, PatientFields &fields);

} // namespace patientheader
