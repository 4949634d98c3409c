/*
 * Keeps a copy of the set text, which text() returns unchanged.
 */
#include "windows/body_field.h"

void BodyField::setText(const QString &text)
{
    m_text = text;
    setPlainText(text);
}
