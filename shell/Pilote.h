// The test driver of the status socket: it reads the program's state (who is connected, the
// notifications, the windows shown) and, only when the program was started with
// BAVARDIN_PILOTE=1, acts as a person would (menu items, clicks, typing, keys, answering boxes).
// A request is one line of UTF-8 with TAB-separated fields; the answer is zero or more lines,
// then "ok" or "erreur<TAB>text". In both, a field writes backslash, TAB, CR and LF as \\, \t,
// \r and \n. Acting requests are checked at once, run from the event loop,
// and answered before they run.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QDialog;
class QWidget;
class TForm_Principale;
class TSondeBoucle;

class TPilote final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPilote)

public:
    // actif: the verbs that act are allowed (BAVARDIN_PILOTE=1 in the environment).
    TPilote(TForm_Principale& principale, bool actif, QObject* parent = nullptr);
    ~TPilote() override;

    // The whole answer to one request line, final "ok" or "erreur" line included.
    QByteArray repondre(const QByteArray& ligne);

    // The environment's choice.
    static bool demandeParEnvironnement();

    // Lines of fields, then "ok" when erreur is empty.
    struct Reponse;

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    Reponse executer(const QStringList& champs);
    Reponse connectes() const;
    Reponse machines() const;
    Reponse alertes() const;
    Reponse fenetres() const;
    Reponse menu(const QStringList& champs);
    Reponse action(const QStringList& champs);
    Reponse doubleClic(const QStringList& champs);
    Reponse cliquer(const QStringList& champs);
    Reponse saisir(const QStringList& champs);
    Reponse lire(const QStringList& champs);
    Reponse selectionner(const QStringList& champs);
    Reponse touche(const QStringList& champs);
    Reponse dialogue(const QStringList& champs);
    Reponse boucle(const QStringList& champs);

    // The shown window of that name (the most recent when several are), then its child.
    QWidget* fenetre(const QString& nom) const;
    QObject* controle(const QString& fenetre, const QString& nom, QString* erreur) const;
    // The control a person acts on (fields 1 and 2 of the request): it exists, shown and enabled.
    QObject* controleAccessible(const QStringList& champs, QString* erreur) const;
    QDialog* boiteDevant() const;

    TForm_Principale& m_principale;
    bool m_actif;
    // Dialogs in the order they were shown, to find the front-most one.
    QList<QPointer<QDialog>> m_boites;
    // Made at the first `boucle` request only: its heartbeat wakes the program every millisecond.
    std::unique_ptr<TSondeBoucle> m_sonde;
};
