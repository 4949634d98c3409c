#pragma once

#include <QPlainTextEdit>

#include <functional>

class SpellChecker;

// The composer's body: several lines, Tab moving the focus on, misspelled words underlined as they are typed,
// and at most a given number of characters typed or pasted. Its text comes back with a carriage return at each
// line end, the line end of the message files. A right-click on a misspelled word offers the checker's first
// suggestions and "Ajouter au dictionnaire" above the usual editing commands.
class BodyArea : public QPlainTextEdit
{
public:
    explicit BodyArea(int maxLength, QWidget *parent = nullptr);

    QString text() const;
    // Replaces the whole text, whatever its length and line ends (CR, LF or CR LF).
    void setText(const QString &text);

    // How a failure to keep a word in the user's list is told.
    std::function<void(const QString &)> tellUser;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Cuts what the user just added beyond the limit.
    void keepWithinLimit(int position, int added);

    SpellChecker &m_checker;
    int m_maxLength;
    bool m_settingText = false;
};
