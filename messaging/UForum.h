// The forum: a shared discussion among the machines whose forum window is open. Each line is one
// broadcast datagram; the window shows only what arrives while it is open, with the participants
// learnt from the greetings.
#pragma once

#include "messaging/Presence.h"
#include "shell/base/UFormBavardin.h"

class IPrincipale;
class QLabel;
class QLineEdit;
class QListWidget;

class TForm_Forum final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Forum)

public:
    // Greets the others at once; the window deletes itself when closed.
    TForm_Forum(IPrincipale& principale, TPresence& presence, QWidget* parent = nullptr);
    ~TForm_Forum() override;

    static constexpr int kLongueurMax = 100;

    // One forum datagram from the network.
    void TraiterForum(const ChampsDatagramme& champs);
    // False from the moment the window begins to close: nothing reaches it afterwards.
    bool ouvert() const { return m_ouvert; }

    // "Envoyer" and the Enter key of the entry.
    void Envoyer();

    QListWidget* lv_Forum() const { return m_lignes; }
    QListWidget* lv_Blaireaux() const { return m_participants; }
    QLineEdit* Edit_LeMessage() const { return m_saisie; }
    QLabel* PanneauDernier() const { return m_dernier; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ajouterParticipant(const QString& surnom, const QString& image);
    void ajouterLigne(const QString& texte, const QString* image);
    QIcon icone(const QString& numero) const;

    IPrincipale& m_principale;
    TPresence& m_presence;
    QListWidget* m_lignes = nullptr;
    QListWidget* m_participants = nullptr;
    QLineEdit* m_saisie = nullptr;
    QLabel* m_dernier = nullptr;
    bool m_ouvert = true;
};
