// Identity and system functions used everywhere: user, nickname and computer names, name
// cleaning, the temporary folder, the system part of the registry store, and the version texts.
#pragma once

#include "core/Registre.h"
#include "core/Version.h"

#include <QString>

QString NomUtilisateurWindows();
// The setting SurnomUtilisateur, or the system user name when it is empty.
QString LireSurnom();
// The machine's name on the network (the host name).
QString NomOrdinateur();
// Spaces become "_", ASCII letters stay, everything else goes; "Generique" when nothing is left.
QString NettoyerNom(const QString& texte);
// The system's temporary folder, ending with "/", or empty.
QString DossierTemporaire();
// The program's own folder inside it (notification picture, opened attachments).
inline constexpr char kSousDossierTemporaire[] = "Bavardin/";
void EcrireCleSysteme(Racine racine, const QString& cle, const QString& nomValeur, const QString& texte);
QString LireCleSysteme(Racine racine, const QString& cle, const QString& nomValeur);

// " V2.6.1.0" of the running program, or "Version Inconnue".
QString VersionProgramme();
// " V2.6" of the running program, or "Version Inconnue".
QString VersionCourte();
