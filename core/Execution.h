// Where a running instance keeps its lock and its socket: a folder only this user can enter.
// The program and its updater both find the single-instance lock here.
#pragma once

#include <QString>
#include <optional>

// $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may enter, otherwise
// <temporary folder>/bavardin-<uid>, created 0700 and refused unless it is ours and private.
// Nothing, with the reason, when neither can be had.
std::optional<QString> DossierExecution(QString* erreur = nullptr);

// A folder that only this user can enter: ours, a real folder (not a link), closed to others.
// False with the reason otherwise.
bool DossierPrive(const QString& chemin, QString* raison);

// The single-instance lock of the program whose name in capitals is nom ("BAVARDIN").
QString FichierVerrou(const QString& dossier, const QString& nom);
