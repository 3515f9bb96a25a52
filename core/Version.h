// The version record compiled into each of our executables, read back from a file: what the
// update check compares and what the updater insists on before it installs a copy.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The four numbers of a version record.
struct NumeroVersion {
    int majeur = 0, mineur = 0, version = 0, construction = 0;
    bool operator==(const NumeroVersion&) const = default;
};
// The version record within bytes: the marker, four numbers of 0 to 65535 joined by dots, then
// ";"; nothing when there is none or it is malformed.
std::optional<NumeroVersion> LireVersion(QByteArrayView contenu);
// Reads the version record compiled into an executable file; nothing when it has none.
std::optional<NumeroVersion> LireVersionFichier(const QString& chemin);
// " V2.6.1.0", or "Version Inconnue" for nothing.
QString TexteVersion(const std::optional<NumeroVersion>& v);
// The update copy in a folder ("Bavardin", whatever this program's own name); a missing final
// separator is added, so an empty folder names the root.
QString FichierMiseAJour(const QString& dossierMiseAJour);
// Like VersionProgramme, for the update copy in a folder.
QString VersionMiseAJour(const QString& dossierMiseAJour);
