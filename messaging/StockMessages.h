// The received-message store on disk: the per-user folder, the numbered message files and the
// three files that keep the message tree (captions with their depth, the numbers, the images).
// No widget here: the messaging window shows what these functions read and write.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The program folder + the system user name + "/chat/", created when missing.
QString DossierMessages();
// Deletes every "*.bavardin" file of the folder (tree files and scratch file included).
void ViderCacheMessages(const QString& dossier);

inline constexpr char kFichierArbre[] = "ArbreChat.bavardin";
inline constexpr char kFichierNumeros[] = "ArbreChatNum.bavardin";
inline constexpr char kFichierIcones[] = "ArbreChatIcone.bavardin";
inline constexpr char kFichierOups[] = "oups.bavardin";

// One node of the tree, in tree order (a parent before its children).
struct NoeudStocke {
    int niveau = 0; // 0 at the top
    QString libelle;
    int numero = 0; // n of "<n>.bavardin"
    int image = 0;
    bool operator==(const NoeudStocke&) const = default;
};

struct ArbreLu {
    QList<NoeudStocke> noeuds;
    // Lines that stood more than one level below the line before: they are kept one level
    // below it, and each is reported here (line number and caption) for the error log.
    QStringList anomalies;
};

// The three files' contents (any may be empty or missing). Leading TABs and blanks count as
// levels; a line of the single character 26 is skipped; a companion file whose line count is not
// the node count, or that holds anything but numbers, is ignored whole.
ArbreLu AnalyserArbre(const QByteArray& arbre, const QByteArray& numeros, const QByteArray& icones);
ArbreLu LireArbre(const QString& dossier);
// The three files' contents for these nodes.
QByteArray TexteArbre(const QList<NoeudStocke>& noeuds);
// Writes the three files, each whole and atomically (numbers and images first, the tree last).
void EcrireArbre(const QString& dossier, const QList<NoeudStocke>& noeuds);
void SupprimerArbre(const QString& dossier);
// The number of the next message file: never below the node count, a node's number, or a message
// file already in the folder, so that no message is ever written over.
int ProchainNumero(const QString& dossier, const QList<NoeudStocke>& noeuds);
// "<dossier><n>.bavardin"
QString FichierMessage(const QString& dossier, int numero);
