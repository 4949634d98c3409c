/*
 * Checks the patient header and the reply path of the composer. patientheader::compose and
 * patientheader::read are exercised on their own: a written header must read back into the same
 * fields, and single lines check how the town, postcode, birth date and AQS are read. The
 * composer's entetehprim box is shown disabling and re-enabling its block of fields without losing
 * their text. A received message is stored in the inbox, loaded, opened in a reading window and
 * answered, and the new composer must hold the header fields, the quoted text, the sender and the
 * prefixed subject. A reply without a header leaves the box unchecked.
 */
#include "composer_world.h"

#include "composer/body_area.h"
#include "composer/patient_header.h"

#include "shell/edit_field_select_all.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTreeWidget>

namespace {

// A received header of twelve lines (and more), each ended by a carriage return.
QString header(const QStringList &lines)
{
    // The last line is ended too, e.g. {"a", "b"} gives "a\rb\r".
    return lines.join('\r') + '\r';
}

// read fills `fields` in place, so fields the text does not set keep the values passed in. The AQS
// checks rely on this through `before`.
PatientFields readIn(int year, const QString &text, PatientFields fields = {})
{
    patientheader::read(text, year, fields);
    return fields;
}

} // namespace

TEST(PatientHeaderReading, AWrittenHeaderReadsBackIntoTheSameFields)
{
    const PatientFields written{"P42", "Dupont", "Rémi", "3 rue Haute", "Bât. B", "75012", "Paris", "01", "02",
                                "1990", "1900275012345", "AQS9", "", "", ""};
    const QString text = patientheader::compose(written, {"id", "cabinet", "labo@x.fr", true, "123"});
    EXPECT_EQ(readIn(2024, text), written);
    // Lines ended by CR LF or LF (decrypted network mail) read as lines ended by CR.
    EXPECT_EQ(readIn(2024, QString(text).replace("\r", "\r\n")), written);
    EXPECT_EQ(readIn(2024, QString(text).replace("\r", "\n")), written);
}

TEST(PatientHeaderReading, TownPostcodeBirthDateAndAqsFollowTheirFixedRules)
{
    // Builds a 13-line header with only line `number`, counted from 1, filled in and every other
    // line empty.
    const auto line = [](int number, const QString &text) {
        QStringList lines(13);
        lines[number - 1] = text;
        return header(lines);
    };
    // The postcode is the leading digits and the town is read from the seventh character. "750
    // Paris" therefore gives "750" and "ris", and a leading space leaves the postcode empty.
    EXPECT_EQ(readIn(2024, line(6, "750 Paris")).cp, "750");
    EXPECT_EQ(readIn(2024, line(6, "750 Paris")).ville, "ris");
    EXPECT_EQ(readIn(2024, line(6, "75012")).ville, "");
    EXPECT_EQ(readIn(2024, line(6, "75012")).cp, "75012");
    EXPECT_EQ(readIn(2024, line(6, " 75012 Paris")).cp, "");

    struct Birth
    {
        QString line;
        int year;
        QStringList expected;
    };
    // The day and month are kept as typed. Against 2024 a two-digit year up to 24 goes to the
    // 2000s and 25 to the 1900s, a single digit 5 gives 2005, and an empty line gives "2000".
    for (const Birth &birth : {Birth{"01/02/90", 2024, {"01", "02", "1990"}},
                               Birth{"1/2/1990", 2024, {"1", "2", "1990"}},
                               Birth{"", 2024, {"", "", "2000"}},
                               Birth{"1/1/24", 2024, {"1", "1", "2024"}},
                               Birth{"1/1/25", 2024, {"1", "1", "1925"}},
                               Birth{"1/1/5", 2024, {"1", "1", "2005"}}}) {
        const PatientFields fields = readIn(birth.year, line(7, birth.line));
        EXPECT_EQ(QStringList({fields.JourNaissance, fields.MoisNaissance, fields.AnneeNaissance}), birth.expected)
            << birth.line.toStdString();
    }

    PatientFields before;
    before.aqs = "avant";
    EXPECT_EQ(readIn(2024, line(13, "AQS:123456DMP1"), before).aqs, "123456");
    EXPECT_EQ(readIn(2024, line(13, "AQS:123dmp1"), before).aqs, "123");
    EXPECT_EQ(readIn(2024, line(13, "AQS:12DMP1"), before).aqs, "avant");
    EXPECT_EQ(readIn(2024, header(QStringList(12, "x")), before).aqs, "avant");
    // Without any carriage return every field empties but the widened year and the AQS.
    const PatientFields none = readIn(2024, "pas d'entête", before);
    EXPECT_EQ(none.NomPatient, "");
    EXPECT_EQ(none.AnneeNaissance, "2000");
    EXPECT_EQ(none.aqs, "avant");
}

TEST(ComposerPatientBlock, TheBoxSwitchesTheFieldsAndLabelsAndKeepsTheirTexts)
{
    ComposerWorld world;
    world.engine->fDMP = 1;
    MessageWindowWR &w = world.open();
    w.NomPatient()->setText("Dupont");
    const QList<QWidget *> block{w.NomPatient(), w.PrenomPatient(), w.adresse1(), w.adresse2(), w.cp(), w.ville(),
                                 w.Secu(), w.nropatient(), w.jourdossier(), w.moisdossier(), w.anneedossier(),
                                 w.JourNaissance(), w.MoisNaissance(), w.AnneeNaissance(), w.StaticText10(),
                                 w.StaticText12(), w.StaticText6(), w.StaticText7(), w.StaticText8(),
                                 w.StaticText9(), w.StaticText11(), w.staticaqs(), w.aqs(), w.Statictype(),
                                 w.PopupTypage()};
    // The box's first click disables the whole block except itself and its label. The texts stay,
    // and PopupTypage is hidden.
    w.entetehprim()->click();
    for (QWidget *control : block)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(w.entetehprim()->isEnabled());
    EXPECT_TRUE(w.StaticText5()->isEnabled());
    EXPECT_EQ(w.NomPatient()->text(), "Dupont");
    EXPECT_TRUE(w.PopupTypage()->isHidden());
    // A second click enables the block again.
    w.entetehprim()->click();
    for (QWidget *control : block)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST(ComposerReply, TheReadingWindowsReplyFillsANewComposer)
{
    ComposerWorld world;
    // The clock is fixed so that "today" is 1 June 2024, which the file-date check below relies
    // on.
    world.world.clock.set(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    const QString id = "20240601-080000-1000";
    const QString dir = QDir(world.engine->fclasseurs[userfolder::kInbox]).filePath(id);
    QDir().mkpath(dir);
    // Twelve header lines ended by CR, then a text whose lines are separated by LF, then two end
    // markers.
    const QString received = header({"P42", "DUPONT", "Rémi", "3 rue Haute", "", "75012 Paris", "01/02/90", "1900",
                                     "id", "04/03/2024", ".......... labo", ".......... cabinet"})
                             + "Résultat normal\nà revoir\r\r****FIN****\r****FINFICHIER****";
    files::replaceWhole(dir + "/brut.txt",
                        textcodec::encode("From: Labo <labo@exemple.fr>\r\nSubject: =?iso-8859-1?Q?R=E9sultats?=\r\n"
                                          "X-SMZEL: 1\r\n\r\nx",
                                          TextEncoding::Windows1252));
    files::replaceWhole(dir + "/corps.txt", textcodec::encode(received, TextEncoding::Windows1252));
    ASSERT_TRUE(world.engine->Load1Message(userfolder::kInbox, dir));
    world.engine->openmessagewindow(userfolder::kInbox, id);
    // Slot 1 holds the only reading window open in this fresh world.
    auto reader = dynamic_cast<MessageWindow *>(world.engine->fmessagewindow[1]);
    ASSERT_NE(reader, nullptr);
    reader->doreplytosender();

    auto composer = dynamic_cast<MessageWindowWR *>(world.engine->fmessageWRwindow[1]);
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->nropatient()->text(), "P42");
    EXPECT_EQ(composer->NomPatient()->text(), "DUPONT");
    EXPECT_EQ(composer->cp()->text(), "75012");
    EXPECT_EQ(composer->ville()->text(), "Paris");
    EXPECT_EQ(composer->AnneeNaissance()->text(), "1990");
    // The file date stays today's.
    EXPECT_EQ(composer->jourdossier()->text(), "01");
    EXPECT_TRUE(composer->entetehprim()->isChecked());
    // Each line of the received text comes back quoted with '>'.
    EXPECT_TRUE(composer->messagefield()->toPlainText().startsWith(">Résultat normal\n>à revoir"))
        << composer->messagefield()->toPlainText().toStdString();
    ASSERT_EQ(composer->ListBoxDest()->topLevelItemCount(), 1);
    const QTreeWidgetItem *dest = composer->ListBoxDest()->topLevelItem(0);
    // The reply's single recipient is the sender's address alone: kind "À" without a colon, the
    // bracketed address, and type 3 shown as "S/MIME".
    EXPECT_EQ(dest->text(0), "À");
    EXPECT_EQ(dest->text(1), "<labo@exemple.fr>");
    EXPECT_EQ(dest->text(2), "S/MIME");
    EXPECT_EQ(dest->text(3), "3");
    // The encoded subject is decoded and gets the "Re: " prefix.
    EXPECT_EQ(composer->SubjectField()->text(), "Re: Résultats");
    saveArtifact(*composer, "composer-reply.png");
}

TEST(ComposerReply, AReplyWithoutPatientHeaderClearsTheBoxAndKeepsAnRePrefix)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // Unchecks the patient box, so the fields are disabled without any header being read.
    w.setokentete(false);
    w.setcontentstring(">ligne");
    w.setsubject("RE: Résultats");
    // A subject that already starts with "RE:" is kept as it is, with no second prefix.
    EXPECT_EQ(w.SubjectField()->text(), "RE: Résultats");
    // Encoded words are shown decoded.
    w.setsubject("Re: =?iso-8859-1?Q?R=E9sultats?=");
    EXPECT_FALSE(w.entetehprim()->isChecked());
    EXPECT_FALSE(w.NomPatient()->isEnabled());
    EXPECT_EQ(w.messagefield()->text(), ">ligne");
    // Compared against Decodesubject's own output, and then only the decoded ending is checked.
    EXPECT_EQ(w.SubjectField()->text(), TextHelpers::Decodesubject("Re: =?iso-8859-1?Q?R=E9sultats?="));
    EXPECT_TRUE(w.SubjectField()->text().endsWith("Résultats"));
}
