// The rich-text control of the messaging window (both composers and the viewer): a text edit
// with a link mark the user can put on selected text, and an event for a left press on marked
// text. A link is underlined blue text whose anchor names the text itself.
#pragma once

#include <QTextEdit>

class TRichEditWithLinks final : public QTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRichEditWithLinks)

public:
    explicit TRichEditWithLinks(QWidget* parent = nullptr);

    // Sets (true) or clears (false) the link mark over the characters of `portee`; clearing
    // gives them back the control's text colour. Only the link, the underline and the colour
    // are touched.
    void MarquerLien(bool lien, const QTextCursor& portee);
    void MarquerSelectionLien(bool lien);
    // The run of marked characters around a position, or an empty range.
    std::pair<int, int> etendueLien(int position) const;

signals:
    // A left press on marked text: its first character, one past its last, and its text.
    void OnHyperlinkClicked(int cpMin, int cpMax, const QString& lpstrText);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
