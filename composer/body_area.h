#pragma once

#include <QPlainTextEdit>

// The composer's body: several lines, Tab moving the focus on, misspelled words underlined as they are typed,
// and at most a given number of characters typed or pasted. Its text comes back with a carriage return at each line end, the line end of the
// message files.
class BodyArea : public QPlainTextEdit
{
public:
    explicit BodyArea(int maxLength, QWidget *parent = nullptr);

    QString text() const;
    // Replaces the whole text, whatever its length and line ends (CR, LF or CR LF).
    void setText(const QString &text);

private:
    // Cuts what the user just added beyond the limit.
    void keepWithinLimit(int position, int added);

    int m_maxLength;
    bool m_settingText = false;
};
