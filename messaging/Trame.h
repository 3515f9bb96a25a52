// The message frame: the text one TCP connection carries, scrambled under the message key.
// Building and reading it, and the texts the program writes by itself into frames (the
// automatic reply of the answering mode, the read receipt). No widget here.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What a received frame holds once its sender lines are taken off.
struct TrameRecue {
    QString surnom;        // line 1
    QString machine;       // line 2
    bool multiple = false; // "MULTIPLE", then the recipients line
    QString destinataires;
    bool accuse = false; // "ACCUSE": a read receipt is asked for
    QString corps;       // the remaining lines, each followed by CR LF
    // The frame is an automatic reply of the answering mode (recognised by its shape, whatever
    // the language of its sender): it is never answered automatically.
    bool reponseAutomatique = false;
};

// The wire bytes of a frame: Windows-1252 text scrambled under "QUIDAM".
QByteArray EmballerTrame(const QString& texte);
// Unscrambles, stops at a NUL, splits at CR LF, CR or LF, then takes the lines apart.
TrameRecue AnalyserTrame(QByteArrayView octets);

// The lines joined with CR LF after each one, as the composer and the administrator send them.
QString JoindreLignesCRLF(const QStringList& lignes);

// The line of 57 (or 58) dashes that frames the headers.
QString LigneTirets(int longueur = 57);

// Who writes, for the texts the program builds.
struct Expediteur {
    QString surnom;
    QString machine;
};

// The automatic reply to `surnom` on `machine`, lines ended by CR alone.
QString TexteReponseAutomatique(const Expediteur& moi, const QString& surnom, const QString& machine,
                                const QDateTime& quand);
// The read receipt of a message whose plain text is `texteLu`, lines ended by CR alone.
QString TexteAccuseLecture(const Expediteur& moi, const QDateTime& quand, const QString& texteLu);
// "<date><stA><time>" as every caption and header of the messages shows it.
QString DateEtHeure(const QDateTime& quand);

// The administrator's anonymous message: the claimed nickname and computer, a framed notice that
// neither is known, and the text; sent as it stands, as any frame.
QString TexteMessageAnonyme(const QString& machine, const QString& qui, const QString& texte,
                            const QDateTime& quand);
