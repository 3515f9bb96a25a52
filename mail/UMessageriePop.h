// The mailbox window: the header list of the last check, the reading of one message (its fields,
// its text or HTML page, its attachments), the deletion of chosen messages on the server, and
// the start of the user's own mail program. Created once at start, hidden until needed; the
// POP3 sessions never hold the user interface.
#pragma once

#include "mail/Messagerie.h"
#include "shell/base/UFormBavardin.h"

#include <QTimer>

class IPrincipale;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;

class TForm_MessageriePop final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_MessageriePop)

public:
    explicit TForm_MessageriePop(IPrincipale& principale, QWidget* parent = nullptr);
    ~TForm_MessageriePop() override;

    TMessagerie& messagerie() { return m_messagerie; }
    QTimer& Timer_MessageriePop() { return m_minuterie; }

    // A check of the current account: the rows are replaced; fin gets the count (0 when the
    // server could not be reached, the rows then left as they were).
    void VerifierBoite(std::function<void(qint64)> fin = {});
    // The timer's tick: a check, and the notification when mail waits.
    void Timer_MessageriePopTimer();
    void AfficherMessagerie();
    // At the program's end: sessions dropped, attachments removed, geometry kept, window closed.
    void ArreterMessagerie();

    void ListView_EnteteClick();
    void ListView_FichierAttacheDblClick();
    void Button_SupprimerMailClick();
    void Button_LireCourrierClick();
    void Button_EffacerListeClick();
    void Button_FermerLireMailClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void viderDetail();
    void montrer(const MessageLu& m);
    void reglerMinuterie(bool fenetreOuverte);

    IPrincipale& m_principale;
    TMessagerie m_messagerie;
    QTimer m_minuterie;
    bool m_enFermeture = false;
    // The message shown and its row: attachments come from it, nothing is fetched again.
    std::optional<MessageLu> m_message;
    EnteteMessage m_entete;
    QList<EnteteMessage> m_entetes;

    QTreeWidget* m_liste = nullptr;
    QLineEdit *m_de = nullptr, *m_vers = nullptr, *m_sujet = nullptr;
    QListWidget* m_pieces = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPlainTextEdit* m_texte = nullptr;
    QTextBrowser* m_html = nullptr;
    QCheckBox* m_voir = nullptr;
};
