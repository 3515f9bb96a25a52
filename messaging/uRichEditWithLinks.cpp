#include "messaging/uRichEditWithLinks.h"

#include <QMouseEvent>
#include <QTextBlock>

TRichEditWithLinks::TRichEditWithLinks(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setTabChangesFocus(false); // the tab key is typed into the text
}

void TRichEditWithLinks::MarquerLien(bool lien, const QTextCursor& portee) {
    if (!portee.hasSelection())
        return;
    QTextCursor c(portee);
    QTextCharFormat f;
    f.setAnchor(lien);
    f.setAnchorHref(lien ? portee.selectedText() : QString());
    f.setFontUnderline(lien);
    f.setForeground(lien ? QColor(0, 0, 255) : palette().color(QPalette::Text));
    c.mergeCharFormat(f);
    if (!lien) {
        // A link mark is the anchor itself: take it off the characters for good.
        QTextCharFormat sans;
        sans.clearProperty(QTextFormat::IsAnchor);
        c.mergeCharFormat(sans);
    }
}

void TRichEditWithLinks::MarquerSelectionLien(bool lien) {
    MarquerLien(lien, textCursor());
}

std::pair<int, int> TRichEditWithLinks::etendueLien(int position) const {
    // Contiguous marked fragments of the block make one link.
    const QTextBlock bloc = document()->findBlock(position);
    int debut = -1, fin = -1;
    for (auto it = bloc.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.charFormat().isAnchor()) {
            if (debut >= 0 && position < fin)
                break; // the run that holds the position is whole
            debut = fin = -1;
            continue;
        }
        if (debut < 0 || f.position() != fin)
            debut = f.position();
        fin = f.position() + f.length();
    }
    if (debut >= 0 && position >= debut && position < fin)
        return {debut, fin};
    return {0, 0};
}

void TRichEditWithLinks::mousePressEvent(QMouseEvent* e) {
    const QPoint ou = e->position().toPoint();
    if (e->button() == Qt::LeftButton && !anchorAt(ou).isEmpty()) {
        // The cursor falls between two characters; the one under the pointer is either.
        const int position = cursorForPosition(ou).position();
        for (int p : {position, position - 1}) {
            const auto [debut, fin] = etendueLien(p);
            if (fin > debut) {
                QTextCursor c(document());
                c.setPosition(debut);
                c.setPosition(fin, QTextCursor::KeepAnchor);
                emit OnHyperlinkClicked(debut, fin, c.selectedText());
                break;
            }
        }
    }
    QTextEdit::mousePressEvent(e);
}
