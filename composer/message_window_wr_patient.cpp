// The composer's patient block (switched by its box) and what a reply fills in.
#include "composer/message_window_wr.h"

#include "composer/body_area.h"
#include "composer/patient_header.h"

#include "shell/edit_field_select_all.h"
#include "platform/clock.h"
#include "platform/texthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

// Only the enabled state changes: the texts stay as typed, and writeInfos and writeTexts read them
// only while the box is ticked.
void MessageWindowWR::entetehprim_Action()
{
    enablehprimfiels(m_entetehprim->isChecked());
}

// Every control here must already exist, so this runs only after CreateControls; besides the
// fifteen patient fields the block takes their labels and the type popup with its label, so all of
// them follow the box together.
void MessageWindowWR::enablehprimfiels(bool enable)
{
    const QList<QWidget *> block{m_NomPatient,    m_PrenomPatient, m_adresse1,       m_adresse2,      m_cp,
                                 m_ville,         m_Secu,          m_nropatient,     m_jourdossier,   m_moisdossier,
                                 m_anneedossier,  m_JourNaissance, m_MoisNaissance,  m_AnneeNaissance, m_StaticText10,
                                 m_StaticText12,  m_StaticText6,   m_StaticText7,    m_StaticText8,   m_StaticText9,
                                 m_StaticText11,  m_staticaqs,     m_aqs,            m_Statictype,    m_PopupTypage};
    for (QWidget *control : block)
        control->setEnabled(enable);
}

// The braces fill PatientFields by position, so this order has to follow its member order; a swap
// would move one field's text into another field's token when writeInfos stores them.
PatientFields MessageWindowWR::patientFields() const
{
    return {m_nropatient->text(),     m_NomPatient->text(),    m_PrenomPatient->text(), m_adresse1->text(),
            m_adresse2->text(),       m_cp->text(),            m_ville->text(),         m_JourNaissance->text(),
            m_MoisNaissance->text(),  m_AnneeNaissance->text(), m_Secu->text(),         m_aqs->text(),
            m_jourdossier->text(),    m_moisdossier->text(),   m_anneedossier->text()};
}

void MessageWindowWR::setPatientFields(const PatientFields &fields)
{
    // Each control is paired with a reference into fields, so every one of the fifteen controls is
    // overwritten, with an empty text included.
    const std::pair<EditFieldSelectAll *, const QString &> texts[] = {
        {m_nropatient, fields.nropatient},         {m_NomPatient, fields.NomPatient},
        {m_PrenomPatient, fields.PrenomPatient},   {m_adresse1, fields.adresse1},
        {m_adresse2, fields.adresse2},             {m_cp, fields.cp},
        {m_ville, fields.ville},                   {m_JourNaissance, fields.JourNaissance},
        {m_MoisNaissance, fields.MoisNaissance},   {m_AnneeNaissance, fields.AnneeNaissance},
        {m_Secu, fields.Secu},                     {m_aqs, fields.aqs},
        {m_jourdossier, fields.jourdossier},       {m_moisdossier, fields.moisdossier},
        {m_anneedossier, fields.anneedossier}};
    for (const auto &[control, text] : texts)
        control->setText(text);
}

void MessageWindowWR::sethprimcontent(const QString &header)
{
    // Starts from the current texts, so any field that read leaves as it is keeps what the user
    // typed; read also gets the current year from the services' clock.
    PatientFields fields = patientFields();
    patientheader::read(header, m_services.clock.now().date().year(), fields);
    setPatientFields(fields);
}

void MessageWindowWR::setokentete(bool on)
{
    m_entetehprim->setChecked(on);
}

void MessageWindowWR::setcontentstring(const QString &text)
{
    m_messagefield->setText(text);
}

void MessageWindowWR::setsubject(const QString &subject)
{
    m_SubjectField->setText(TextHelpers::Decodesubject(subject));
}
