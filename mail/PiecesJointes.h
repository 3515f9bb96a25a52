// Attachments on disk: the names a mail gives them are hostile, so each is saved under a safe
// name, in a folder of the message's own inside a folder only this user can enter, readable and
// writable by the user alone and never executable.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// <temporary folder>/Bavardin, made 0700 (an existing one is tightened when it is ours and a
// real folder); otherwise <runtime folder>/Bavardin. Nothing, with the reason, when neither.
std::optional<QString> DossierPiecesJointes(QString* erreur = nullptr);
// The name to save under: control characters removed, the characters no file name may hold
// replaced by "_", a name of dots only (or none) becomes "piece_jointe", and at most 255 bytes,
// the extension kept.
QString NomPieceJointe(const QString& nom);
// Saves the attachment of the message known by cle (its id, or its bytes) and gives its path.
// A file already saved for that message under that name is kept as it is. Raises EEntreeSortie.
QString EnregistrerPieceJointe(const QString& dossier, const QByteArray& cle, const QString& nom,
                               const QByteArray& octets);
