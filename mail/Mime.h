// A mail as the mailbox window shows it, read from its raw bytes with GMime: the sender, the
// recipients, the subject and the date with their encoded words decoded, and its parts, text
// in its character set or attachment with its decoded bytes. Pure data, so that a large mail
// can be read away from the user interface's thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct PartieMessage {
    bool pieceJointe = false;
    QString typeContenu; // "text/plain", "text/html", "application/pdf", ...
    QString texte;       // a text part, decoded
    QString nomFichier;  // an attachment's name as the mail gives it (not yet made safe)
    QByteArray octets;   // an attachment's decoded bytes
};

struct MessageLu {
    QString nomExpediteur, adresseExpediteur;
    QString destinataires, copies;
    QString sujet;
    std::optional<QDateTime> date; // none when the mail has no readable date
    QList<PartieMessage> parties;
};

// The mail of those bytes (a header alone, as TOP n 0 gives it, is a mail without parts' text).
MessageLu LireMessage(QByteArrayView brut);
// Text in the named character set; without one (or one nobody knows): UTF-8 when the bytes are
// valid UTF-8, else Windows-1252.
QString DecoderTexte(QByteArrayView octets, QByteArrayView jeu);
// Header text on one line: line breaks and other control characters become blanks.
QString SurUneLigne(const QString& texte);
